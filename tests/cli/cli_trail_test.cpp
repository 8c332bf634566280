// The log's trail on both back ends: kvd738 recording a run in it, report --verify-trail
// naming a row edited, deleted or put in between behind its back, and a PostgreSQL station
// role that may add rows to the trail but neither change nor delete them.
#include "cli_process.h"
#include "log_rows.h"
#include "production_log.h"
#include "server_log.h"
#include "sim_process.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace kvd {
namespace {

// A log on either back end, with a connection of the test's own beside the program's.
struct Trail_Log {
    // With server true the log is a PostgreSQL database made by test::Server_Log from the name
    // "trail", and Location is the address the program is given; with false it is an SQLite file
    // inside this log's own temporary folder.
    explicit Trail_Log(bool server)
    {
        if (server) {
            Server = std::make_unique<test::Server_Log>("trail");
            Location = Server->Location;
        } else {
            Location = Dir.filePath("line.db");
        }
    }
    // A server log already has a reader of its own; for a file a Log_Rows is opened on the first
    // call and kept, so every later call shares that one connection.
    const test::Log_Rows& Rows()
    {
        if (Server)
            return *Server->Rows;
        if (!File_Rows)
            File_Rows = std::make_unique<test::Log_Rows>(Location);
        return *File_Rows;
    }
    // Runs on the test's own connection, beside the program's, and a failure counts against the
    // test as well as being returned, so a tamper that did not take is seen rather than passing
    // for a trail that still holds.
    bool Exec(const QString& statement)
    {
        QSqlQuery query(QSqlDatabase::database(Rows().Connection_Name()));
        const bool done = query.exec(statement);
        EXPECT_TRUE(done) << statement.toStdString() << ": " << query.lastError().text().toStdString();
        return done;
    }
    // Gives the first column of each result row as text, in the query's order; with no rows the
    // list is empty, and value(0) on it then gives an empty string.
    QStringList Column(const QString& statement)
    {
        QSqlQuery query(QSqlDatabase::database(Rows().Connection_Name()));
        EXPECT_TRUE(query.exec(statement)) << query.lastError().text().toStdString();
        QStringList values;
        while (query.next())
            values << query.value(0).toString();
        return values;
    }
    // The check reads the same Location the program wrote to, so it sees the rows exactly as
    // either back end holds them.
    test::Cli_Run Verify() { return test::Run_Cli({"report", "--log", Location, "--verify-trail"}); }

    // Holds the SQLite file; a server log leaves it empty.
    QTemporaryDir Dir;
    std::unique_ptr<test::Server_Log> Server;
    std::unique_ptr<test::Log_Rows> File_Rows;
    QString Location;
};

// The parameter is false for SQLite and true for PostgreSQL, as the instantiation below names
// them.
class Trail_Test : public testing::TestWithParam<bool> {};

// A run of kvd738 on a board leaves its acts in the trail: the log made, the job opened,
// a counter moved forward, each chip, the job closed; the chain holds from first to last.
TEST_P(Trail_Test, A_Run_Leaves_Its_Acts_In_A_Trail_That_Holds)
{
    // A fresh log for each back end, so the trail begins at row 1 with the log's making.
    Trail_Log log(GetParam());
    QTemporaryDir bench;
    test::Sim_Process sim({"--chip", "AT24LC02B"}, 1, bench.path());
    const QString image = test::Fixture("blink_avr.hex");
    // The first run spends 100 and leaves the counter at 101; the second asks to start at 200, so
    // the log records the counter moving from 101 to 200 before its chip.
    for (const char* start : {"100", "200"}) {
        const test::Cli_Run run = test::Run_Cli({"-p", "AT24LC02B", "-P", "COM1", "--serial", "0xF0:4", "--serial-start",
                                                 start, "--log", log.Location, "write", image},
                                                bench.path());
        ASSERT_EQ(run.Code, 0) << run;
    }
    // Eight rows in order: the log made once, then for each run the job opened, its chip from
    // running to passed, the job closed, with the counter's move heading the second run.
    EXPECT_EQ(log.Column("SELECT kind || '|' || value_before || '|' || value_after FROM trail ORDER BY position"),
              QStringList({"log_made||7", "job_opened||not signed", "chip|running|passed", "job_closed||",
                           "counter_moved|101|200", "job_opened||not signed", "chip|running|passed", "job_closed||"}));
    // Both runs were made by the user running the tests, so every row carries that one name.
    EXPECT_EQ(log.Column("SELECT DISTINCT user_name FROM trail"), QStringList{QString::fromStdString(System_User())});

    const test::Cli_Run verified = log.Verify();
    EXPECT_EQ(verified.Code, 0) << verified;
    // Row 8 is the last of the eight, and its hash is the one the check and the listing end with.
    const QString last = log.Column("SELECT hash FROM trail WHERE position = 8").value(0);
    EXPECT_EQ(verified.Out, "the trail holds from row 1 to row 8; row 8's hash is " + last + "\n");
    const test::Cli_Run listed = test::Run_Cli({"report", "--log", log.Location, "--trail"});
    EXPECT_EQ(listed.Code, 0) << listed;
    EXPECT_TRUE(listed.Out.contains("counter_moved  the log's counter moved on from 101 to 200 "
                                    "(before 101, after 200)"))
        << listed;
    EXPECT_TRUE(listed.Out.endsWith("last hash " + last + "\n")) << listed;
}

// Each change made behind the program's back is named by the first row it spoils.
TEST_P(Trail_Test, Verify_Trail_Names_A_Row_Edited_Deleted_Or_Put_In_Between)
{
    struct Case {
        const char* What;
        std::function<void(Trail_Log&)> Tamper;
        QString Said;
    };
    const std::vector<Case> cases{
        {"edited", [](Trail_Log& log) { log.Exec("UPDATE trail SET text = 'nothing happened' WHERE position = 3"); },
         "trail row 3 (%3, site_back) was changed: its content no longer gives the hash it holds"},
        {"deleted", [](Trail_Log& log) { log.Exec("DELETE FROM trail WHERE position = 3"); },
         "trail row 3 was removed: row 4 (%4, stopped) follows row 2"},
        // A row copied from one beside it, its hash made right and the rows after it moved on.
        {"put in between",
         [](Trail_Log& log) {
             // Rows from 3 up move out of the way by 10 and then back by 9, so 3 becomes 4, 4
             // becomes 5 and so on, leaving position 3 free; no two rows share a position between
             // the steps.
             log.Exec("UPDATE trail SET position = position + 10 WHERE position >= 3");
             log.Exec("UPDATE trail SET position = position - 9 WHERE position >= 13");
             // The forged row takes row 2's time and hash and gets its own hash from Trail_Hash,
             // so it checks out by itself; only the row after it, still chained to row 2, shows
             // the insertion.
             Trail_Row forged;
             forged.Position = 3;
             forged.Time = log.Column("SELECT time FROM trail WHERE position = 2").value(0).toStdString();
             forged.Station = "bench-9";
             forged.User = "someone";
             forged.Act = {"site_back", "put back by the operator", "COM1", "Ann"};
             forged.Previous_Hash = log.Column("SELECT hash FROM trail WHERE position = 2").value(0).toStdString();
             forged.Hash = Trail_Hash(forged);
             // Every field of the forged row is written by hand with the values its hash was made
             // from, so the stored content matches that hash.
             log.Exec(QString("INSERT INTO trail (position, time, station, user_name, \"operator\", supervisor, port, kind,"
                              " text, value_before, value_after, reason, previous_hash, hash) VALUES (3, '%1', 'bench-9',"
                              " 'someone', 'Ann', '', 'COM1', 'site_back', 'put back by the operator', '', '', '', '%2', '%3')")
                          .arg(QString::fromStdString(forged.Time), QString::fromStdString(forged.Previous_Hash),
                               QString::fromStdString(forged.Hash)));
         },
         "trail row 3 (%2, site_back) was put in between: row 4 follows the row before it"},
    };
    // Each case has a log of its own: row 1 is the log's making, then site_out, site_back and
    // stopped as rows 2, 3 and 4, which the expected words refer to.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        Trail_Log log(GetParam());
        {
            std::string error;
            const std::unique_ptr<Production_Log> writer = Production_Log::Open(log.Location.toStdString(), error);
            ASSERT_TRUE(writer) << error;
            for (const Line_Event& event : {Line_Event{"COM1", "site_out", "taken out", "Ann"},
                                            Line_Event{"COM1", "site_back", "put back", "Ann", "Eve (badge 4711)"},
                                            Line_Event{"", "stopped", "the operator stopped the line", "Ann"}})
                ASSERT_TRUE(writer->Record_Line_Event(event)) << writer->Error();
        }
        // The chain holds before the tamper, so the failure that follows comes from the tamper
        // alone.
        ASSERT_EQ(log.Verify().Code, 0);
        // Times are read before the tamper because deleting or moving rows changes which time is
        // at which position.
        const QStringList times = log.Column("SELECT time FROM trail ORDER BY position");
        c.Tamper(log);
        const test::Cli_Run verified = log.Verify();
        EXPECT_EQ(verified.Code, 1) << verified;
        // With four rows, %1 to %4 become the times read above, for example %3 becomes the time of
        // the untouched site_back row.
        QString said = c.Said; // %N: row N's time as it was
        for (int row = 1; row <= times.size(); ++row)
            said.replace("%" + QString::number(row), times[row - 1]);
        EXPECT_EQ(verified.Out, said + "\n") << verified;
    }
}

// report --trail --csv lists the rows of the days asked, every field in its column.
TEST_P(Trail_Test, The_Trail_Lists_The_Days_Asked_As_Csv)
{
    Trail_Log log(GetParam());
    {
        std::string error;
        const std::unique_ptr<Production_Log> writer = Production_Log::Open(log.Location.toStdString(), error);
        ASSERT_TRUE(writer) << error;
        // Record_As fixes the station and the clock: site_out is recorded on 1 March, site_back on
        // 2 March and stopped on 3 March, each at 06:00 UTC.
        QDateTime at = QDateTime::fromString("2026-03-01T06:00:00.000Z", Qt::ISODateWithMs);
        writer->Record_As("bench-7", [&at] { return at; });
        for (const Line_Event& event : {Line_Event{"COM1", "site_out", "taken out", "Ann"},
                                        Line_Event{"COM1", "site_back", "put back, as asked", "Ann", "Eve (badge 4711)"},
                                        Line_Event{"", "stopped", "the operator stopped the line", "Ann"}}) {
            ASSERT_TRUE(writer->Record_Line_Event(event)) << writer->Error();
            at = at.addDays(1);
        }
    }
    // Asking for 2 March alone, in UTC, leaves only the site_back row at position 3.
    const test::Cli_Run listed = test::Run_Cli(
        {"report", "--log", log.Location, "--trail", "--csv", "--since", "2026-03-02", "--until", "2026-03-02", "--utc"});
    EXPECT_EQ(listed.Code, 0) << listed;
    // Splitting on an optional carriage return counts the lines the same whichever line ending the
    // CSV uses.
    const QStringList lines = listed.Out.split(QRegularExpression("\r?\n"), Qt::SkipEmptyParts);
    // A header and one row.
    ASSERT_EQ(lines.size(), 2) << listed;
    EXPECT_EQ(lines[0], "position,time,station,user,operator,supervisor,port,kind,text,before,after,reason,chip_id,"
                        "previous_hash,hash");
    const QStringList hashes = log.Column("SELECT previous_hash || ',' || hash FROM trail WHERE position = 3");
    // The text holds a comma, so it is quoted; before, after, reason and chip_id are empty, and
    // the two hashes are read back from the log itself.
    EXPECT_EQ(lines[1], "3,2026-03-02T06:00:00.000Z,bench-7," + QString::fromStdString(System_User())
                            + ",Ann,Eve (badge 4711),COM1,site_back,\"put back, as asked\",,,,," + hashes.value(0));
}

INSTANTIATE_TEST_SUITE_P(Back_Ends, Trail_Test, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Postgres" : "Sqlite"; });

// The README's role for a station: it records chips and acts, and PostgreSQL refuses it an
// UPDATE or a DELETE of the trail.
TEST(Trail_Role, A_Station_Role_Adds_To_The_Trail_And_May_Neither_Change_Nor_Delete_It)
{
    // Opening the log as its owner makes the tables the grants below refer to.
    test::Server_Log owner("trail_role");
    {
        std::string error;
        ASSERT_TRUE(Production_Log::Open(owner.Location.toStdString(), error)) << error;
    }
    QSqlQuery grant(QSqlDatabase::database(owner.Rows->Connection_Name()));
    // Letter for letter as the README gives them.
    for (const QString& statement :
         {QString("CREATE ROLE station LOGIN"), "GRANT CONNECT ON DATABASE " + owner.Name + " TO station",
          QString("GRANT USAGE ON SCHEMA public TO station"),
          QString("GRANT SELECT ON ALL TABLES IN SCHEMA public TO station"),
          QString("GRANT INSERT, UPDATE ON chips, counters TO station"),
          QString("GRANT INSERT, DELETE ON spoiled_numbers TO station"),
          QString("GRANT INSERT ON chip_operations, line_events, trail TO station")})
        ASSERT_TRUE(grant.exec(statement)) << statement.toStdString() << ": " << grant.lastError().text().toStdString();

    // The same address with the user swapped, so the program connects as station; this relies on
    // Location naming the user kvd.
    const QString as_station = QString(owner.Location).replace("postgresql://kvd@", "postgresql://station@");
    std::string error;
    const std::unique_ptr<Production_Log> station = Production_Log::Open(as_station.toStdString(), error);
    ASSERT_TRUE(station) << error;
    // A line event, a counter, a chip begun and a chip ended as failed: each needs only the grants
    // above, and each must succeed.
    ASSERT_TRUE(station->Record_Line_Event({"COM1", "site_out", "taken out", "Ann"})) << station->Error();
    std::vector<std::string> notes;
    const auto counter = station->Open_Counter({"", {0xF0, 4, Serial_Form::Le}}, 1, Counter_Start::Seed, 1, notes);
    ASSERT_TRUE(counter) << station->Error();
    const auto chip = station->Begin_Chip({"line.job", "COM1", "AT24LC02B", "app.hex", 0x1234}, &*counter);
    ASSERT_TRUE(chip) << station->Error();
    ASSERT_TRUE(station->End_Chip(chip->Id, {false, {{"write", "FAILED"}}, "write", "FAILED", 1})) << station->Error();

    // A connection of the test's own as station, apart from the program's, tries to change the
    // trail directly.
    test::Log_Rows rows(test::Process_Cluster().Socket_Folder(), test::Postgres_Cluster::Port, "station", owner.Name);
    QSqlQuery query(QSqlDatabase::database(rows.Connection_Name()));
    // Both a change and a deletion of the whole trail are refused by the server with a permission
    // error, not merely by the program.
    for (const char* statement : {"UPDATE trail SET text = 'nothing happened'", "DELETE FROM trail"}) {
        EXPECT_FALSE(query.exec(statement)) << statement;
        EXPECT_TRUE(query.lastError().text().contains("permission denied for table trail"))
            << query.lastError().text().toStdString();
    }
    // The owner's view still sees the one chip the station recorded.
    EXPECT_EQ(owner.Rows->Chips().size(), 1u);
    // The check made as station reads the trail through its SELECT grant, and the rows it added
    // keep the chain whole.
    const test::Cli_Run verified = test::Run_Cli({"report", "--log", as_station, "--verify-trail"});
    EXPECT_EQ(verified.Code, 0) << verified;
    EXPECT_TRUE(verified.Out.startsWith("the trail holds from row 1 to row 3")) << verified;
}

} // namespace
} // namespace kvd
