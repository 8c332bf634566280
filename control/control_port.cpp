/*
 * Serves a station over a Unix-domain or TCP server. Each accepted socket becomes a Client in
 * Clients; Read cuts its bytes into lines, and Take_Line checks length, token and JSON shape
 * before Answer sends the line through Act to the handler for its type and writes one reply line.
 * Station events reach On_Run_Event and On_Station_Event and go through Send_All to every trusted
 * client. Events raised while a request is being answered are held until its reply is sent.
 * Controller points at the client that took control. Forget clears that pointer and removes the
 * client through a queued call. Chip ends are numbered and the last Chips_Kept are kept for
 * chips_since.
 */
#include "control_port.h"

#include "chip_lookup.h"
#include "control_texts.h"
#include "json_fields.h"
#include "production_text_fill.h"
#include "run_event_json.h"
#include "station_json.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalServer>
#include <QRegularExpression>
#include <QLocalSocket>
#include <QTcpServer>
#include <QTcpSocket>

#include <algorithm>
#include <cmath>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace kvd {

namespace T = Control_Texts;
namespace F = Json_Fields;
namespace Types = Json_Types;

namespace {

// Why, for a machine: one stable word for each fault a client can put right.
namespace Codes {
// Each fault code goes in a line's code field beside the plain-words reason, so a client can
// branch on it without parsing text.
const QString Not_Json = "not_json";
const QString Too_Long = "too_long";
const QString Missing_Field = "missing_field";
const QString Bad_Value = "bad_value";
const QString Unknown_Request = "unknown_request";
const QString Out_Of_Range = "out_of_range";
const QString Not_Controller = "not_controller";
const QString Token_Refused = "token_refused";
const QString Refused = "refused"; // the station cannot do it now: the reason says why
const QString Checksum_Differs = "checksum_differs";
} // namespace Codes

QString Text(const std::string& text) { return QString::fromStdString(text); }

// A JSON number that is a whole number, as JSON writes one.
std::optional<qint64> Whole(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // Doubles hold every whole number exactly only up to 2^53, so larger values are refused: 3.0
    // gives 3, 2.5 gives nothing, and a JSON string "3" gives nothing because it is not a number.
    if (std::floor(number) != number || std::fabs(number) > 9007199254740992.0)
        return std::nullopt;
    return qint64(number);
}

const QStringList& Request_Types()
{
    // One list serves both the check of a request's type and the list of known types named in
    // refusals.
    static const QStringList types{Types::Hello,   Types::Open,        Types::Start,  Types::Stop,
                                   Types::Put_Back, Types::Acknowledge, Types::Status, Types::Chips_Since};
    return types;
}

// The requests that change what the station does: only the client in control may send them.
bool Acts(const QString& type)
{
    // Hello, Status and Chips_Since are left out, so any trusted client may send them without
    // taking control.
    return type == Types::Open || type == Types::Start || type == Types::Stop || type == Types::Put_Back
           || type == Types::Acknowledge;
}

} // namespace

// One Client exists per accepted connection, owned through unique_ptr in a std::list. The signal
// lambdas and Controller hold its address, which stays fixed while other clients come and go.
struct Control_Port::Client {
    QIODevice* Socket = nullptr; // the server's child; deleted once the client has gone
    std::string Peer;            // "127.0.0.1:51234", "local client 3"
    QByteArray Pending;          // what has come after the last whole line
    bool Skipping = false;       // the rest of a line too long to read, up to its end
    bool Trusted = false;        // the token was sent, or none is needed
    bool Gone = false;
    QString Since; // when it took control
};

// A handler's outcome: when Ok is false, Code and Error fill the reply's code and error; Fields
// are merged into the reply line either way.
struct Control_Port::Reply {
    bool Ok = true;
    QString Code;      // when not
    std::string Error; // why not, in plain words
    QJsonObject Fields;
};

Control_Port::Reply Control_Port::Refusal(const QString& code, const std::string& why)
{
    Reply reply;
    reply.Ok = false;
    reply.Code = code;
    reply.Error = why;
    return reply;
}

Control_Port::Control_Port(Station& station, Control_Settings settings) : Line(station), Settings(std::move(settings))
{
    // From here the station's events reach On_Run_Event and On_Station_Event; the destructor
    // undoes this first, so no event arrives while the port is being torn down.
    Line.Set_Watcher(this);
}

Control_Port::~Control_Port()
{
    Line.Set_Watcher(nullptr);
    // The sockets are the servers' children and go with them; what a socket tells as it
    // goes is heard by no one.
    for (const std::unique_ptr<Client>& client : Clients)
        QObject::disconnect(client->Socket, nullptr, this, nullptr);
    // The servers own the sockets as children, so resetting them deletes every socket. Their
    // disconnected signals were cut above, so Forget is not called on a half-destroyed port.
    Local_Server.reset();
    Tcp_Server.reset();
}

std::string Control_Port::Listen()
{
    const Control_Address& address = Settings.Address;
    QString why;
    if (address.Local) {
        Local_Server = std::make_unique<QLocalServer>();
        // Only this user's programs may connect: the socket is as private as a token file.
        Local_Server->setSocketOptions(QLocalServer::UserAccessOption);
        connect(Local_Server.get(), &QLocalServer::newConnection, this, [this] {
            // One newConnection signal may stand for several connections, so all pending ones are
            // taken. The name uses Clients_Seen + 1 because Accept counts the client only after,
            // so the first is "local client 1".
            while (QLocalSocket* socket = Local_Server->nextPendingConnection())
                Accept(socket, Filled("local client %1", Clients_Seen + 1));
        });
        const QString path = address.Path;
        // Only an address already in use leads to the stale-socket check; any other failure goes
        // straight to the error below.
        if (!Local_Server->listen(path) && Local_Server->serverError() == QAbstractSocket::AddressInUseError) {
#ifdef Q_OS_UNIX
            struct stat there{};
            // lstat does not follow a symbolic link, so only a real socket file is ever removed; a
            // regular file or link at the path is left alone and refused.
            if (::lstat(QFile::encodeName(path).constData(), &there) == 0 && !S_ISSOCK(there.st_mode))
                return Filled(T::Cannot_Listen, address.Text(), T::Not_A_Socket);
#endif
            QLocalSocket probe;
            probe.connectToServer(path);
            // A connection within one second means a live program listens there, and its socket is
            // left alone.
            if (probe.waitForConnected(1000))
                return Filled(T::Cannot_Listen, address.Text(), T::Someone_Listens);
            QLocalServer::removeServer(path);
            Local_Server->listen(path);
        }
        if (Local_Server->isListening())
            return {};
        // The reason is read before reset, since it lives in the server object.
        why = Local_Server->errorString();
        Local_Server.reset();
    } else {
        Tcp_Server = std::make_unique<QTcpServer>();
        connect(Tcp_Server.get(), &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = Tcp_Server->nextPendingConnection()) {
                const QHostAddress peer = socket->peerAddress();
                // Peers are named in the same bracketed form as Control_Address::Text.
                const QString host = peer.protocol() == QAbstractSocket::IPv6Protocol ? "[" + peer.toString() + "]"
                                                                                       : peer.toString();
                Accept(socket, (host + ":" + QString::number(socket->peerPort())).toStdString());
            }
        });
        // Port 0 lets the system choose; Where reads back the port it chose.
        if (Tcp_Server->listen(address.Host, address.Port))
            return {};
        why = Tcp_Server->errorString();
        Tcp_Server.reset();
    }
    return Filled(T::Cannot_Listen, address.Text(), why);
}

std::string Control_Port::Where() const
{
    Control_Address address = Settings.Address;
    // Tcp_Server exists only while it listens, so its port is the chosen one even when the setting
    // was 0.
    if (Tcp_Server)
        address.Port = Tcp_Server->serverPort();
    return address.Text();
}

void Control_Port::Accept(QIODevice* socket, const std::string& peer)
{
    ++Clients_Seen;
    Clients.push_back(std::make_unique<Client>());
    Client& client = *Clients.back();
    client.Socket = socket;
    client.Peer = peer;
    // With no token configured every client is trusted at once; otherwise it stays untrusted until
    // its first line carries the right token.
    client.Trusted = !Settings.Token_Hash;
    connect(socket, &QIODevice::readyRead, this, [this, &client] { Read(client); });
    // A controller that goes changes nothing of the station: the chips in work finish and
    // are recorded, and the next client may take control.
    const auto gone = [this, &client] { Forget(client); };
    // QLocalSocket is tried first; a QTcpSocket is a QAbstractSocket and takes the second branch.
    if (auto* local = qobject_cast<QLocalSocket*>(socket))
        connect(local, &QLocalSocket::disconnected, this, gone);
    else if (auto* tcp = qobject_cast<QAbstractSocket*>(socket))
        connect(tcp, &QAbstractSocket::disconnected, this, gone);
    // What came with the connection itself.
    if (socket->bytesAvailable() > 0)
        Read(client);
}

void Control_Port::Read(Client& client)
{
    if (client.Gone)
        return;
    client.Pending += client.Socket->readAll();
    qsizetype start = 0;
    // Each whole line up to a '\n' is handled in turn, and start moves past it: with Pending
    // "a\nb", "a" is taken and "b" stays for later. The loop stops once a line has made the client
    // go, for example after a refused token.
    for (qsizetype end; !client.Gone && (end = client.Pending.indexOf('\n', start)) >= 0; start = end + 1) {
        QByteArray line = client.Pending.mid(start, end - start);
        // After an overlong line, the first line ending here is its tail; it is dropped and
        // Skipping is cleared.
        if (std::exchange(client.Skipping, false))
            continue; // the end of a line already refused
        Take_Line(client, std::move(line));
    }
    if (client.Gone)
        return;
    client.Pending.remove(0, start);
    // An unfinished line already longer than Longest_Line is dropped. Take_Line gets Longest_Line
    // + 1 spaces so the client receives one too_long error or token refusal. Then every byte is
    // discarded up to the next newline: 70000 bytes without a newline give one error, not one per
    // read.
    if (client.Pending.size() > Longest_Line && !client.Skipping) {
        client.Pending.clear();
        client.Skipping = true;
        Take_Line(client, QByteArray(Longest_Line + 1, ' '));
    } else if (client.Skipping) {
        client.Pending.clear();
    }
}

void Control_Port::Take_Line(Client& client, QByteArray line)
{
    // A line ending in CR LF is taken like one ending in LF.
    if (line.endsWith('\r'))
        line.chop(1);
    // Blank lines are ignored, except for the all-space line Read makes for an overlong one, which
    // must still be answered.
    if (line.trimmed().isEmpty() && line.size() <= Longest_Line)
        return;
    const auto error_line = [&](const QString& code, const std::string& why) {
        QJsonObject error = Json_Line(Types::Error);
        error.insert(F::Code, code);
        error.insert(F::Reason, Text(why));
        Send(client, error);
    };
    if (line.size() > Longest_Line) {
        // An untrusted client gets no error details for an overlong line; it is refused as if it
        // had sent no token, and closed.
        if (!client.Trusted)
            return Refuse_Token(client, {}, T::Token_First);
        return error_line(Codes::Too_Long, Filled(T::Too_Long, Longest_Line));
    }
    QJsonParseError parse{};
    const QJsonDocument document = QJsonDocument::fromJson(line, &parse);
    // The token is checked before JSON errors are reported. Unparsable input gives an empty
    // object, so its token is undefined and the client is refused with Token_First.
    if (!client.Trusted) {
        const QJsonValue token = document.object().value(F::Token);
        const QByteArray hash = QCryptographicHash::hash(token.toString().toUtf8(), QCryptographicHash::Sha256);
        // Equal-length hashes are compared, never the token itself: how long the comparison
        // takes tells nothing of it.
        if (!token.isString() || hash != *Settings.Token_Hash)
            return Refuse_Token(client, document.object().value(F::Id), token.isString() ? T::Token_Wrong : T::Token_First);
        // The line carrying the token goes on to be answered, so the token may come with the first
        // request.
        client.Trusted = true;
    }
    if (parse.error != QJsonParseError::NoError)
        return error_line(Codes::Not_Json,
                          Filled(T::Not_Json, parse.errorString() + " at byte " + QString::number(parse.offset)));
    if (!document.isObject())
        return error_line(Codes::Not_Json, Filled(T::Not_An_Object, document.isArray() ? "array" : "value"));
    const QJsonObject request = document.object();
    const QJsonValue id = request.value(F::Id);
    // Without a usable id there is nothing to echo, so an error line goes out instead of a reply.
    if (!id.isString() && !id.isDouble())
        return error_line(id.isUndefined() ? Codes::Missing_Field : Codes::Bad_Value, T::Needs_Id);
    Answer(client, request, id);
}

void Control_Port::Refuse_Token(Client& client, const QJsonValue& id, const std::string& why)
{
    // With a usable id the refusal is a reply to that request, with ok false; without one it is an
    // error line with a reason. Either way the code is token_refused, the refusal is recorded as a
    // station event, and the connection is closed after the line is written.
    QJsonObject line = Json_Line(id.isString() || id.isDouble() ? Types::Reply : Types::Error);
    if (id.isString() || id.isDouble()) {
        line.insert(F::Id, id);
        line.insert(F::Ok, false);
        line.insert(F::Error, Text(why));
    } else {
        line.insert(F::Reason, Text(why));
    }
    line.insert(F::Code, Codes::Token_Refused);
    Send(client, line);
    Line.Record_Line_Event(T::Event_Refused, Filled(T::Refused_Text, client.Peer, why));
    Close(client, false);
}

void Control_Port::Answer(Client& client, const QJsonObject& request, const QJsonValue& id)
{
    // Events the request causes through Send_All go to Held while this is set, so a client sees
    // the reply before the events it caused.
    Answering = true;
    const QJsonValue type_value = request.value(F::Type);
    const QString type = type_value.toString();
    Reply reply;
    if (!type_value.isString())
        reply = Refusal(type_value.isUndefined() ? Codes::Missing_Field : Codes::Bad_Value,
                        Filled(T::Needs_Type, Request_Types().join(", ")));
    else if (!Request_Types().contains(type))
        reply = Refusal(Codes::Unknown_Request, Filled(T::Unknown_Request, type, Request_Types().join(", ")));
    else
        reply = Act(client, type, request);

    QJsonObject line = Json_Line(Types::Reply);
    line.insert(F::Id, id);
    line.insert(F::Ok, reply.Ok);
    if (!reply.Ok) {
        line.insert(F::Error, Text(reply.Error));
        line.insert(F::Code, reply.Code);
    }
    // The handler's fields are added after id, ok and error.
    for (auto field = reply.Fields.begin(); field != reply.Fields.end(); ++field)
        line.insert(field.key(), field.value());
    Send(client, line);
    Answering = false;
    // Held is emptied by exchange before sending, so the next request starts with nothing held.
    for (const QJsonObject& held : std::exchange(Held, {}))
        Send_All(held);
}

Control_Port::Reply Control_Port::Act(Client& client, const QString& type, const QJsonObject& request)
{
    if (Acts(type)) {
        // A second client is refused with the controller's name and since when it took control.
        if (Controller && Controller != &client)
            return Refusal(Codes::Not_Controller, Filled(T::Other_Controls, Controller->Peer, Controller->Since, type));
        const QJsonValue person = request.value(F::Operator);
        // The operator is checked before control is taken, so a bad operator field neither takes
        // control nor changes the operator.
        if (!person.isUndefined() && (!person.isString() || person.toString().trimmed().isEmpty()))
            return Refusal(Codes::Bad_Value, Filled(T::Bad_Field, F::Operator, T::A_Text));
        if (!Controller) {
            // The first acting request takes control, even if its own handler then refuses it;
            // control lasts until Forget.
            Controller = &client;
            client.Since = Json_Time(QDateTime::currentDateTime());
        }
        if (person.isString())
            Line.Set_Operator(person.toString().toStdString());
    }
    Reply reply;
    if (type == Types::Hello) {
        reply.Fields = Status(client);
        reply.Fields.insert(F::Version, KVD738_VERSION);
    } else if (type == Types::Status) {
        reply.Fields = Status(client);
    } else if (type == Types::Open) {
        reply = Open(request);
    } else if (type == Types::Start) {
        reply = Start(request);
    } else if (type == Types::Stop) {
        const QJsonValue why = request.value(F::Reason);
        if (!why.isUndefined() && (!why.isString() || why.toString().trimmed().isEmpty()))
            return Refusal(Codes::Bad_Value, Filled(T::Bad_Field, F::Reason, T::A_Text));
        if (!Line.Has_Job())
            return Refusal(Codes::Refused, T::Nothing_To_Stop);
        Line.Stop(why.isString() ? why.toString().toStdString() : Filled(T::Controller_Stopped, client.Peer));
    } else if (type == Types::Put_Back) {
        if (!request.contains(F::Site))
            return Refusal(Codes::Missing_Field, Filled(T::Missing_Field, type, F::Site));
        size_t site = 0;
        // Site_Of turns the 1-based site number into an index into Sites().
        if (std::optional<Reply> refused = Site_Of(request.value(F::Site), Filled(T::Bad_Field, F::Site, T::Site_Number), site))
            return *refused;
        if (!Line.Sites()[site].Out)
            return Refusal(Codes::Refused, Filled(T::Not_Out, site + 1));
        // While the station asks for a supervisor for this act, the port refuses it, and the
        // reason says it must be done at the station.
        if (Line.Asks_Supervisor(Supervised_Act::Put_Back))
            return Refusal(Codes::Refused, Filled(T::Supervisor_At_Station, type));
        Line.Put_Back(site);
    } else if (type == Types::Acknowledge) {
        if (!Line.Alarm_Raised())
            return Refusal(Codes::Refused, T::No_Alarm);
        if (Line.Asks_Supervisor(Supervised_Act::Acknowledge))
            return Refusal(Codes::Refused, Filled(T::Supervisor_At_Station, type));
        Line.Acknowledge();
    } else if (type == Types::Chips_Since) {
        reply = Chips_Since(request);
    }
    return reply;
}

// A site's number, from 1, as its place among the job's sites: bad when it is no whole
// number (not_one says so, its %1 the job's sites), out of range when the job has no such site.
std::optional<Control_Port::Reply> Control_Port::Site_Of(const QJsonValue& value, const std::string& not_one, size_t& site) const
{
    // With no job the count is 0, so every number is out of range and the text names No_Job_Sites.
    const size_t count = Line.Has_Job() ? Line.Sites().size() : 0;
    const std::optional<qint64> number = Whole(value);
    if (!number)
        return Refusal(Codes::Bad_Value, Filled(not_one, count));
    // With 3 sites, 3 gives index 2; 0 or 4 give out_of_range; 1.5 or "2" give bad_value.
    if (*number < 1 || size_t(*number) > count)
        return Refusal(Codes::Out_Of_Range, count ? Filled(T::Out_Of_Range, *number, count) : Filled(T::No_Job_Sites, *number));
    site = size_t(*number - 1);
    return std::nullopt;
}

Control_Port::Reply Control_Port::Open(const QJsonObject& request)
{
    const QJsonValue job = request.value(F::Job);
    if (job.isUndefined())
        return Refusal(Codes::Missing_Field, Filled(T::Missing_Field, Types::Open, F::Job));
    if (!job.isString() || job.toString().isEmpty())
        return Refusal(Codes::Bad_Value, Filled(T::Bad_Field, F::Job, T::A_Text));
    const std::string path = job.toString().toStdString();
    const QJsonValue crc = request.value(F::Image_Crc32), sha = request.value(F::Image_Sha256);
    static const QRegularExpression crc_form("^[0-9A-Fa-f]{8}$"), sha_form("^[0-9A-Fa-f]{64}$");
    // toString of a non-string is empty, which fails the pattern, so a number given for a sum is
    // refused as bad_value too.
    if (!crc.isUndefined() && !crc_form.match(crc.toString()).hasMatch())
        return Refusal(Codes::Bad_Value, Filled(T::Bad_Field, F::Image_Crc32, T::Crc_Digits));
    if (!sha.isUndefined() && !sha_form.match(sha.toString()).hasMatch())
        return Refusal(Codes::Bad_Value, Filled(T::Bad_Field, F::Image_Sha256, T::Sha_Digits));
    // The controller's sums are checked before anything changes: a job refused leaves the
    // station as it was, its job still open.
    if (!crc.isUndefined() || !sha.isUndefined()) {
        std::string error;
        // The job file is read here only to check the sums; Open_Job below reads it on its own.
        const std::optional<Production_Job> file = Read_Job(path, error);
        const std::string name = QFileInfo(job.toString()).fileName().toStdString();
        if (!file)
            return Refusal(Codes::Refused, Filled(T::Job_Unreadable, name, error));
        if (file->Image.empty())
            return Refusal(Codes::Refused, Filled(T::No_Image, name));
        if (!crc.isUndefined()) {
            if (!file->Image_Crc)
                return Refusal(Codes::Refused, Filled(T::Not_Pinned, name));
            const QString pinned = Crc_Json(*file->Image_Crc);
            // The pinned CRC is compared without regard to case, and the refusal shows the given
            // digits in upper case.
            if (pinned.compare(crc.toString(), Qt::CaseInsensitive) != 0)
                return Refusal(Codes::Checksum_Differs, Filled(T::Crc_Differs, name, pinned, crc.toString().toUpper()));
        }
        if (!sha.isUndefined()) {
            QFile image(QString::fromStdString(file->Image));
            QCryptographicHash hash(QCryptographicHash::Sha256);
            // addData streams the whole image file through the hash, and a read failure is refused
            // like one on opening.
            if (!image.open(QIODevice::ReadOnly) || !hash.addData(&image))
                return Refusal(Codes::Refused, Filled(T::Image_Unreadable, name, file->Image, image.errorString()));
            const QString actual = QString::fromLatin1(hash.result().toHex());
            if (actual.compare(sha.toString(), Qt::CaseInsensitive) != 0)
                return Refusal(Codes::Checksum_Differs,
                               Filled(T::Sha_Differs, name, file->Image, actual, sha.toString().toLower()));
        }
    }
    if (Line.Asks_Supervisor(Supervised_Act::Open_Job))
        return Refusal(Codes::Refused, Filled(T::Supervisor_At_Station, Types::Open));
    // Whether sites worked is taken before Open_Job, since only then can a failure mean the
    // current job was kept.
    const bool busy = Line.Working() > 0;
    if (!Line.Open_Job(path)) {
        // Kept while a site works (a banner says so), else the job as read cannot run.
        if (busy)
            for (const Banner& banner : Line.Banners())
                if (banner.What == Banner::Kind::Job_Kept)
                    return Refusal(Codes::Refused, banner.Text.English());
        // When no job was kept, the station's not-ready text explains the failure.
        return Refusal(Codes::Refused, Line.Not_Ready().English());
    }
    return {};
}

Control_Port::Reply Control_Port::Start(const QJsonObject& request)
{
    std::vector<size_t> sites;
    const QJsonValue given = request.value(F::Sites);
    const std::string not_sites = Filled(T::Bad_Field, F::Sites, T::Site_List);
    if (!given.isUndefined()) {
        // A sites array, when given, must be non-empty, and each entry must be a site number of
        // the job; without the field every site starts.
        if (!given.isArray() || given.toArray().isEmpty())
            return Refusal(Codes::Bad_Value, Filled(not_sites, Line.Has_Job() ? Line.Sites().size() : 0));
        for (const QJsonValue value : given.toArray()) {
            sites.push_back(0);
            if (std::optional<Reply> refused = Site_Of(value, not_sites, sites.back()))
                return *refused;
        }
    }
    // Site numbers are checked before the job. With no job a given site therefore comes back
    // out_of_range rather than with the not-ready text.
    if (!Line.Has_Job())
        return Refusal(Codes::Refused, Line.Not_Ready().English());
    if (Line.Operator().empty())
        return Refusal(Codes::Refused, T::No_Operator);
    std::vector<bool> busy;
    // Which sites were busy before starting, so the reply can list only those that this request
    // started.
    for (size_t i = 0; i < Line.Sites().size(); ++i)
        busy.push_back(Line.Busy(i));
    if (!sites.empty()) {
        if (const std::string refusal = Line.Start_Refusal(sites).English(); !refusal.empty())
            return Refusal(Codes::Refused, refusal);
        Line.Start_Sites(sites);
    } else {
        Line.Start_All();
    }
    QJsonArray started;
    for (size_t i = 0; i < Line.Sites().size(); ++i)
        if (Line.Busy(i) && !busy[i])
            started.append(Site_Json(Line, i));
    if (started.isEmpty()) {
        const std::string why = Line.Not_Ready().English();
        // Nothing new started: the not-ready text explains it when there is one, else a generic
        // refusal.
        return Refusal(Codes::Refused, !why.empty() ? why : T::Nothing_Started);
    }
    Reply reply;
    reply.Fields.insert(F::Sites, started);
    return reply;
}

Control_Port::Reply Control_Port::Chips_Since(const QJsonObject& request)
{
    const QJsonValue since = request.value(F::Since);
    if (since.isUndefined())
        return Refusal(Codes::Missing_Field, Filled(T::Missing_Field, Types::Chips_Since, F::Since));
    const std::optional<qint64> after = Whole(since);
    if (!after || *after < 0)
        return Refusal(Codes::Bad_Value, Filled(T::Bad_Field, F::Since, T::Whole_Number));
    // The oldest sequence number still held. When none are held, it is the next one to come, so
    // asking since the latest seen is never refused.
    const uint64_t first_kept = Chips.empty() ? Chips_Ended + 1 : uint64_t(Chips.front().value(F::Sequence).toInteger());
    // Chips after since are needed from since + 1, and they must not be older than what is held.
    // With 12000 ended and 2001..12000 held, since 2000 returns 2001..12000 and since 1999 is
    // out_of_range.
    if (uint64_t(*after) + 1 < first_kept)
        return Refusal(Codes::Out_Of_Range, Filled(T::Chips_Forgotten, Chips_Kept, first_kept));
    QJsonArray chips;
    for (const QJsonObject& chip : Chips)
        if (chip.value(F::Sequence).toInteger() > *after)
            chips.append(chip);
    Reply reply;
    reply.Fields.insert(F::Chips, chips);
    // The latest sequence lets a client ask again from there next time, even when no chips were
    // returned.
    reply.Fields.insert(F::Sequence, qint64(Chips_Ended));
    return reply;
}

QJsonObject Control_Port::Status(const Client& client) const
{
    QJsonObject status = Station_Json(Line);
    // controller tells the asking client whether it is the one in control; controlled tells
    // whether any client is.
    status.insert(F::Controller, Controller == &client);
    status.insert(F::Controlled, Controller != nullptr);
    status.insert(F::Sequence, qint64(Chips_Ended));
    return status;
}

void Control_Port::Send(Client& client, const QJsonObject& line)
{
    if (client.Gone || !client.Socket->isOpen())
        return;
    // Each message is compact JSON on one line, ended by '\n', as the protocol's lines are.
    client.Socket->write(QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n');
    // A client whose unsent output passes Most_Unread is aborted, and its output dropped, rather
    // than let the buffer grow.
    if (client.Socket->bytesToWrite() > Most_Unread)
        Close(client, true);
}

void Control_Port::Send_All(const QJsonObject& line)
{
    if (Answering) {
        Held.push_back(line);
        return;
    }
    // Only trusted clients receive broadcasts, so a client that has not sent its token sees no
    // events.
    for (const std::unique_ptr<Client>& client : Clients)
        if (client->Trusted)
            Send(*client, line);
}

// at_once: what waits unsent goes too (a client that does not read); else it is sent first.
void Control_Port::Close(Client& client, bool at_once)
{
    // Clearing Trusted and Pending means nothing more is broadcast to it or handled from it.
    client.Trusted = false;
    client.Pending.clear();
    if (auto* local = qobject_cast<QLocalSocket*>(client.Socket))
        at_once ? local->abort() : local->disconnectFromServer();
    else if (auto* tcp = qobject_cast<QAbstractSocket*>(client.Socket))
        at_once ? tcp->abort() : tcp->disconnectFromHost();
    // Nothing more is read from it, whether or not its end has come yet.
    Forget(client);
}

void Control_Port::Forget(Client& client)
{
    // Close and the disconnected signal both lead here, so the Gone check makes a second call do
    // nothing.
    if (client.Gone)
        return;
    client.Gone = true;
    // A departing controller frees control for the next client, as the comment in Accept says.
    if (Controller == &client)
        Controller = nullptr;
    // Its socket tells this port nothing more; both go from the event loop, not inside a
    // signal of the socket's own.
    QObject::disconnect(client.Socket, nullptr, this, nullptr);
    // Removal is queued: deleting the socket inside its own signal, or the Client while Read is
    // still working on it, would leave them in use after being freed.
    QMetaObject::invokeMethod(
        this,
        [this, gone = &client] {
            Clients.remove_if([&](const std::unique_ptr<Client>& c) {
                if (c.get() != gone)
                    return false;
                // The socket is deleted later through the event loop; erasing the entry frees the
                // Client.
                c->Socket->deleteLater();
                return true;
            });
        },
        Qt::QueuedConnection);
}

void Control_Port::On_Run_Event(const Run_Event& event)
{
    QJsonObject line = Event_Json(event);
    // Board indexes from 0; clients see sites numbered from 1.
    if (event.Board >= 0)
        line.insert(F::Site, event.Board + 1);
    if (event.What == Run_Event::Kind::Chip_Ended) {
        // Chip ends are numbered from 1, and the deque keeps only the newest Chips_Kept, dropping
        // the oldest.
        line.insert(F::Sequence, qint64(++Chips_Ended));
        Chips.push_back(line);
        if (Chips.size() > Chips_Kept)
            Chips.pop_front();
    }
    Send_All(line);
}

// Station events go out as they come; they are neither numbered nor kept.
void Control_Port::On_Station_Event(const Station_Event& event) { Send_All(Station_Event_Json(event)); }

} // namespace kvd
