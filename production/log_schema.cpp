// The log's tables: made on a new log, checked on every log, and an older log's brought up
// to this program's in one transaction.
#include "log_internals.h"

#include "production_text_fill.h"
#include "production_texts.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

#include <map>
#include <utility>

namespace kvd {

namespace {

// The schema this program writes and reads; a log with a lower one is brought up to it,
// one with a higher one is left alone.
constexpr int Schema_Version = 7;
// Serialises the first use of a PostgreSQL database by several stations at once.
constexpr qint64 Schema_Lock_Key = 0x6b7664373338; // "kvd738"

// Whether the log has its schema_version table, asked of the catalogue: a database without
// it answers without an error, and a station's role that may make no table is not refused.
const char* Has_Version_Table(bool postgres)
{
    return postgres ? "SELECT to_regclass('schema_version') IS NOT NULL"
                    : "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'schema_version'";
}

// The space a counter of the second schema to the sixth was kept under: the part and the
// field's place ("AT89S52 0x1FF0:4").
QString Space_Text(const std::string& part, const Serial_Field& field)
{
    return QString::fromStdString(part + ' ' + Serial_Place_Text(field));
}

// Counters by name and space, with the number each goes on at.
using Counters = std::map<std::pair<QString, QString>, qlonglong>;

// Every counter there is hands out no more, and those given take their place: an upgrade
// that changes what a counter is keyed by.
bool Replace_Counters(QSqlQuery& query, const Counters& counters)
{
    query.prepare("UPDATE counters SET next_number = ?");
    query.addBindValue(Spent_Counter);
    if (!query.exec())
        return false;
    for (const auto& [key, next] : counters) {
        query.prepare("INSERT INTO counters (name, space, next_number) VALUES (?, ?, ?)");
        query.addBindValue(key.first);
        query.addBindValue(key.second);
        query.addBindValue(next);
        if (!query.exec())
            return false;
    }
    return true;
}

} // namespace

bool Production_Log::Check_Schema()
{
    QSqlQuery query(Db->Db);
    if (!query.exec(Has_Version_Table(Db->Postgres)) || !query.next()) {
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
    // PostgreSQL refuses a role that may make no table even a CREATE … IF NOT EXISTS of one that is there.
    if (!query.exec(Has_Version_Table(Db->Postgres)) || !query.next())
        return Fail(query);
    if (!query.value(0).toBool() && !query.exec("CREATE TABLE schema_version (version INTEGER NOT NULL)"))
        return Fail(query);
    if (!query.exec("SELECT max(version) FROM schema_version") || !query.next())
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
    if (found < 5 && !Upgrade_To_5(id))
        return false;
    if (found < 6 && !Upgrade_To_6(id))
        return false;
    if (found < 7 && !Upgrade_To_7())
        return false;
    query.prepare("INSERT INTO schema_version (version) VALUES (?)");
    query.addBindValue(Schema_Version);
    if (!query.exec())
        return Fail(query);
    Trail_Row made = Trail_Row_Of(
        found == 0 ? Trail_Act{"log_made", Filled(Production_Texts::Trail_Log_Made, Schema_Version), "", "", "", "",
                               std::to_string(Schema_Version)}
                   : Trail_Act{"schema_upgraded", Filled(Production_Texts::Trail_Schema_Upgraded, found, Schema_Version),
                               "", "", "", std::to_string(found), std::to_string(Schema_Version)});
    if (!Append_Trail(made))
        return false;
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
    Counters spaces; // each space's first number, under the name ""
    if (!query.exec("SELECT counters.field, chips.part, max(counters.next_number), max(chips.serial) FROM counters"
                    " JOIN chips ON chips.counter_id = counters.id GROUP BY counters.field, chips.part"))
        return Fail(query);
    while (query.next()) {
        std::string why;
        const std::optional<Serial_Field> field = Parse_Serial_Field(query.value(0).toString().toStdString(), why);
        if (!field)
            return Fail(why);
        qlonglong& next = spaces[{"", Space_Text(query.value(1).toString().toStdString(), *field)}];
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
    return Replace_Counters(query, spaces) || Fail(query);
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

// Version 5 keeps a customer's lists, each record free, given to a chip, spent or
// withdrawn, and what each chip took for each of its fields, with the signature it read.
// A chip's row names a record at most once: the unique index on the record given is what
// keeps two stations from taking one. A secret list's values sit in a table of their own,
// on PostgreSQL in a schema of its own, which a role granted the public schema's tables
// does not reach.
bool Production_Log::Upgrade_To_5(const QString& id)
{
    QSqlQuery query(Db->Db);
    QStringList statements{
        "CREATE TABLE lists (id " + id
            + ", name TEXT NOT NULL UNIQUE, rule TEXT NOT NULL, secret INTEGER NOT NULL, created TEXT NOT NULL)",
        // What a file's values are like, so that a run checks a field against them without
        // reading every record: the bytes of those that are hex bytes, the largest of those
        // that are whole numbers (NULL where one value is not).
        "CREATE TABLE list_files (id " + id
            + ", list_id BIGINT NOT NULL REFERENCES lists (id), file_name TEXT NOT NULL, sha256 TEXT NOT NULL,"
              " column_name TEXT NOT NULL, records BIGINT NOT NULL, imported TEXT NOT NULL, station TEXT NOT NULL,"
              " raw_bytes_least INTEGER, raw_bytes_most INTEGER, number_most BIGINT, UNIQUE (list_id, sha256))",
        "CREATE TABLE list_records (id " + id
            + ", list_id BIGINT NOT NULL REFERENCES lists (id), file_id BIGINT NOT NULL REFERENCES list_files (id),"
              " line BIGINT NOT NULL, value TEXT, sha256_8 TEXT, state TEXT NOT NULL, chip_id BIGINT REFERENCES chips (id),"
              " reason TEXT, changed TEXT, UNIQUE (file_id, line))",
        "CREATE UNIQUE INDEX list_records_value ON list_records (list_id, value)",
        // The free records alone, in the order they are handed out: a take reads one entry.
        "CREATE INDEX list_records_free ON list_records (list_id, id) WHERE state = 'free'",
        "CREATE TABLE chip_fields (chip_id BIGINT NOT NULL REFERENCES chips (id), position INTEGER NOT NULL,"
        " name TEXT NOT NULL, field TEXT NOT NULL, value TEXT, record_id BIGINT REFERENCES list_records (id),"
        " list_file TEXT, line BIGINT, sha256_8 TEXT, returned INTEGER NOT NULL DEFAULT 0, PRIMARY KEY (chip_id, position))",
        "CREATE UNIQUE INDEX chip_fields_record ON chip_fields (record_id)",
        "ALTER TABLE chips ADD COLUMN signature TEXT",
    };
    if (Db->Postgres)
        statements << "CREATE SCHEMA secret";
    statements << "CREATE TABLE " + Secret_Values()
                      + " (file_id BIGINT NOT NULL REFERENCES list_files (id), line BIGINT NOT NULL,"
                        " list_id BIGINT NOT NULL REFERENCES lists (id), value TEXT NOT NULL, PRIMARY KEY (file_id, line),"
                        " UNIQUE (list_id, value))";
    for (const QString& statement : statements)
        if (!query.exec(statement))
            return Fail(query);
    return true;
}

QString Production_Log::Secret_Values() const { return Db->Postgres ? "secret.list_values" : "secret_list_values"; }

// Version 6 keeps the line's trail: every act that changes what the line does or what it has
// done, each row chained to the one before by its hash (log_trail.cpp). The line events
// recorded so far become its first rows, in their order, with their own times.
bool Production_Log::Upgrade_To_6(const QString& id)
{
    QSqlQuery query(Db->Db);
    if (!query.exec("CREATE TABLE trail (id " + id
                    + ", position BIGINT NOT NULL, time TEXT NOT NULL, station TEXT NOT NULL,"
                      " user_name TEXT NOT NULL, \"operator\" TEXT NOT NULL, supervisor TEXT NOT NULL, port TEXT NOT NULL,"
                      " kind TEXT NOT NULL, text TEXT NOT NULL, value_before TEXT NOT NULL, value_after TEXT NOT NULL,"
                      " reason TEXT NOT NULL, chip_id BIGINT, previous_hash TEXT NOT NULL, hash TEXT NOT NULL)")
        || !query.exec("CREATE INDEX trail_position ON trail (position)")
        || !query.exec("CREATE INDEX trail_time ON trail (time)")
        || !query.exec("SELECT time, station, port, kind, text, COALESCE(\"operator\", '') FROM line_events ORDER BY id"))
        return Fail(query);
    std::vector<Trail_Row> events;
    while (query.next()) {
        Trail_Row row;
        row.Time = query.value(0).toString().toStdString();
        row.Station = query.value(1).toString().toStdString();
        row.Act = {query.value(3).toString().toStdString(), query.value(4).toString().toStdString(),
                   query.value(2).toString().toStdString(), query.value(5).toString().toStdString()};
        events.push_back(std::move(row));
    }
    query.finish();
    for (Trail_Row& row : events)
        if (!Append_Trail(row))
            return false;
    return true;
}

// Version 7 makes a log one number space: a counter is a name alone ("" for the log's own),
// no longer a name at a part and field place, where a job whose part changed began a new
// counter at its start and handed out the log's numbers again. The counters of each name
// are joined into one that goes on at the highest of their next numbers; the old ones hand
// out no more (a program of the sixth schema still running stops at its next chip with a
// spent counter) and their chips keep pointing at them, where each number is stored once.
// And a chip that failed says why (its cause).
bool Production_Log::Upgrade_To_7()
{
    QSqlQuery query(Db->Db);
    query.prepare("SELECT name, max(next_number) FROM counters WHERE next_number < ? GROUP BY name");
    query.addBindValue(Spent_Counter);
    if (!query.exec())
        return Fail(query);
    Counters joined;
    while (query.next())
        joined[{query.value(0).toString(), ""}] = query.value(1).toLongLong();
    query.finish();
    if (!Replace_Counters(query, joined))
        return Fail(query);
    // Each chip that failed says why: itself, or the operator's stop, its board, the log,
    // which are no failures of the chip's and count nothing against the yield. The chips
    // before have theirs from their exit codes.
    const QString old_causes = Cause_Column();
    return (query.exec("ALTER TABLE chips ADD COLUMN cause TEXT") && query.exec("UPDATE chips SET cause = " + old_causes))
           || Fail(query);
}

} // namespace kvd
