#include "production_log.h"

#include "chip_journal.h"
#include "production_text_fill.h"
#include "production_texts.h"
#include "server_settings.h"
#include "server_watch.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QFile>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSysInfo>
#include <QThread>
#include <QUrl>
#include <QUrlQuery>
#include <QUuid>
#include <QVariant>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <limits>

#include <unistd.h>

namespace kvd {

namespace {

// The schema this program writes and reads; a log with a higher one is left alone.
constexpr int Schema_Version = 1;
// Serialises the first use of a PostgreSQL database by several stations at once.
constexpr qint64 Schema_Lock_Key = 0x6b7664373338; // "kvd738"

const char* const Running = "running";
const char* const Passed = "passed";
const char* const Failed = "failed";
const char* const Unfinished_Status = "unfinished";

QString Now() { return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs); }

// The reason in the driver's first line, without the advice libpq adds after it.
std::string Reason(const QSqlError& error)
{
    QString text = error.databaseText().trimmed();
    if (text.isEmpty())
        text = error.driverText().trimmed();
    return text.section('\n', 0, 0).trimmed().toStdString();
}

// This process among every one that ever ran on the station: its id comes round again
// after it ends, this does not.
const QString& Process_Run()
{
    static const QString run = QUuid::createUuid().toString(QUuid::WithoutBraces);
    return run;
}

// Whether the process that began a chip on this station still runs: this one (the log of
// another of its boards), or another whose id the system still knows. A row with this
// process's id but not its run is a dead process's whose id came round again.
bool Process_Alive(qint64 pid, const QString& run)
{
    if (run == Process_Run())
        return true;
    if (pid <= 0 || pid == qint64(getpid()))
        return false;
    return kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

// A PostgreSQL advisory lock call on key.
bool Exec_Lock(QSqlQuery& query, const char* statement, qint64 key)
{
    query.prepare(statement);
    query.addBindValue(key);
    return query.exec();
}

} // namespace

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

struct Production_Log::Connection {
    QString Name;
    bool Postgres = false;
    std::string Shown; // the location as errors name it
    QSqlDatabase Db;
    bool Durable = true; // SQLite: the synchronous mode set
    std::unique_ptr<Server_Watch> Watch; // PostgreSQL

    ~Connection()
    {
        Db.close();
        Db = QSqlDatabase();
        QSqlDatabase::removeDatabase(Name);
    }
};

Production_Log::Production_Log(std::unique_ptr<Connection> connection) : Db(std::move(connection)) {}

Production_Log::~Production_Log() = default;

namespace {

// How long a station waits for another's lock on an SQLite log.
constexpr int Busy_Wait_Ms = 30000;

// SQLite answers a change of journal mode that meets another connection's lock with
// "busy" at once, without the busy timeout's wait: stations opening a fresh log together
// would fail. Such a statement is tried again for as long as the busy timeout allows.
bool Exec_Waiting(QSqlQuery& query, const QString& statement)
{
    QDeadlineTimer deadline(Busy_Wait_Ms);
    while (!query.exec(statement)) {
        if (query.lastError().nativeErrorCode() != "5" || deadline.hasExpired()) // SQLITE_BUSY
            return false;
        QThread::msleep(10);
    }
    return true;
}

} // namespace

std::unique_ptr<Production_Log> Production_Log::Open(const std::string& location, std::string& error, Access access)
{
    const bool existing = access == Access::Existing;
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
    } else {
        connection->Db = QSqlDatabase::addDatabase(driver, connection->Name);
        connection->Db.setDatabaseName(text);
        // Eight processes writing at once wait their turn rather than fail.
        connection->Db.setConnectOptions(QString("QSQLITE_BUSY_TIMEOUT=%1").arg(Busy_Wait_Ms));
    }
    if (!connection->Db.open()) {
        error = Filled(Production_Texts::Log_Fault, location, Reason(connection->Db.lastError()));
        return nullptr;
    }
    std::unique_ptr<Production_Log> log(new Production_Log(std::move(connection)));
    const Server_Watch::Call watched(log->Db->Watch.get(), log->Db->Db);
    // Looked for before anything is set: a file that holds no log is left as it was.
    if (existing && !log->Check_Schema()) {
        error = log->Error();
        return nullptr;
    }
    // PostgreSQL: the server's notices ("already exists, skipping") are not for the operator.
    // SQLite: WAL lets the report read while stations write; FULL makes each chip's commit
    // reach the disk, so that a power cut cannot hand a number out twice.
    const QStringList setup = log->Db->Postgres ? QStringList{"SET client_min_messages TO ERROR"}
                                                : QStringList{"PRAGMA journal_mode=WAL", "PRAGMA synchronous=FULL"};
    log->Db->Durable = true;
    QSqlQuery query(log->Db->Db);
    for (const QString& statement : setup)
        if (!Exec_Waiting(query, statement)) {
            log->Fail(query);
            error = log->Error();
            return nullptr;
        }
    // The journal's chips first, so that their rows are not taken for a dead process's.
    if (!log->Create_Schema() || (!existing && !log->Write_Journal()) || !log->Mark_Unfinished()) {
        error = log->Error();
        return nullptr;
    }
    return log;
}

bool Production_Log::Refuse(const std::string& text)
{
    Last_Error = text;
    if (Db->Db.isOpen())
        QSqlQuery(Db->Db).exec("ROLLBACK");
    return false;
}

bool Production_Log::Fail(const std::string& reason) { return Refuse(Filled(Production_Texts::Log_Fault, Db->Shown, reason)); }

// A call the watch cut fails for the watch's reason, not for what libpq made of the cut.
bool Production_Log::Fail(const QSqlQuery& query)
{
    const std::string cut = Db->Watch ? Db->Watch->Cut() : std::string();
    return Fail(cut.empty() ? Reason(query.lastError()) : cut);
}

void Production_Log::Stop_With(const std::atomic<bool>& stop)
{
    if (Db->Watch)
        Db->Watch->Stop_With(stop);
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
        return Refuse(Last_Error);
    QSqlQuery query(Db->Db);
    if (Db->Postgres)
        return query.exec("BEGIN") || Fail(query);
    if (durable != Db->Durable) {
        if (!query.exec(durable ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=NORMAL"))
            return Fail(query);
        Db->Durable = durable;
    }
    return query.exec("BEGIN IMMEDIATE") || Fail(query);
}

bool Production_Log::Commit()
{
    QSqlQuery query(Db->Db);
    return query.exec("COMMIT") || Fail(query);
}

bool Production_Log::Check_Schema()
{
    QSqlQuery query(Db->Db);
    if (!query.exec("SELECT max(version) FROM schema_version") || !query.next())
        return Refuse(Filled(Production_Texts::Log_Not_A_Log, Db->Shown));
    if (const int found = query.value(0).toInt(); found > Schema_Version)
        return Refuse(Filled(Production_Texts::Log_Newer_Schema, Db->Shown, found, Schema_Version));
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
    const QVariant found = query.value(0);
    query.finish();
    if (!found.isNull()) {
        if (found.toInt() > Schema_Version)
            return Refuse(Filled(Production_Texts::Log_Newer_Schema, Db->Shown, found.toInt(), Schema_Version));
        return Commit();
    }
    const QString id = Db->Postgres ? "BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY" : "INTEGER PRIMARY KEY";
    const QStringList tables{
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
    for (const QString& statement : tables)
        if (!query.exec(statement))
            return Fail(query);
    query.prepare("INSERT INTO schema_version (version) VALUES (?)");
    query.addBindValue(Schema_Version);
    return (query.exec() || Fail(query)) && Commit();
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

// A chip is unfinished when the process that began it is gone. In PostgreSQL that process
// held a lock on the row's id while it ran, which the server dropped with its session, on
// any station; in SQLite the row's process id is looked up on this station.
bool Production_Log::Mark_Unfinished()
{
    if (!Begin())
        return false;
    QSqlQuery running(Db->Db);
    running.prepare("SELECT id, counter_id, serial, process, run, station FROM chips WHERE status = ?");
    running.addBindValue(QString(Running));
    if (!running.exec())
        return Fail(running);
    const QString station = QSysInfo::machineHostName();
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
        } else if (running.value(5).toString() != station
                   || Process_Alive(running.value(3).toLongLong(), running.value(4).toString())) {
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

std::optional<Serial_Counter> Production_Log::Open_Counter(const std::string& job, const Serial_Field& field,
                                                           std::optional<uint64_t> start, uint64_t step,
                                                           std::string& note)
{
    note.clear();
    const uint64_t first = start.value_or(1);
    const std::string problem = Check_Serial_Number(field, first);
    if (!problem.empty()) {
        Last_Error = problem;
        return std::nullopt;
    }
    const QString field_text = QString::fromStdString(Serial_Field_Text(field));
    const Server_Watch::Call watched(Db->Watch.get(), Db->Db);
    if (!Begin())
        return std::nullopt;
    QSqlQuery query(Db->Db);
    query.prepare("INSERT INTO counters (job, field, next_number) VALUES (?, ?, ?) ON CONFLICT (job, field) DO NOTHING");
    query.addBindValue(QString::fromStdString(job));
    query.addBindValue(field_text);
    query.addBindValue(qlonglong(first));
    if (!query.exec()) {
        Fail(query);
        return std::nullopt;
    }
    const bool created = query.numRowsAffected() == 1;
    query.prepare("SELECT id, next_number FROM counters WHERE job = ? AND field = ?");
    query.addBindValue(QString::fromStdString(job));
    query.addBindValue(field_text);
    if (!query.exec() || !query.next()) {
        Fail(query);
        return std::nullopt;
    }
    Serial_Counter counter{query.value(0).toLongLong(), job, field, step};
    const qlonglong next = query.value(1).toLongLong();
    query.finish();
    if (!Commit())
        return std::nullopt;
    if (start && !created)
        note = Filled(Production_Texts::Serial_Start_Ignored, QString::number(*start), job, field_text, next);
    return counter;
}

std::optional<Begun_Chip> Production_Log::Begin_Chip(const Chip_Start& chip, const Serial_Counter* counter)
{
    const Server_Watch::Call watched(Db->Watch.get(), Db->Db);
    if (!Begin())
        return std::nullopt;
    Begun_Chip begun;
    QSqlQuery query(Db->Db);
    if (counter) {
        const qlonglong largest = qlonglong(Largest_Serial(counter->Field));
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
            Refuse(Filled(Production_Texts::Counter_Exhausted, counter->Job, Serial_Field_Text(counter->Field), largest));
            return std::nullopt;
        }
        begun.Serial = uint64_t(query.value(0).toLongLong()) - counter->Step;
        query.finish();
    }
    query.prepare("INSERT INTO chips (job, started, station, process, run, port, part, image_file, image_crc,"
                  " counter_id, serial, status) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING id");
    query.addBindValue(QString::fromStdString(chip.Job));
    query.addBindValue(Now());
    query.addBindValue(QSysInfo::machineHostName());
    query.addBindValue(qlonglong(getpid()));
    query.addBindValue(Process_Run());
    query.addBindValue(QString::fromStdString(chip.Port));
    query.addBindValue(QString::fromStdString(chip.Part));
    query.addBindValue(QString::fromStdString(chip.Image_File));
    query.addBindValue(qlonglong(chip.Image_Crc));
    query.addBindValue(counter ? QVariant(qlonglong(counter->Id)) : QVariant(QMetaType(QMetaType::LongLong)));
    query.addBindValue(begun.Serial ? QVariant(qlonglong(*begun.Serial)) : QVariant(QMetaType(QMetaType::LongLong)));
    query.addBindValue(QString(Running));
    if (!query.exec() || !query.next()) {
        Fail(query);
        return std::nullopt;
    }
    begun.Id = query.value(0).toLongLong();
    query.finish();
    // Held until the chip ends: the server drops it with the session of a process that dies.
    if (Db->Postgres && !Exec_Lock(query, "SELECT pg_advisory_lock(?)", begun.Id)) {
        Fail(query);
        return std::nullopt;
    }
    if (!Commit())
        return std::nullopt;
    Serials[begun.Id] = begun.Serial;
    return begun;
}

bool Production_Log::End_Chip(int64_t chip_id, const Chip_End& end)
{
    const Server_Watch::Call watched(Db->Watch.get(), Db->Db);
    Kept_Note.clear();
    const Kept_Chip chip{chip_id, Serials[chip_id], Now().toStdString(), end};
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
    QSqlQuery unlock(Db->Db);
    return !Db->Postgres || Exec_Lock(unlock, "SELECT pg_advisory_unlock(?)", chip_id) || Fail(unlock);
}

// The end goes over a row still running, or one a start took for unfinished (its process
// gone before the end could be written): a chip that passed then takes its number back
// from the spoiled ones. A row that has its end already keeps it. found: the row exists.
bool Production_Log::Write_End(const Kept_Chip& chip, bool durable, bool& found)
{
    if (!Begin(durable))
        return false;
    const Chip_End& end = chip.End;
    QSqlQuery query(Db->Db);
    query.prepare("UPDATE chips SET ended = ?, status = ?, failing_operation = ?, failure_detail = ?, exit_code = ?"
                  " WHERE id = ? AND status IN (?, ?) RETURNING id, counter_id, serial");
    query.addBindValue(QString::fromStdString(chip.Ended));
    query.addBindValue(QString(end.Passed ? Passed : Failed));
    query.addBindValue(QString::fromStdString(end.Failing_Operation));
    query.addBindValue(QString::fromStdString(end.Failure_Detail));
    query.addBindValue(end.Exit_Code);
    query.addBindValue(qlonglong(chip.Chip_Id));
    query.addBindValue(QString(Running));
    query.addBindValue(QString(Unfinished_Status));
    if (!query.exec())
        return Fail(query);
    if (!query.next()) {
        query.prepare("SELECT count(*) FROM chips WHERE id = ?");
        query.addBindValue(qlonglong(chip.Chip_Id));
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

std::optional<std::vector<Report_Line>> Production_Log::Report(const Report_Filter& filter)
{
    const Server_Watch::Call watched(Db->Watch.get(), Db->Db);
    QSqlQuery query(Db->Db);
    query.prepare("SELECT part, image_file, image_crc, substr(started, 1, 10) AS day, status, failing_operation,"
                  " count(*) FROM chips WHERE status <> ? AND started >= ? AND (? = '' OR job = ?)"
                  " GROUP BY part, image_file, image_crc, day, status, failing_operation"
                  " ORDER BY day, part, image_file, image_crc");
    query.addBindValue(QString(Running));
    query.addBindValue(QString::fromStdString(filter.Since));
    query.addBindValue(QString::fromStdString(filter.Job));
    query.addBindValue(QString::fromStdString(filter.Job));
    if (!query.exec()) {
        Fail(query);
        return std::nullopt;
    }
    std::vector<Report_Line> lines;
    while (query.next()) {
        Report_Line key{query.value(0).toString().toStdString(), query.value(1).toString().toStdString(),
                        query.value(3).toString().toStdString(), uint32_t(query.value(2).toLongLong()), 0, 0, {}};
        if (lines.empty() || lines.back().Part != key.Part || lines.back().Image != key.Image
            || lines.back().Image_Crc != key.Image_Crc || lines.back().Day != key.Day)
            lines.push_back(key);
        Report_Line& line = lines.back();
        const QString status = query.value(4).toString();
        const int count = query.value(6).toInt();
        line.Chips += count;
        if (status == Passed)
            line.Passed += count;
        else
            line.Failed_By_Operation[status == Unfinished_Status ? Unfinished_Status
                                                                 : query.value(5).toString().toStdString()] += count;
    }
    return lines;
}

} // namespace kvd
