/*
 * Serves the line's page and a JSON or CSV API over HTTP from a production log opened read-only.
 * Each route checks its query parameters on the server's thread and answers a bad request at once
 * with 400. A request that needs the log is handed to Reader, which runs on its own thread and
 * holds the one log connection. The request is answered by whichever comes first: the reader's
 * reply, or a 503 when Answer_Within runs out. Every reply is sent through Write with the same
 * caching, sniffing and content-policy headers. The script and stylesheet are read from Qt
 * resources once, when the routes are set up.
 */
#include "line_server.h"

#include "chip_lookup.h"
#include "json_fields.h"
#include "line_page.h"
#include "line_summary.h"
#include "production_log.h"
#include "production_text_fill.h"
#include "serve_texts.h"

#include <QFile>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>

#include <atomic>
#include <limits>
#include <map>

namespace kvd {

namespace {

namespace T = Serve_Texts;
using Status = QHttpServerResponder::StatusCode;

// The text types state UTF-8, which the page and the JSON are encoded in.
const QByteArray Html = "text/html; charset=utf-8";
const QByteArray Plain = "text/plain; charset=utf-8";
const QByteArray Json = "application/json";
const QByteArray Csv = "text/csv; charset=utf-8";
// The page takes nothing from anywhere but this server, and runs no script written into it.
const QByteArray Content_Policy = "default-src 'self'; frame-ancestors 'none'; form-action 'self'";

// The most chips one request of the API gives.
constexpr int Most_Chips = 1000;

// A 400 reply whose plain-text body is the reason with a newline.
Http_Reply Refused(const std::string& reason) { return {Status::BadRequest, Plain, QByteArray::fromStdString(reason + '\n')}; }

// Every reply goes out through here, so no reply leaves without its headers.
void Write(QHttpServerResponder& responder, const Http_Reply& reply)
{
    responder.write(reply.Body,
                    {{"Content-Type", reply.Type},
                     {"Cache-Control", "no-store"},
                     {"X-Content-Type-Options", "nosniff"},
                     {"Content-Security-Policy", Content_Policy}},
                    reply.Status);
}

// A request's parameters, each one the address takes and each once; "" or why not.
std::string Read_Parameters(const QHttpServerRequest& request, const QStringList& taken, std::map<QString, QString>& values)
{
    // A name the address does not take is refused, naming the ones it takes ("none" for an address
    // with no parameters). A name given twice is refused too, because emplace finds it already
    // held.
    for (const auto& [key, value] : request.query().queryItems(QUrl::FullyDecoded)) {
        if (!taken.contains(key))
            return Filled(T::Unknown_Parameter, key, taken.isEmpty() ? QString("none") : taken.join(", "));
        if (!values.emplace(key, value).second)
            return Filled(T::Repeated_Parameter, key);
    }
    return {};
}

// Only 1 to 19 plain digits pass, so signs, spaces and hex are refused. A number above the largest
// qint64 is also refused: 9223372036854775808 has 19 digits but fails the range check.
std::optional<uint64_t> Read_Serial(const QString& text)
{
    static const QRegularExpression digits("^\\d{1,19}$");
    bool ok = false;
    const qulonglong serial = text.toULongLong(&ok);
    if (!digits.match(text).hasMatch() || !ok || serial > qulonglong(std::numeric_limits<qint64>::max()))
        return std::nullopt;
    return serial;
}

// A time with its offset (or Z), one without as the station's local time, or a day from
// its local midnight.
std::optional<QDateTime> Read_Since(const QString& text)
{
    // A day alone starts at that day's local midnight. A time must have minutes, may add seconds
    // with up to three decimals, and may end in Z or ±hh:mm. The pattern and Qt's parse must both
    // accept it, so the pattern shuts out forms Qt allows, and Qt shuts out impossible values such
    // as 25:00 that fit the pattern.
    static const QRegularExpression day("^\\d{4}-\\d{2}-\\d{2}$");
    static const QRegularExpression time(R"(^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}(:\d{2}(\.\d{1,3})?)?(Z|[+-]\d{2}:\d{2})?$)");
    if (day.match(text).hasMatch()) {
        const QDate date = QDate::fromString(text, Qt::ISODate);
        return date.isValid() ? std::optional<QDateTime>(date.startOfDay()) : std::nullopt;
    }
    const QDateTime since = QDateTime::fromString(text, Qt::ISODateWithMs);
    return time.match(text).hasMatch() && since.isValid() ? std::optional<QDateTime>(since) : std::nullopt;
}

// The serial number and counter of a lookup; why not when they are not valid.
std::string Read_Lookup(const std::map<QString, QString>& values, std::optional<Serial_Lookup>& lookup)
{
    // Without serial there is no lookup and "" is returned, but a counter given alone is refused.
    // The lookup is created before the number is checked, so callers must test the returned text
    // before they use lookup.
    const auto serial = values.find("serial");
    if (serial == values.end())
        return values.count("counter") ? T::Counter_Needs_Serial : std::string();
    lookup.emplace();
    const std::optional<uint64_t> number = Read_Serial(serial->second);
    if (!number)
        return Filled(T::Bad_Serial, serial->second);
    lookup->Serial = *number;
    if (const auto counter = values.find("counter"); counter != values.end())
        lookup->Counter = counter->second.toStdString();
    return {};
}

// An empty result from Find_Serial is passed on as empty, which Read_Log treats as a failed read
// of the log.
std::optional<Serial_Lookup> Look_Up(Production_Log& log, Serial_Lookup lookup)
{
    std::optional<std::vector<Logged_Chip>> chips = Find_Serial(log, lookup.Serial, lookup.Counter);
    if (!chips)
        return std::nullopt;
    lookup.Chips = std::move(*chips);
    return lookup;
}

// Compact JSON with a trailing newline.
QByteArray Json_Body(const QJsonObject& json) { return QJsonDocument(json).toJson(QJsonDocument::Compact) + '\n'; }

// Read from the program's Qt resources under ":/serve/", giving an empty body when the file cannot
// be opened.
QByteArray Resource(const QString& name)
{
    QFile file(":/serve/" + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// A request waiting for the log: answered once, by the reader or by its deadline, and
// only while its client is still there.
struct Line_Server::Pending {
    // Socket is taken from the moved-in Responder, which works because Responder is declared first
    // and so is built first. The QPointer turns null if the socket is deleted, which is how Send
    // sees that a client has gone.
    explicit Pending(QHttpServerResponder&& responder) : Responder(std::move(responder)), Socket(Responder.socket()) {}

    void Send(const Http_Reply& reply)
    {
        // The exchange lets only the first caller, the timer or the reader, write the reply; the
        // second finds Answered already set.
        if (Answered.exchange(true) || !Socket || !Socket->isOpen())
            return;
        Write(Responder, reply);
    }

    QHttpServerResponder Responder;
    QPointer<QTcpSocket> Socket;
    std::atomic<bool> Answered{false};
};

Line_Server::Line_Server(std::string log, std::chrono::milliseconds answer_within)
    : Location(std::move(log)), Answer_Within(answer_within)
{
    Reader.moveToThread(&Reader_Thread);
    Reader_Thread.start();
    Route();
}

// The quit is queued behind any reads already waiting on the reader thread, so wait returns only
// after they have run.
Line_Server::~Line_Server()
{
    // The log's connection is closed in the thread that opened it.
    QMetaObject::invokeMethod(&Reader, [this] {
        Log.reset();
        QThread::currentThread()->quit();
    });
    Reader_Thread.wait();
}

// Returns the port actually bound, which is the chosen one when port is 0, or 0 with error set
// when listening fails.
quint16 Line_Server::Listen(const QHostAddress& address, quint16 port, QString& error)
{
    auto server = std::make_unique<QTcpServer>();
    if (!server->listen(address, port)) {
        error = server->errorString();
        return 0;
    }
    const quint16 bound = server->serverPort();
    Http.bind(server.release()); // the HTTP server takes it as its child
    return bound;
}

// Runs on the reader thread. The log is opened on first use. A read that gives no reply counts as
// a failure: the log's error is taken and the connection is dropped. Both that and a failed open
// answer 503 with the reason.
Http_Reply Line_Server::Read_Log(const Read& read)
{
    std::string error;
    if (!Log)
        Log = Production_Log::Open(Location, error, Production_Log::Access::Read_Only);
    if (Log) {
        if (std::optional<Http_Reply> reply = read(*Log))
            return *reply;
        error = Log->Error();
        Log.reset(); // a server that was cut off is reached afresh by the next request
    }
    return {Status::ServiceUnavailable, Plain, QByteArray::fromStdString(Filled(T::Log_Unavailable, error) + '\n')};
}

// Both the deadline and the reader hold the shared Pending, so it lives until the later of the two
// is done. The deadline fires on this object's thread, and its seconds keep three significant
// digits: 2500 ms reads "2.5".
void Line_Server::Answer_From_Log(QHttpServerResponder&& responder, Read read)
{
    auto pending = std::make_shared<Pending>(std::move(responder));
    QTimer::singleShot(Answer_Within, this, [this, pending] {
        const QString seconds = QString::number(std::chrono::duration<double>(Answer_Within).count(), 'g', 3);
        pending->Send({Status::ServiceUnavailable, Plain, QByteArray::fromStdString(Filled(T::No_Answer, seconds) + '\n')});
    });
    QMetaObject::invokeMethod(&Reader, [this, pending, read = std::move(read)] {
        if (pending->Answered) // its time ran out while the reader was held up
            return;
        const Http_Reply reply = Read_Log(read);
        // The reply is handed back to the server's thread, so the responder is written only from
        // there.
        QMetaObject::invokeMethod(this, [pending, reply] { pending->Send(reply); });
    });
}

void Line_Server::Route()
{
    using Request = const QHttpServerRequest&;
    const auto get = QHttpServerRequest::Method::Get;
    // Each address with the parameters it takes; one that is refused is answered at once.
    const auto route = [this, get](const char* path, QStringList taken,
                                   std::function<void(std::map<QString, QString>&, QHttpServerResponder&&)> answer) {
        Http.route(path, get, [taken, answer](Request request, QHttpServerResponder&& responder) {
            std::map<QString, QString> values;
            if (const std::string refusal = Read_Parameters(request, taken, values); !refusal.empty())
                return Write(responder, Refused(refusal));
            answer(values, std::move(responder));
        });
    };

    // The summary and a lookup are read in the same call to the log. A failure of either gives a
    // 503, while a serial with no chips still gives a page saying it was never handed out.
    route("/", {"serial", "counter"}, [this](auto& values, QHttpServerResponder&& responder) {
        std::optional<Serial_Lookup> lookup;
        if (const std::string refusal = Read_Lookup(values, lookup); !refusal.empty())
            return Write(responder, Refused(refusal));
        Answer_From_Log(std::move(responder), [lookup](Production_Log& log) -> std::optional<Http_Reply> {
            const std::optional<Line_Summary> summary = Summarise_Line(log, QDateTime::currentDateTimeUtc());
            // The lookup is tried only once the summary has been read.
            const std::optional<Serial_Lookup> found = summary && lookup ? Look_Up(log, *lookup) : std::nullopt;
            if (!summary || (lookup && !found))
                return std::nullopt;
            return Http_Reply{Status::Ok, Html, Page_Html(*summary, found)};
        });
    });
    route("/line", {}, [this](auto&, QHttpServerResponder&& responder) {
        Answer_From_Log(std::move(responder), [](Production_Log& log) -> std::optional<Http_Reply> {
            const std::optional<Line_Summary> summary = Summarise_Line(log, QDateTime::currentDateTimeUtc());
            if (!summary)
                return std::nullopt;
            return Http_Reply{Status::Ok, Html, Line_Html(*summary).toUtf8()};
        });
    });
    route("/chip", {"serial", "counter"}, [this](auto& values, QHttpServerResponder&& responder) {
        std::optional<Serial_Lookup> lookup;
        std::string refusal = Read_Lookup(values, lookup);
        // Read_Lookup leaves no lookup and no refusal when serial is absent, and this address
        // needs one.
        if (refusal.empty() && !lookup)
            refusal = T::Needs_Serial;
        if (!refusal.empty())
            return Write(responder, Refused(refusal));
        Answer_From_Log(std::move(responder), [lookup](Production_Log& log) -> std::optional<Http_Reply> {
            const std::optional<Serial_Lookup> found = Look_Up(log, *lookup);
            if (!found)
                return std::nullopt;
            return Http_Reply{Status::Ok, Html, Lookup_Html(*found).toUtf8()};
        });
    });
    route("/api/v1/summary", {}, [this](auto&, QHttpServerResponder&& responder) {
        Answer_From_Log(std::move(responder), [](Production_Log& log) -> std::optional<Http_Reply> {
            const std::optional<Line_Summary> summary = Summarise_Line(log, QDateTime::currentDateTimeUtc());
            if (!summary)
                return std::nullopt;
            return Http_Reply{Status::Ok, Json, Json_Body(Summary_Json(*summary))};
        });
    });
    // A serial lookup stands alone, without since, station or limit. The format is json or csv,
    // json when none is given.
    route("/api/v1/chips", {"serial", "counter", "since", "station", "limit", "format"},
          [this](auto& values, QHttpServerResponder&& responder) {
              std::optional<Serial_Lookup> lookup;
              std::string refusal = Read_Lookup(values, lookup);
              Chip_Query query;
              // Absent keys read as "". The count check keeps operator[] from adding them.
              const auto given = [&](const char* key) { return values.count(key) ? values[key] : QString(); };
              if (refusal.empty() && lookup && (values.count("since") || values.count("station") || values.count("limit")))
                  refusal = T::Serial_Alone;
              if (refusal.empty() && values.count("since")) {
                  const std::optional<QDateTime> since = Read_Since(given("since"));
                  if (since)
                      query.Since = *since;
                  else
                      refusal = Filled(T::Bad_Since, given("since"));
              }
              query.Station = given("station").toStdString();
              if (refusal.empty() && values.count("limit")) {
                  // The limit must be 1 to 4 digits and then within 1 to Most_Chips: "0" and
                  // "2000" are refused, "1000" is taken, and "01000" fails the pattern.
                  static const QRegularExpression digits("^\\d{1,4}$");
                  query.Limit = digits.match(given("limit")).hasMatch() ? given("limit").toInt() : 0;
                  if (query.Limit < 1 || query.Limit > Most_Chips)
                      refusal = Filled(T::Bad_Limit, given("limit"), Most_Chips);
              }
              const QString format = values.count("format") ? given("format") : "json";
              if (refusal.empty() && format != "json" && format != "csv")
                  refusal = Filled(T::Bad_Format, format);
              if (!refusal.empty())
                  return Write(responder, Refused(refusal));
              Answer_From_Log(std::move(responder), [lookup, query, csv = format == "csv"](Production_Log& log)
                                                        -> std::optional<Http_Reply> {
                  const std::optional<std::vector<Logged_Chip>> chips =
                      lookup ? Find_Serial(log, lookup->Serial, lookup->Counter) : Find_Chips(log, query);
                  if (!chips)
                      return std::nullopt;
                  if (csv)
                      return Http_Reply{Status::Ok, Csv, QByteArray::fromStdString(Chips_Csv(*chips))};
                  QJsonArray list;
                  for (const Logged_Chip& chip : *chips)
                      list.append(Chip_Json(chip));
                  // A JSON list of chips is wrapped with the schema version, its type and the time
                  // it was made.
                  return Http_Reply{Status::Ok, Json,
                                    Json_Body({{Json_Fields::Schema, Json_Fields::Schema_Version},
                                               {Json_Fields::Type, Json_Types::Chips},
                                               {Json_Fields::Time, Json_Time(QDateTime::currentDateTimeUtc())},
                                               {Json_Fields::Chips, list}})};
              });
          });
    // Each file is read once here, and its body is captured into the route that serves it.
    for (const auto& [path, type] : {std::pair{"/page.js", QByteArray("text/javascript; charset=utf-8")},
                                     std::pair{"/page.css", QByteArray("text/css; charset=utf-8")}}) {
        const QByteArray body = Resource(QString(path).mid(1));
        route(path, {}, [body, type = type](auto&, QHttpServerResponder&& responder) {
            Write(responder, {Status::Ok, type, body});
        });
    }
    // Unmatched GETs get 404, and any other method gets 405 with the GET-only text.
    Http.setMissingHandler([](Request request, QHttpServerResponder&& responder) {
        const bool get = request.method() == QHttpServerRequest::Method::Get;
        Write(responder, {get ? Status::NotFound : Status::MethodNotAllowed, Plain,
                          QByteArray::fromStdString((get ? T::Not_Found : T::Get_Only) + '\n')});
    });
}

} // namespace kvd
