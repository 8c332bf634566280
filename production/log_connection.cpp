// The log's connection: opening an SQLite file or a PostgreSQL server, for writing or for
// reading only, its transactions, its errors and the look into it that reports share.
#include "log_internals.h"

#include "production_text_fill.h"
#include "production_texts.h"
#include "server_settings.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QUrl>
#include <QUrlQuery>
#include <QVariant>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <pwd.h>
#include <sqlite3.h>
#include <unistd.h>

namespace kvd {

QString Log_Time_Text(const QDateTime& time) { return time.toUTC().toString(Qt::ISODateWithMs); }

namespace {

// The reason in the driver's first line, without the advice libpq adds after it.
std::string Reason(const QSqlError& error)
{
    QString text = error.databaseText().trimmed();
    if (text.isEmpty())
        text = error.driverText().trimmed();
    return text.section('\n', 0, 0).trimmed().toStdString();
}

} // namespace

// Beside an SQLite log, the file whose byte at a chip's id is locked while the chip runs:
// beside the log's file itself, as SQLite keeps its own, so that every station that
// reaches the log through a link to it locks and looks in the one file.
std::string Chip_Locks_File(const std::string& log)
{
    const QFileInfo file(QString::fromStdString(log));
    const QString real = file.canonicalFilePath();
    return (real.isEmpty() ? file.filePath() : real).toStdString() + "-running";
}

// Why the chip-locks file could not be used, from errno.
std::string Lock_Fault(const std::string& log)
{
    return Filled(Production_Texts::Log_Lock_Fault, Chip_Locks_File(log), std::string(std::strerror(errno)));
}

// A PostgreSQL advisory lock call on key.
bool Exec_Lock(QSqlQuery& query, const char* statement, qint64 key)
{
    query.prepare(statement);
    query.addBindValue(key);
    return query.exec();
}

std::string System_User()
{
    if (const passwd* user = getpwuid(geteuid()))
        return user->pw_name;
    return std::to_string(geteuid());
}

bool Is_Server_Log(const std::string& location)
{
    const QString text = QString::fromStdString(location);
    return text.startsWith("postgresql://") || text.startsWith("postgres://");
}

std::string Check_Server_Address(const std::string& location, QRegularExpressionMatch* parts)
{
    if (!Is_Server_Log(location))
        return {};
    const QString text = QString::fromStdString(location);
    // Whatever stands before the last @ is the user, and a colon in it a password,
    // even one holding a slash or an @: it is refused before anything else is read.
    // The settings after a ? are not the user's (a password may hold a ?: it still has its colon).
    const QString authority = text.section("://", 1).section('?', 0, 0);
    const QUrlQuery settings_given(text.section('?', 1));
    if (authority.left(std::max(0, int(authority.lastIndexOf('@')))).contains(':')
        || settings_given.hasQueryItem("password") || settings_given.hasQueryItem("sslpassword"))
        return Production_Texts::Log_Password_In_Url;
    static const QRegularExpression url(
        R"(^postgres(?:ql)?://(?:([^@/]*)@)?([^/@:?]+)(?::(\d{1,5}))?/([^/?#]+)(?:\?([^#]*))?$)");
    const QRegularExpressionMatch match = url.match(text);
    if (!match.hasMatch())
        return Filled(Production_Texts::Log_Bad_Url, location);
    Server_Settings settings;
    if (const std::string setting = Read_Server_Settings(match.captured(5), settings); !setting.empty())
        return Filled(Production_Texts::Log_Bad_Setting, location, setting);
    if (parts)
        *parts = match;
    return {};
}

Production_Log::Production_Log(std::unique_ptr<Connection> connection) : Db(std::move(connection)) {}

Production_Log::~Production_Log() = default;

namespace {

using Clock = std::chrono::steady_clock;

// How long a station waits for another's lock on an SQLite log.
constexpr std::chrono::milliseconds Busy_Wait{30000};
// Once the run stops, the calls still made (the chips' ends) wait for a lock this much
// longer together, so that a stopped run or a closed window ends within a second.
constexpr std::chrono::milliseconds Busy_Stop_Grace{700};

extern "C" int Sqlite_Busy(void* wait, int tries) { return static_cast<Sqlite_Wait*>(wait)->Go_On(tries) ? 1 : 0; }

// SQLite waits for a lock through wait, on the connection that db has open: eight
// processes writing at once wait their turn rather than fail.
void Wait_For_Locks(const QSqlDatabase& db, Sqlite_Wait& wait)
{
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    if (qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return;
    if (sqlite3* connection = *static_cast<sqlite3* const*>(handle.constData()))
        sqlite3_busy_handler(connection, Sqlite_Busy, &wait);
}

// SQLite answers a change of journal mode that meets another connection's lock with
// "busy" at once, without the busy handler's wait: stations opening a fresh log together
// would fail. Such a statement is tried again for as long as the wait allows.
bool Exec_Waiting(QSqlQuery& query, const QString& statement, Sqlite_Wait& wait)
{
    for (int tries = 0; !query.exec(statement); ++tries)
        if (query.lastError().nativeErrorCode() != "5" || !wait.Go_On(tries)) // SQLITE_BUSY
            return false;
    return true;
}

// SQLite's address of the log for reading only. A log in WAL mode is read through a -shm
// file beside it, which SQLite makes when it is not there; where it cannot (a read-only
// folder or mount) and no -wal is there either (no station has the log open: one that
// writes keeps it), the file is read as it stands, immutable.
QString Read_Only_Uri(const QString& path, bool immutable)
{
    QUrl url = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
    url.setQuery(immutable ? "mode=ro&immutable=1" : "mode=ro");
    return url.toString(QUrl::FullyEncoded);
}

} // namespace

bool Sqlite_Wait::Go_On(int tries)
{
    const Clock::time_point now = Clock::now();
    if (tries == 0)
        Since = now;
    if (!Stopped_At && Stop && Stop->load())
        Stopped_At = now;
    if (now - Since >= Busy_Wait || (Stopped_At && now - *Stopped_At >= Busy_Stop_Grace))
        return false;
    sqlite3_sleep(10);
    return true;
}

std::unique_ptr<Production_Log> Production_Log::Open(const std::string& location, std::string& error, Access access,
                                                     const std::atomic<bool>* stop)
{
    const bool read_only = access == Access::Read_Only;
    static std::atomic<int> opened{0};
    auto connection = std::make_unique<Connection>();
    connection->Name = QStringLiteral("kvd_production_log_%1").arg(++opened);
    connection->Shown = location;
    connection->Read_Only = read_only;
    connection->Stop = stop;
    const QString text = QString::fromStdString(location);
    connection->Postgres = Is_Server_Log(location);
    const QString driver = connection->Postgres ? "QPSQL" : "QSQLITE";
    if (!QSqlDatabase::isDriverAvailable(driver)) {
        error = Filled(Production_Texts::Log_Driver_Missing, driver);
        return nullptr;
    }
    if (connection->Postgres) {
        QRegularExpressionMatch match;
        if (error = Check_Server_Address(location, &match); !error.empty())
            return nullptr;
        const QString user = match.captured(1);
        connection->Db = QSqlDatabase::addDatabase(driver, connection->Name);
        connection->Db.setUserName(QUrl::fromPercentEncoding(user.toUtf8()));
        connection->Db.setHostName(QUrl::fromPercentEncoding(match.captured(2).toUtf8()));
        if (!match.captured(3).isEmpty())
            connection->Db.setPort(match.captured(3).toInt());
        connection->Db.setDatabaseName(QUrl::fromPercentEncoding(match.captured(4).toUtf8()));
        Server_Settings settings;
        Read_Server_Settings(match.captured(5), settings);
        connection->Db.setConnectOptions(settings.Connect_Options);
        connection->Watch = std::make_unique<Server_Watch>(settings.Statement_Timeout);
        if (stop)
            connection->Watch->Stop_With(*stop);
    } else {
        connection->Db = QSqlDatabase::addDatabase(driver, connection->Name);
        connection->Db.setDatabaseName(read_only ? Read_Only_Uri(text, false) : text);
        if (read_only)
            connection->Db.setConnectOptions("QSQLITE_OPEN_URI");
        connection->Wait.Stop = stop;
    }
    if (!connection->Db.open()) {
        error = Filled(Production_Texts::Log_Fault, location, Reason(connection->Db.lastError()));
        return nullptr;
    }
    Wait_For_Locks(connection->Db, connection->Wait);
    std::unique_ptr<Production_Log> log(new Production_Log(std::move(connection)));
    Connection& db = *log->Db;
    const Server_Watch::Call watched(db.Watch.get(), db.Db);
    if (!log->Set_Up_Session()) {
        error = log->Error();
        return nullptr;
    }
    if (read_only) {
        bool read = log->Check_Schema();
        if (!read && !db.Postgres && !QFileInfo::exists(text + "-wal")) {
            db.Db.close();
            db.Db.setDatabaseName(Read_Only_Uri(text, true));
            const bool opened = db.Db.open();
            if (opened)
                Wait_For_Locks(db.Db, db.Wait);
            read = opened ? log->Check_Schema() : log->Fail(Reason(db.Db.lastError()));
        }
        if (!read) {
            error = log->Error();
            return nullptr;
        }
        return log;
    }
    // WAL lets the report read while stations write; FULL makes each chip's commit reach the
    // disk, so that a power cut cannot hand a number out twice.
    db.Durable = true;
    if (!db.Postgres) {
        QSqlQuery query(db.Db);
        for (const char* statement : {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=FULL"})
            if (!Exec_Waiting(query, statement, db.Wait)) {
                log->Fail(query);
                error = log->Error();
                return nullptr;
            }
        db.Chip_Locks = open(QFile::encodeName(QString::fromStdString(Chip_Locks_File(location))).constData(),
                             O_RDONLY | O_CREAT | O_CLOEXEC, 0666);
        if (db.Chip_Locks < 0) {
            error = Filled(Production_Texts::Log_Fault, location, Lock_Fault(location));
            return nullptr;
        }
    }
    // The journal's chips first, so that their rows are not taken for a dead run's.
    if (!log->Create_Schema() || !log->Write_Journal(log->Journal_Said) || !log->Mark_Unfinished()) {
        error = log->Error();
        return nullptr;
    }
    return log;
}

bool Production_Log::Roll_Back(const std::string& text)
{
    Last_Error = text;
    Request_Refused = false;
    Short = false;
    // Only a transaction is rolled back: a ROLLBACK without one has the server warn.
    if (Db->Transaction && Db->Db.isOpen())
        QSqlQuery(Db->Db).exec("ROLLBACK");
    Db->Transaction = false;
    Db->Batch = false;
    return false;
}

bool Production_Log::Refuse_Request(const std::string& text)
{
    Roll_Back(text);
    Request_Refused = true;
    return false;
}

bool Production_Log::Short_Of(const std::string& text)
{
    Roll_Back(text);
    Short = true;
    return false;
}

bool Production_Log::Fail(const std::string& reason) { return Roll_Back(Filled(Production_Texts::Log_Fault, Db->Shown, reason)); }

// A call the watch cut fails for the watch's reason, not for what libpq made of the cut.
bool Production_Log::Fail(const QSqlQuery& query)
{
    const std::string cut = Db->Watch ? Db->Watch->Cut() : std::string();
    return Fail(cut.empty() ? Reason(query.lastError()) : cut);
}

void Production_Log::Stop_With(const std::atomic<bool>& stop)
{
    Db->Stop = &stop;
    Db->Wait.Stop = &stop;
    if (Db->Watch)
        Db->Watch->Stop_With(stop);
}

void Production_Log::Record_As(const std::string& station, std::function<QDateTime()> clock)
{
    Station = station;
    Clock = std::move(clock);
}

QDateTime Production_Log::Now_Time() const { return Clock ? Clock() : QDateTime::currentDateTimeUtc(); }

QString Production_Log::Now() const { return Log_Time_Text(Now_Time()); }

QSqlQuery* Production_Log::Prepared(const QString& statement)
{
    if (const auto known = Db->Statements.find(statement); known != Db->Statements.end())
        return &known->second;
    QSqlQuery query(Db->Db);
    if (!query.prepare(statement)) {
        Fail(query);
        return nullptr;
    }
    return &(Db->Statements[statement] = query);
}

bool Production_Log::Begin_Batch()
{
    if (!Begin(false))
        return false;
    Db->Batch = true;
    return true;
}

bool Production_Log::End_Batch()
{
    Db->Batch = false;
    return Commit();
}

QString Production_Log::By_Start() const { return !Db->Postgres && Version >= 3 ? " INDEXED BY chips_time" : ""; }

QString Production_Log::Cause_Column() const
{
    return Version >= 7 ? "cause"
                        : "CASE WHEN status <> 'failed' THEN NULL WHEN exit_code = 130 THEN 'stopped'"
                          " WHEN exit_code = 3 THEN 'board' ELSE 'chip' END";
}

bool Production_Log::Select(const QString& statement, const QVariantList& values,
                            const std::function<void(const QSqlQuery&)>& row)
{
    const Server_Watch::Call watched(Db->Watch.get(), Db->Db);
    if (!Open_Again_If_Closed())
        return false;
    if (!Db->Db.isOpen())
        return Roll_Back(Last_Error);
    QSqlQuery query(Db->Db);
    query.setForwardOnly(true);
    query.prepare(statement);
    for (const QVariant& value : values)
        query.addBindValue(value);
    if (!query.exec())
        return Fail(query);
    while (query.next())
        row(query);
    // A cut connection ends the rows early: they are not the whole answer.
    return !query.lastError().isValid() || Fail(query);
}

// SQLite takes the write lock at once, so that two processes reading a counter cannot
// both go on to write it; PostgreSQL locks the rows each statement touches.
//
// In SQLite a durable transaction reaches the disk before it returns. The end of a chip
// need not: a crash of the program keeps it all the same (it sits in the system's cache),
// and a power cut loses at most the last chip's end, which reaches the disk with the next
// durable transaction (the next chip's number); such a chip is then found unfinished.
// Numbers are always durable, so that no power cut hands a number out twice. This halves
// the disk's waits per chip. PostgreSQL commits everything durably: its commits cost the
// same either way.
bool Production_Log::Begin(bool durable)
{
    if (Db->Batch)
        return true;
    if (!Open_Again_If_Closed())
        return false;
    if (!Db->Db.isOpen()) // a server that went away mid-transaction: Qt closed the connection
        return Roll_Back(Last_Error);
    QSqlQuery query(Db->Db);
    if (!Db->Postgres && durable != Db->Durable) {
        if (!query.exec(durable ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=NORMAL"))
            return Fail(query);
        Db->Durable = durable;
    }
    if (!query.exec(Db->Postgres ? "BEGIN" : "BEGIN IMMEDIATE"))
        return Fail(query);
    Db->Transaction = true;
    return true;
}

// PostgreSQL: the server's notices ("already exists, skipping") are not for the operator;
// a reader's transactions read only, so that a role that may only read is enough.
bool Production_Log::Set_Up_Session()
{
    if (!Db->Postgres)
        return true;
    QStringList setup{"SET client_min_messages TO ERROR"};
    if (Db->Read_Only)
        setup << "SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY";
    QSqlQuery query(Db->Db);
    for (const QString& statement : setup)
        if (!query.exec(statement))
            return Fail(query);
    return true;
}

// A server restarted, or a session ended by its administrator, leaves a connection that
// libpq finds closed only by failing its next statement: a station would fail every call
// after it, though the server is back. So a connection the server closed is opened again
// before a call uses it, once, with what its session held: the settings, the statements
// prepared on it, the locks of the chips still running; and the journal kept meanwhile is
// written. Not in a transaction, which went with the session, nor once the run has stopped:
// a connection's opening is not cut by the stop.
bool Production_Log::Open_Again_If_Closed()
{
    if (!Db->Postgres || Db->Transaction || Reopening || !Server_Closed(Db->Db))
        return true;
    if (Db->Stop && Db->Stop->load())
        return Fail(Production_Texts::Log_Wait_Stopped);
    Db->Statements.clear();
    Db->Db.close();
    if (!Db->Db.open())
        return Fail(Reason(Db->Db.lastError()));
    if (Db->Watch)
        Db->Watch->Reconnected(Db->Db);
    Reopening = true;
    bool held = Set_Up_Session();
    for (auto chip = Serials.begin(); held && chip != Serials.end(); ++chip)
        held = Hold_Chip(chip->first, true);
    std::vector<std::string> written;
    held = held && (Db->Read_Only || Write_Journal(written));
    Reopening = false;
    return held;
}

bool Production_Log::Commit()
{
    if (Db->Batch)
        return true;
    QSqlQuery query(Db->Db);
    if (!query.exec("COMMIT"))
        return Fail(query);
    Db->Transaction = false;
    return true;
}

} // namespace kvd
