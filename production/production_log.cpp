#include "production_log.h"

#include "checksums.h"
#include "chip_journal.h"
#include "production_text_fill.h"
#include "production_texts.h"
#include "server_settings.h"
#include "server_watch.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSysInfo>
#include <QUrl>
#include <QUrlQuery>
#include <QUuid>
#include <QVariant>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <limits>
#include <map>
#include <optional>
#include <tuple>

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

namespace kvd {

namespace {

// The schema this program writes and reads; a log with a lower one is brought up to it,
// one with a higher one is left alone.
constexpr int Schema_Version = 4;
// Serialises the first use of a PostgreSQL database by several stations at once.
constexpr qint64 Schema_Lock_Key = 0x6b7664373338; // "kvd738"

const char* const Running = "running";
const char* const Passed = "passed";
const char* const Failed = "failed";
const char* const Unfinished_Status = "unfinished";

QString Time_Text(const QDateTime& time) { return time.toUTC().toString(Qt::ISODateWithMs); }

// The reason in the driver's first line, without the advice libpq adds after it.
std::string Reason(const QSqlError& error)
{
    QString text = error.databaseText().trimmed();
    if (text.isEmpty())
        text = error.driverText().trimmed();
    return text.section('\n', 0, 0).trimmed().toStdString();
}

// This process among every one that ever ran on the station, for the chips' rows: its id
// comes round again after it ends, this does not.
const QString& Process_Run()
{
    static const QString run = QUuid::createUuid().toString(QUuid::WithoutBraces);
    return run;
}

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

// A lock of the byte at a chip's id in the chip-locks file. Locks of the open file, not of
// the process: closing another descriptor of the file (another board's log in the same
// process) leaves them held, and a lock of another board's descriptor is seen as another's.
bool Chip_Lock(int file, int64_t chip_id, short type, int command, flock& lock)
{
    lock = {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = off_t(chip_id);
    lock.l_len = 1;
    return fcntl(file, command, &lock) == 0;
}

// The key a counter is stored under: the part and the field's place.
QString Space_Text(const std::string& part, const Serial_Field& field)
{
    return QString::fromStdString(part + ' ' + Serial_Place_Text(field));
}

// The field's numbers at and above next.
uint64_t Numbers_Left(const Serial_Field& field, uint64_t next)
{
    const uint64_t largest = Largest_Serial(field);
    return next > largest ? 0 : largest - next + 1;
}

// Whether fewer than 1% of the field's numbers remain at and above next, or fewer than 10
// in a small field: the operator hears of it while a new range can still be planned.
bool Nearly_Spent(const Serial_Field& field, uint64_t next)
{
    const uint64_t all = Largest_Serial(field) + 1; // at most 2^63: it fits
    return Numbers_Left(field, next) < std::max<uint64_t>(10, all / 100 + (all % 100 != 0));
}

std::string Low_Note(const Counter_Key& key, uint64_t next)
{
    return Filled(Production_Texts::Counter_Low, Counter_Text(key), QString::number(next),
                  QString::number(Largest_Serial(key.Field)));
}

// A PostgreSQL advisory lock call on key.
bool Exec_Lock(QSqlQuery& query, const char* statement, qint64 key)
{
    query.prepare(statement);
    query.addBindValue(key);
    return query.exec();
}

} // namespace

std::string Counter_Text(const Counter_Key& key)
{
    const std::string place = Serial_Place_Text(key.Field);
    return key.Name.empty() ? Filled(Production_Texts::Counter_Of, key.Part, place)
                            : Filled(Production_Texts::Counter_Named, key.Name, key.Part, place);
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

namespace {

using Clock = std::chrono::steady_clock;

// How long a station waits for another's lock on an SQLite log.
constexpr std::chrono::milliseconds Busy_Wait{30000};
// Once the run stops, the calls still made (the chips' ends) wait for a lock this much
// longer together, so that a stopped run or a closed window ends within a second.
constexpr std::chrono::milliseconds Busy_Stop_Grace{700};

// An SQLite connection's wait for another connection's lock, in place of SQLite's own busy
// timeout, which no stop can cut: the same 30 s, cut shortly after the run stops.
struct Sqlite_Wait {
    const std::atomic<bool>* Stop = nullptr;
    Clock::time_point Since;
    std::optional<Clock::time_point> Stopped_At; // when the stop was first seen

    // Whether to wait on, the tries'th time the lock was found taken; waits a moment first.
    bool Go_On(int tries)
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
};

extern "C" int Sqlite_Busy(void* wait, int tries) { return static_cast<Sqlite_Wait*>(wait)->Go_On(tries) ? 1 : 0; }

// SQLite waits for a lock through wait, on the connection that db has open.
void Wait_For_Locks(const QSqlDatabase& db, Sqlite_Wait& wait)
{
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    if (qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return;
    if (sqlite3* connection = *static_cast<sqlite3* const*>(handle.constData()))
        sqlite3_busy_handler(connection, Sqlite_Busy, &wait);
}

} // namespace

struct Production_Log::Connection {
    QString Name;
    bool Postgres = false;
    std::string Shown; // the location as errors name it
    QSqlDatabase Db;
    bool Durable = true;     // SQLite: the synchronous mode set
    bool Transaction = false; // one is open
    bool Batch = false;       // Begin_Batch's transaction is open: the calls share it
    int Chip_Locks = -1;     // SQLite, for a run: the chip-locks file beside the log
    std::unique_ptr<Server_Watch> Watch; // PostgreSQL
    Sqlite_Wait Wait;                    // SQLite

    ~Connection()
    {
        Db.close();
        Db = QSqlDatabase();
        QSqlDatabase::removeDatabase(Name);
        if (Chip_Locks >= 0)
            close(Chip_Locks); // the locks of chips still running go with it
    }
};

Production_Log::Production_Log(std::unique_ptr<Connection> connection) : Db(std::move(connection)) {}

Production_Log::~Production_Log() = default;

namespace {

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

std::unique_ptr<Production_Log> Production_Log::Open(const std::string& location, std::string& error, Access access,
                                                     const std::atomic<bool>* stop)
{
    const bool read_only = access == Access::Read_Only;
    static std::atomic<int> opened{0};
    auto connection = std::make_unique<Connection>();
    connection->Name = QStringLiteral("kvd_production_log_%1").arg(++opened);
    connection->Shown = location;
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
    // Eight processes writing at once wait their turn rather than fail.
    Wait_For_Locks(connection->Db, connection->Wait);
    std::unique_ptr<Production_Log> log(new Production_Log(std::move(connection)));
    Connection& db = *log->Db;
    const Server_Watch::Call watched(db.Watch.get(), db.Db);
    QSqlQuery query(db.Db);
    // PostgreSQL: the server's notices ("already exists, skipping") are not for the operator;
    // a reader's transactions read only, so that a role that may only read is enough.
    QStringList setup;
    if (db.Postgres)
        setup << "SET client_min_messages TO ERROR";
    if (db.Postgres && read_only)
        setup << "SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY";
    for (const QString& statement : setup)
        if (!query.exec(statement)) {
            log->Fail(query);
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
    if (!log->Create_Schema() || !log->Write_Journal() || !log->Mark_Unfinished()) {
        error = log->Error();
        return nullptr;
    }
    return log;
}

bool Production_Log::Roll_Back(const std::string& text)
{
    Last_Error = text;
    Request_Refused = false;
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

bool Production_Log::Fail(const std::string& reason) { return Roll_Back(Filled(Production_Texts::Log_Fault, Db->Shown, reason)); }

// A call the watch cut fails for the watch's reason, not for what libpq made of the cut.
bool Production_Log::Fail(const QSqlQuery& query)
{
    const std::string cut = Db->Watch ? Db->Watch->Cut() : std::string();
    return Fail(cut.empty() ? Reason(query.lastError()) : cut);
}

void Production_Log::Stop_With(const std::atomic<bool>& stop)
{
    Db->Wait.Stop = &stop;
    if (Db->Watch)
        Db->Watch->Stop_With(stop);
}

void Production_Log::Record_As(const std::string& station, std::function<QDateTime()> clock)
{
    Station = station;
    Clock = std::move(clock);
}

QString Production_Log::Now() const { return Time_Text(Clock ? Clock() : QDateTime::currentDateTimeUtc()); }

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

bool Production_Log::Select(const QString& statement, const QVariantList& values,
                            const std::function<void(const QSqlQuery&)>& row)
{
    const Server_Watch::Call watched(Db->Watch.get(), Db->Db);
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
    if (!Db->Db.isOpen()) // a server that went away: Qt closed the connection
        return Roll_Back(Last_Error);
    if (Db->Batch)
        return true;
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

bool Production_Log::Check_Schema()
{
    QSqlQuery query(Db->Db);
    // Asked of the catalogue, so that a database without the table answers without an error.
    if (!query.exec(Db->Postgres ? "SELECT to_regclass('schema_version') IS NOT NULL"
                                 : "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'schema_version'")
        || !query.next()) {
        if (query.lastError().nativeErrorCode() == "26") // SQLITE_NOTADB: a file of another kind
            return Roll_Back(Filled(Production_Texts::Log_Not_A_Log, Db->Shown));
        return Fail(query);
    }
    if (!query.value(0).toBool())
        return Roll_Back(Filled(Production_Texts::Log_Not_A_Log, Db->Shown));
    if (!query.exec("SELECT max(version) FROM schema_version") || !query.next())
        return Fail(query);
    Version = query.value(0).toInt();
    if (Version > Schema_Version)
        return Roll_Back(Filled(Production_Texts::Log_Newer_Schema, Db->Shown, Version, Schema_Version));
    return true;
}

bool Production_Log::Create_Schema()
{
    if (!Begin())
        return false;
    QSqlQuery query(Db->Db);
    if (Db->Postgres && !Exec_Lock(query, "SELECT pg_advisory_xact_lock(?)", Schema_Lock_Key))
        return Fail(query);
    if (!query.exec("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)")
        || !query.exec("SELECT max(version) FROM schema_version") || !query.next())
        return Fail(query);
    const int found = query.value(0).toInt(); // 0: a new log
    query.finish();
    if (found > Schema_Version)
        return Roll_Back(Filled(Production_Texts::Log_Newer_Schema, Db->Shown, found, Schema_Version));
    Version = found;
    if (found == Schema_Version)
        return Commit();
    // A new log is made as the first program made it and brought up from there, as an old
    // one is: both end with the same tables.
    const QString id = Db->Postgres ? "BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY" : "INTEGER PRIMARY KEY";
    const QStringList version_1{
        "CREATE TABLE counters (id " + id
            + ", job TEXT NOT NULL, field TEXT NOT NULL, next_number BIGINT NOT NULL, UNIQUE (job, field))",
        "CREATE TABLE chips (id " + id
            + ", job TEXT NOT NULL, started TEXT NOT NULL, ended TEXT, station TEXT NOT NULL,"
              " process BIGINT NOT NULL, run TEXT NOT NULL, port TEXT NOT NULL, part TEXT NOT NULL, image_file TEXT NOT NULL,"
              " image_crc BIGINT NOT NULL, counter_id BIGINT REFERENCES counters (id), serial BIGINT,"
              " status TEXT NOT NULL, failing_operation TEXT, failure_detail TEXT, exit_code INTEGER)",
        "CREATE INDEX chips_status ON chips (status)",
        "CREATE INDEX chips_started ON chips (started)",
        "CREATE TABLE chip_operations (chip_id BIGINT NOT NULL REFERENCES chips (id), position INTEGER NOT NULL,"
        " operation TEXT NOT NULL, result TEXT NOT NULL, PRIMARY KEY (chip_id, position))",
        "CREATE TABLE spoiled_numbers (counter_id BIGINT NOT NULL REFERENCES counters (id), number BIGINT NOT NULL,"
        " chip_id BIGINT REFERENCES chips (id), spoiled TEXT NOT NULL, PRIMARY KEY (counter_id, number))",
    };
    if (found < 1)
        for (const QString& statement : version_1)
            if (!query.exec(statement))
                return Fail(query);
    if (found < 2 && !Upgrade_To_2())
        return false;
    if (found < 3 && !Upgrade_To_3())
        return false;
    if (found < 4 && !Upgrade_To_4(id))
        return false;
    query.prepare("INSERT INTO schema_version (version) VALUES (?)");
    query.addBindValue(Schema_Version);
    if (!query.exec())
        return Fail(query);
    Version = Schema_Version;
    return Commit();
}

// Version 1 kept a counter per job file's (or image's) name and field with its form, so
// that copies of a job handed out the same numbers again. From version 2 a counter is a
// number space: a name ("" unless one is given on purpose) and a space, the part and the
// field's place ("AT89S52 0x1FF0:4"). The old counters' chips keep pointing at them, where
// their numbers were each handed out once; the unique index of a counter's numbers holds
// there, even where two old counters of one space handed out the same numbers. Each space
// gets a new counter that goes on above every number any old counter of it handed out,
// and the old ones hand out no more: a version 1 program still running stops at its next
// chip with a spent counter rather than hand a number of the space out again.
bool Production_Log::Upgrade_To_2()
{
    QSqlQuery query(Db->Db);
    std::map<QString, qlonglong> spaces; // each space's first number
    if (!query.exec("SELECT counters.field, chips.part, max(counters.next_number), max(chips.serial) FROM counters"
                    " JOIN chips ON chips.counter_id = counters.id GROUP BY counters.field, chips.part"))
        return Fail(query);
    while (query.next()) {
        std::string why;
        const std::optional<Serial_Field> field = Parse_Serial_Field(query.value(0).toString().toStdString(), why);
        if (!field)
            return Fail(why);
        qlonglong& next = spaces[Space_Text(query.value(1).toString().toStdString(), *field)];
        next = std::max({next, query.value(2).toLongLong(), query.value(3).toLongLong() + 1});
    }
    query.finish();
    const QStringList statements{
        "ALTER TABLE counters RENAME COLUMN job TO name",
        "ALTER TABLE counters RENAME COLUMN field TO space",
        "ALTER TABLE chips ADD COLUMN image_override INTEGER NOT NULL DEFAULT 0",
        "CREATE UNIQUE INDEX chips_number ON chips (counter_id, serial)",
    };
    for (const QString& statement : statements)
        if (!query.exec(statement))
            return Fail(query);
    query.prepare("UPDATE counters SET next_number = ?");
    query.addBindValue(std::numeric_limits<qlonglong>::max());
    if (!query.exec())
        return Fail(query);
    for (const auto& [space, next] : spaces) {
        query.prepare("INSERT INTO counters (name, space, next_number) VALUES ('', ?, ?)");
        query.addBindValue(space);
        query.addBindValue(next);
        if (!query.exec())
            return Fail(query);
    }
    return true;
}

// Version 3 looks chips up on a log of millions: by serial number whatever the counter, by
// station and time, and counts a period's chips from an index of the start and the status
// alone (in place of the first schema's index of the start); and it records who stood at
// the station, where known.
bool Production_Log::Upgrade_To_3()
{
    QSqlQuery query(Db->Db);
    for (const char* statement : {"ALTER TABLE chips ADD COLUMN \"operator\" TEXT",
                                  "CREATE INDEX chips_serial ON chips (serial)",
                                  "CREATE INDEX chips_station ON chips (station, started)",
                                  "DROP INDEX chips_started",
                                  "CREATE INDEX chips_time ON chips (started, status)"})
        if (!query.exec(statement))
            return Fail(query);
    return true;
}

// Version 4 records what happens at a line beside its chips: a site taken out and put
// back, a yield alarm and its acknowledgement, a lot complete, a stop, each with its time,
// station, site and operator.
bool Production_Log::Upgrade_To_4(const QString& id)
{
    QSqlQuery query(Db->Db);
    for (const QString& statement :
         {"CREATE TABLE line_events (id " + id
              + ", time TEXT NOT NULL, station TEXT NOT NULL, port TEXT NOT NULL, kind TEXT NOT NULL,"
                " text TEXT NOT NULL, \"operator\" TEXT)",
          QString("CREATE INDEX line_events_time ON line_events (time)")})
        if (!query.exec(statement))
            return Fail(query);
    return true;
}

bool Production_Log::Record_Line_Event(const Line_Event& event)
{
    const Server_Watch::Call watched(Db->Watch.get(), Db->Db);
    if (!Begin())
        return false;
    QSqlQuery query(Db->Db);
    query.prepare("INSERT INTO line_events (time, station, port, kind, text, \"operator\") VALUES (?, ?, ?, ?, ?, ?)");
    query.addBindValue(Now());
    query.addBindValue(Station.empty() ? QSysInfo::machineHostName() : QString::fromStdString(Station));
    query.addBindValue(QString::fromStdString(event.Port));
    query.addBindValue(QString::fromStdString(event.Kind));
    query.addBindValue(QString::fromStdString(event.Text));
    query.addBindValue(event.Operator.empty() ? QVariant(QMetaType(QMetaType::QString)) : QString::fromStdString(event.Operator));
    if (!query.exec())
        return Fail(query);
    return Commit();
}

// chip holds the row's id, counter_id and serial, in that order.
bool Production_Log::Spoil(const QSqlQuery& chip, const std::string& when)
{
    if (chip.value(2).isNull())
        return true;
    QSqlQuery spoil(Db->Db);
    // A journal's chip may end as failed after a start took it for unfinished and spoiled it.
    spoil.prepare("INSERT INTO spoiled_numbers (counter_id, number, chip_id, spoiled) VALUES (?, ?, ?, ?)"
                  " ON CONFLICT (counter_id, number) DO NOTHING");
    spoil.addBindValue(chip.value(1).toLongLong());
    spoil.addBindValue(chip.value(2).toLongLong());
    spoil.addBindValue(chip.value(0).toLongLong());
    spoil.addBindValue(QString::fromStdString(when));
    return spoil.exec() || Fail(spoil);
}

// A chip is unfinished when the run that began it has ended without it. That run held a
// lock on the chip's id while the chip ran, which goes when its process does, however it
// ends and whichever station, container or boot it ran in: in PostgreSQL an advisory lock
// that the server drops with the session; in SQLite a lock of the chip-locks file beside
// the log, which the kernel drops with the process and every process sharing the file
// system sees. A process id is no sign of life: another namespace does not see it, and
// after a reboot another process has it.
bool Production_Log::Mark_Unfinished()
{
    if (!Begin())
        return false;
    QSqlQuery running(Db->Db);
    running.prepare("SELECT id, counter_id, serial FROM chips WHERE status = ?");
    running.addBindValue(QString(Running));
    if (!running.exec())
        return Fail(running);
    const std::string when = Now().toStdString();
    std::vector<qint64> taken_locks;
    while (running.next()) {
        const qint64 id = running.value(0).toLongLong();
        if (Db->Postgres) {
            QSqlQuery lock(Db->Db);
            if (!Exec_Lock(lock, "SELECT pg_try_advisory_lock(?)", id) || !lock.next())
                return Fail(lock);
            if (!lock.value(0).toBool())
                continue;
            taken_locks.push_back(id);
        } else {
            flock held;
            if (!Chip_Lock(Db->Chip_Locks, id, F_WRLCK, F_OFD_GETLK, held))
                return Fail(Lock_Fault(Db->Shown));
            if (held.l_type != F_UNLCK)
                continue;
        }
        // The chip may have ended between the look and the lock: then the row is no longer running.
        QSqlQuery mark(Db->Db);
        mark.prepare("UPDATE chips SET status = ? WHERE id = ? AND status = ?");
        mark.addBindValue(QString(Unfinished_Status));
        mark.addBindValue(id);
        mark.addBindValue(QString(Running));
        if (!mark.exec())
            return Fail(mark);
        if (mark.numRowsAffected() != 1)
            continue;
        if (!Spoil(running, when))
            return false;
        ++Unfinished;
    }
    running.finish();
    if (!Commit())
        return false;
    for (qint64 id : taken_locks) {
        QSqlQuery unlock(Db->Db);
        if (!Exec_Lock(unlock, "SELECT pg_advisory_unlock(?)", id))
            return Fail(unlock);
    }
    return true;
}

// A running chip's lock: taken (hold) before the chip's row is committed, so that no start
// sees the row without it, and given up once its end is.
bool Production_Log::Hold_Chip(int64_t chip_id, bool hold)
{
    if (Db->Postgres) {
        QSqlQuery query(Db->Db);
        return Exec_Lock(query, hold ? "SELECT pg_advisory_lock(?)" : "SELECT pg_advisory_unlock(?)", chip_id)
               || Fail(query);
    }
    flock lock;
    return Chip_Lock(Db->Chip_Locks, chip_id, hold ? F_RDLCK : F_UNLCK, F_OFD_SETLK, lock) || Fail(Lock_Fault(Db->Shown));
}

std::optional<Serial_Counter> Production_Log::Open_Counter(const Counter_Key& key, std::optional<uint64_t> start,
                                                           Counter_Start rule, uint64_t step,
                                                           std::vector<std::string>& notes)
{
    if (const std::string problem = Check_Serial_Number(key.Field, start.value_or(1)); !problem.empty()) {
        Refuse_Request(problem);
        return std::nullopt;
    }
    const QString space = Space_Text(key.Part, key.Field);
    const auto fail = [&](const QSqlQuery& query) {
        Fail(query);
        return std::nullopt;
    };
    const Server_Watch::Call watched(Db->Watch.get(), Db->Db);
    if (!Begin())
        return std::nullopt;
    QSqlQuery query(Db->Db);
    query.prepare("INSERT INTO counters (name, space, next_number) VALUES (?, ?, ?) ON CONFLICT (name, space) DO NOTHING");
    query.addBindValue(QString::fromStdString(key.Name));
    query.addBindValue(space);
    query.addBindValue(qlonglong(start.value_or(1)));
    if (!query.exec())
        return fail(query);
    const bool created = query.numRowsAffected() == 1;
    query.prepare("SELECT id, next_number FROM counters WHERE name = ? AND space = ?");
    query.addBindValue(QString::fromStdString(key.Name));
    query.addBindValue(space);
    if (!query.exec() || !query.next())
        return fail(query);
    const Serial_Counter counter{query.value(0).toLongLong(), key, step};
    uint64_t next = uint64_t(query.value(1).toLongLong());
    query.finish();
    std::vector<std::string> said;
    if (start && !created && *start != next) {
        const std::string start_text = std::to_string(*start);
        if (rule == Counter_Start::Seed) {
            said.push_back(Filled(Production_Texts::Serial_Start_Ignored, start_text, Counter_Text(key), next));
        } else {
            // Moved only from where it stands, should another station have taken a number meanwhile.
            if (*start > next) {
                query.prepare("UPDATE counters SET next_number = ? WHERE id = ? AND next_number = ?");
                query.addBindValue(qlonglong(*start));
                query.addBindValue(qlonglong(counter.Id));
                query.addBindValue(qlonglong(next));
                if (!query.exec())
                    return fail(query);
            }
            if (*start < next || query.numRowsAffected() != 1) {
                Refuse_Request(Filled(Production_Texts::Serial_Start_Back, start_text, Counter_Text(key), next));
                return std::nullopt;
            }
            said.push_back(Filled(Production_Texts::Counter_Moved, Counter_Text(key), next, start_text));
            next = *start;
        }
    }
    if (Numbers_Left(key.Field, next) == 0) {
        Roll_Back(Filled(Production_Texts::Counter_Exhausted, Counter_Text(key), Largest_Serial(key.Field)));
        return std::nullopt;
    }
    if (Nearly_Spent(key.Field, next))
        said.push_back(Low_Note(key, next));
    if (!Commit())
        return std::nullopt;
    notes.insert(notes.end(), said.begin(), said.end());
    return counter;
}

bool Production_Log::Counter_Next(const Counter_Key& key, std::optional<uint64_t>& next)
{
    next.reset();
    if (Version < 2) // a log whose counters were kept by job: its spaces begin when it is brought up to date
        return true;
    const bool read = Select("SELECT next_number FROM counters WHERE name = ? AND space = ?",
                             {QString::fromStdString(key.Name), Space_Text(key.Part, key.Field)},
                             [&](const QSqlQuery& row) { next = uint64_t(row.value(0).toLongLong()); });
    if (!read)
        next.reset();
    return read;
}

std::optional<Begun_Chip> Production_Log::Begin_Chip(const Chip_Start& chip, const Serial_Counter* counter)
{
    const Server_Watch::Call watched(Db->Watch.get(), Db->Db);
    if (!Begin())
        return std::nullopt;
    Begun_Chip begun;
    QSqlQuery query(Db->Db);
    if (counter) {
        const Serial_Field& field = counter->Key.Field;
        const qlonglong largest = qlonglong(Largest_Serial(field));
        // The counter's next number must fit its column too: past that SQLite would store an
        // inexact real and PostgreSQL fail the statement.
        const qlonglong last = std::min(largest, std::numeric_limits<qlonglong>::max() - qlonglong(counter->Step));
        query.prepare("UPDATE counters SET next_number = next_number + ? WHERE id = ? AND next_number <= ?"
                      " RETURNING next_number");
        query.addBindValue(qlonglong(counter->Step));
        query.addBindValue(qlonglong(counter->Id));
        query.addBindValue(last);
        if (!query.exec()) {
            Fail(query);
            return std::nullopt;
        }
        if (!query.next()) {
            query.finish();
            Roll_Back(Filled(Production_Texts::Counter_Exhausted, Counter_Text(counter->Key), largest));
            return std::nullopt;
        }
        const uint64_t next = uint64_t(query.value(0).toLongLong());
        begun.Serial = next - counter->Step;
        query.finish();
        // The one chip whose number crosses the mark says so, on whichever station it is.
        if (Nearly_Spent(field, next) && !Nearly_Spent(field, *begun.Serial))
            begun.Note = Low_Note(counter->Key, next);
    }
    query.prepare("INSERT INTO chips (job, started, station, process, run, port, part, image_file, image_crc,"
                  " image_override, counter_id, serial, status, \"operator\")"
                  " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING id");
    query.addBindValue(QString::fromStdString(chip.Job));
    query.addBindValue(Now());
    query.addBindValue(Station.empty() ? QSysInfo::machineHostName() : QString::fromStdString(Station));
    query.addBindValue(qlonglong(getpid()));
    query.addBindValue(Process_Run());
    query.addBindValue(QString::fromStdString(chip.Port));
    query.addBindValue(QString::fromStdString(chip.Part));
    query.addBindValue(QString::fromStdString(chip.Image_File));
    query.addBindValue(qlonglong(chip.Image_Crc));
    query.addBindValue(chip.Image_Override ? 1 : 0);
    query.addBindValue(counter ? QVariant(qlonglong(counter->Id)) : QVariant(QMetaType(QMetaType::LongLong)));
    query.addBindValue(begun.Serial ? QVariant(qlonglong(*begun.Serial)) : QVariant(QMetaType(QMetaType::LongLong)));
    query.addBindValue(QString(Running));
    query.addBindValue(chip.Operator.empty() ? QVariant(QMetaType(QMetaType::QString)) : QString::fromStdString(chip.Operator));
    if (!query.exec() || !query.next()) {
        Fail(query);
        return std::nullopt;
    }
    begun.Id = query.value(0).toLongLong();
    query.finish();
    if (!Hold_Chip(begun.Id, true) || !Commit())
        return std::nullopt;
    Serials[begun.Id] = begun.Serial;
    return begun;
}

bool Production_Log::End_Chip(int64_t chip_id, const Chip_End& end)
{
    const Server_Watch::Call watched(Db->Watch.get(), Db->Db);
    Kept_Note.clear();
    const Kept_Chip chip{chip_id, Serials[chip_id], Process_Run().toStdString(), Now().toStdString(), end};
    Serials.erase(chip_id);
    bool found = false;
    if (!Write_End(chip, false, found)) {
        std::string why;
        const std::string file = Keep_Chip(Db->Shown, chip, why);
        Kept_Note = file.empty() ? Filled(Production_Texts::Journal_Unwritable, Chip_Id_Text(chip), Chip_End_Text(chip), why)
                                 : Filled(Production_Texts::Journal_Kept, Chip_Id_Text(chip), Chip_End_Text(chip), file);
        return false;
    }
    if (!found)
        return Fail(Filled(Production_Texts::Chip_Not_In_Log, chip_id));
    return Hold_Chip(chip_id, false);
}

// The end goes over a row still running, or one a start took for unfinished (its process
// gone before the end could be written): a chip that passed then takes its number back
// from the spoiled ones. A row that has its end already keeps it. found: the chip's row
// exists, its number begun by the chip's run (in a log begun since at the same place, that
// number is another chip's).
bool Production_Log::Write_End(const Kept_Chip& chip, bool durable, bool& found)
{
    if (!Begin(durable))
        return false;
    const Chip_End& end = chip.End;
    QSqlQuery query(Db->Db);
    query.prepare("UPDATE chips SET ended = ?, status = ?, failing_operation = ?, failure_detail = ?, exit_code = ?"
                  " WHERE id = ? AND run = ? AND status IN (?, ?) RETURNING id, counter_id, serial");
    query.addBindValue(QString::fromStdString(chip.Ended));
    query.addBindValue(QString(end.Passed ? Passed : Failed));
    query.addBindValue(QString::fromStdString(end.Failing_Operation));
    query.addBindValue(QString::fromStdString(end.Failure_Detail));
    query.addBindValue(end.Exit_Code);
    query.addBindValue(qlonglong(chip.Chip_Id));
    query.addBindValue(QString::fromStdString(chip.Run));
    query.addBindValue(QString(Running));
    query.addBindValue(QString(Unfinished_Status));
    if (!query.exec())
        return Fail(query);
    if (!query.next()) {
        query.prepare("SELECT count(*) FROM chips WHERE id = ? AND run = ?");
        query.addBindValue(qlonglong(chip.Chip_Id));
        query.addBindValue(QString::fromStdString(chip.Run));
        if (!query.exec() || !query.next())
            return Fail(query);
        found = query.value(0).toInt() > 0;
        query.finish();
        return Commit();
    }
    found = true;
    if (!end.Passed && !Spoil(query, chip.Ended))
        return false;
    query.finish();
    if (end.Passed) {
        query.prepare("DELETE FROM spoiled_numbers WHERE chip_id = ?");
        query.addBindValue(qlonglong(chip.Chip_Id));
        if (!query.exec())
            return Fail(query);
    }
    int position = 0;
    for (const Operation_Result& operation : end.Operations) {
        query.prepare("INSERT INTO chip_operations (chip_id, position, operation, result) VALUES (?, ?, ?, ?)");
        query.addBindValue(qlonglong(chip.Chip_Id));
        query.addBindValue(++position);
        query.addBindValue(QString::fromStdString(operation.Operation));
        query.addBindValue(QString::fromStdString(operation.Result));
        if (!query.exec())
            return Fail(query);
    }
    return Commit();
}

// Each kept chip durably in the log before its file goes: a start cut short writes it again
// next time, over nothing, as its row has its end by then.
bool Production_Log::Write_Journal()
{
    for (const Journal_Entry& entry : Journal_Of(Db->Shown)) {
        const std::string file = entry.File.toStdString();
        if (!entry.Chip) {
            Journal_Said.push_back(Filled(Production_Texts::Journal_Unreadable, file));
            continue;
        }
        const Kept_Chip& chip = *entry.Chip;
        bool found = false;
        if (!Write_End(chip, true, found))
            return false;
        if (!found) {
            Journal_Said.push_back(Filled(Production_Texts::Log_Fault, Db->Shown,
                                          Filled(Production_Texts::Journal_Not_In_Log, Chip_Id_Text(chip), file)));
            continue;
        }
        QFile::remove(entry.File);
        Journal_Said.push_back(Filled(Production_Texts::Log_Fault, Db->Shown,
                                      Filled(Production_Texts::Journal_Written, Chip_Id_Text(chip),
                                             Chip_End_Text(chip), file, chip.Ended)));
    }
    return true;
}

// The chips are counted a day at a time, each day a range of the index on the start in the
// station's time (or UTC), from one day that has chips to the next: a database sorts a
// day's chips to group them far faster than a year's at once. By hour, a day's chips are
// counted by the quarter hour they began in (UTC) and each quarter hour is given its hour
// in the station's time: every zone's offset is whole quarter hours, so a quarter hour
// lies in one local hour.
std::optional<std::vector<Report_Line>> Production_Log::Report(const Report_Filter& filter)
{
    const Qt::TimeSpec zone = filter.Utc ? Qt::UTC : Qt::LocalTime;
    const auto start_of = [&](const QDate& day) { return day.startOfDay(zone); };
    const auto date_of = [](const std::string& day) { return QDate::fromString(QString::fromStdString(day), Qt::ISODate); };
    const Report_By by = filter.By;
    // What a line is keyed by, after the status, the failing operation and the count.
    QStringList keys;
    if (by == Report_By::Part_Image_Day)
        keys << "part" << "image_file" << "image_crc";
    else if (by == Report_By::Station || by == Report_By::Site)
        keys << "station";
    if (by == Report_By::Site)
        keys << "port";
    if (by == Report_By::Operator)
        keys << (Version < 3 ? "''" : "COALESCE(\"operator\", '')"); // a log from before operators were recorded
    if (by == Report_By::Hour)
        keys << "substr(started, 1, 13)" << "CAST(substr(started, 15, 2) AS INTEGER) / 15";
    QString group = "1, 2";
    for (int k = 0; k < keys.size(); ++k)
        group += ", " + QString::number(k + 4);
    const QString statement = "SELECT status, failing_operation, count(*)" + QString(keys.isEmpty() ? "" : ", ") + keys.join(", ")
                              + " FROM chips" + By_Start()
                              + " WHERE status <> ? AND started >= ? AND started < ? AND (? = '' OR job = ?)"
                                " GROUP BY " + group;
    const QString job = QString::fromStdString(filter.Job);
    std::map<std::vector<std::string>, Report_Line> lines; // in the order of their keys
    QDateTime from = filter.Since.empty() ? QDateTime() : start_of(date_of(filter.Since));
    const QDateTime until = filter.Until.empty() ? QDateTime() : start_of(date_of(filter.Until).addDays(1));
    const QString last = until.isValid() ? Time_Text(until) : QString("9999");
    for (;;) {
        QString first;
        if (!Select("SELECT min(started) FROM chips WHERE started >= ? AND started < ?",
                    {from.isValid() ? Time_Text(from) : QString(""), last},
                    [&](const QSqlQuery& row) { first = row.value(0).toString(); }))
            return std::nullopt;
        if (first.isEmpty())
            break;
        const QDateTime begun = QDateTime::fromString(first, Qt::ISODateWithMs);
        if (!begun.isValid()) { // written by hand: the days would not go on from it
            Fail(Filled(Production_Texts::Log_Bad_Time, first));
            return std::nullopt;
        }
        const QDate day = begun.toTimeSpec(zone).date();
        from = start_of(day.addDays(1));
        const bool read = Select(
            statement,
            {QString(Running), Time_Text(start_of(day)), std::min(Time_Text(from), last), job, job},
            [&](const QSqlQuery& row) {
                Report_Line key;
                key.Day = day.toString(Qt::ISODate).toStdString();
                int column = 3;
                const auto next = [&] { return row.value(column++).toString().toStdString(); };
                if (by == Report_By::Part_Image_Day) {
                    key.Part = next();
                    key.Image = next();
                    key.Image_Crc = uint32_t(row.value(column++).toLongLong());
                }
                if (by == Report_By::Station || by == Report_By::Site)
                    key.Station = next();
                if (by == Report_By::Site)
                    key.Port = next();
                if (by == Report_By::Operator)
                    key.Operator = next();
                if (by == Report_By::Hour) {
                    QDateTime hour = QDateTime::fromString(row.value(column).toString(), "yyyy-MM-ddTHH");
                    hour.setTimeSpec(Qt::UTC);
                    key.Hour = hour.addSecs(row.value(column + 1).toLongLong() * 15 * 60).toTimeSpec(zone).time()
                                   .toString("HH:00").toStdString();
                }
                if (by != Report_By::Part_Image_Day && by != Report_By::Hour && by != Report_By::Day)
                    key.Day.clear();
                const std::vector<std::string> order =
                    by == Report_By::Part_Image_Day
                        ? std::vector<std::string>{key.Day, key.Part, key.Image, Crc_Digits(key.Image_Crc)}
                        : std::vector<std::string>{key.Day, key.Hour, key.Station, key.Port, key.Operator};
                Report_Line& line = lines.try_emplace(order, key).first->second;
                const QString status = row.value(0).toString();
                const int count = row.value(2).toInt();
                line.Chips += count;
                if (status == Passed)
                    line.Passed += count;
                else
                    line.Failed_By_Operation[status == Unfinished_Status ? Production_Texts::Report_Unfinished
                                                                         : row.value(1).toString().toStdString()] += count;
            });
        if (!read)
            return std::nullopt;
    }
    std::vector<Report_Line> report;
    for (auto& [key, line] : lines)
        report.push_back(std::move(line));
    return report;
}

} // namespace kvd
