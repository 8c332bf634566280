// The PostgreSQL log when the server is not there, goes away or stops answering, and the
// address's rules.
#include "chip_journal.h"
#include "production_log.h"
#include "production_text_fill.h"
#include "production_texts.h"
#include "server_settings.h"

#include "log_rows.h"
#include "postgres_cluster.h"
#include "silent_server.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>
#include <thread>

namespace kvd {
namespace {

TEST(Log_Server, A_Password_In_The_Address_Is_Refused_Without_Showing_It)
{
    for (const std::string location : {"postgresql://line:secret@db.example/production", "postgres://:secret@db/production",
                                       "postgresql://line:s/e@c:r@et@db.example:5433/production"}) {
        std::string error;
        EXPECT_FALSE(Production_Log::Open(location, error));
        EXPECT_EQ(error, "the log's address carries a password: leave it out and put it in PGPASSWORD or ~/.pgpass");
    }
    std::string error;
    EXPECT_FALSE(Production_Log::Open("postgresql://line@db.example", error));
    EXPECT_EQ(error, "log \"postgresql://line@db.example\": postgresql://user@host[:port]/db expected");
}

// The password reaches the server from PGPASSWORD (or ~/.pgpass), never from the address.
TEST(Log_Server, The_Password_Comes_From_The_Environment)
{
    test::Postgres_Cluster cluster("line 3 secret");
    ASSERT_TRUE(cluster.Running()) << cluster.Error().toStdString();
    const std::string location = cluster.Create_Database("line").toStdString();
    ASSERT_FALSE(location.empty()) << cluster.Error().toStdString();
    qunsetenv("PGPASSWORD");
    qputenv("PGPASSFILE", "/nonexistent/pgpass");
    std::string error;
    EXPECT_FALSE(Production_Log::Open(location, error));
    const std::string refused = "fe_sendauth: no password supplied";
    EXPECT_EQ(error.substr(0, 16 + location.size()), "production log " + location + ":");
    EXPECT_EQ(error.substr(error.size() - refused.size()), refused);
    qputenv("PGPASSWORD", "line 3 secret");
    EXPECT_TRUE(Production_Log::Open(location, error)) << error;
    qunsetenv("PGPASSWORD");
    qunsetenv("PGPASSFILE");
}

// A server of the test's own, a log open on it and the counter of its chips.
struct Server_Line {
    test::Postgres_Cluster Cluster;
    const std::string Location = Cluster.Create_Database("line").toStdString();
    std::string Error;
    std::vector<std::string> Notes;
    std::unique_ptr<Production_Log> Log = Production_Log::Open(Location, Error);
    const Counter_Key Key{"", {0x100, 4, Serial_Form::Le}};
    const std::optional<Serial_Counter> Counter =
        Log ? Log->Open_Counter(Key, 1, Counter_Start::Seed, 1, Notes) : std::nullopt;
    const Chip_Start Start{"line.job", "COM1", "AT89S52", "app.hex", 1};
};

TEST(Log_Server, A_Server_Lost_Mid_Run_Or_Not_There_Is_Named_With_The_Reason_And_Loses_No_Finished_Chip)
{
    Server_Line line;
    ASSERT_TRUE(line.Log && line.Counter) << line.Cluster.Error().toStdString() << line.Error;
    test::Postgres_Cluster& cluster = line.Cluster;
    const std::string& location = line.Location;
    std::string& error = line.Error;
    std::vector<std::string>& notes = line.Notes;
    auto& log = line.Log;
    const Counter_Key& key = line.Key;
    const auto& counter = line.Counter;
    const Chip_Start& start = line.Start;
    for (int finished = 0; finished < 3; ++finished) {
        const auto chip = log->Begin_Chip(start, &*counter);
        ASSERT_TRUE(chip && log->End_Chip(chip->Id, {true, {}, "", "", 0})) << log->Error();
    }
    const auto chip = log->Begin_Chip(start, &*counter);
    ASSERT_TRUE(chip);

    cluster.Stop();
    const std::string named = "production log " + location + ": ";
    EXPECT_FALSE(log->End_Chip(chip->Id, {true, {}, "", "", 0}));
    EXPECT_EQ(log->Error().substr(0, named.size()), named);
    EXPECT_GT(log->Error().size(), named.size() + 5) << log->Error();
    // The next call tries the server once more, and says why it is not there.
    EXPECT_FALSE(log->Begin_Chip(start, &*counter));
    EXPECT_EQ(log->Error().substr(0, named.size()), named);
    EXPECT_NE(log->Error().find("No such file or directory"), std::string::npos) << log->Error();

    EXPECT_FALSE(Production_Log::Open(location, error));
    EXPECT_EQ(error.substr(0, named.size()), named);
    EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;

    // Back again: every chip finished before is there, and the one whose end the server
    // could not take is written from the station's journal, as it ended.
    ASSERT_TRUE(cluster.Start()) << cluster.Error().toStdString();
    log = Production_Log::Open(location, error);
    ASSERT_TRUE(log) << error;
    EXPECT_EQ(log->Unfinished_Marked(), 0);
    EXPECT_EQ(log->Journal_Notes().size(), 1u);
    const auto lines = log->Report({"", "line.job"});
    ASSERT_TRUE(lines && lines->size() == 1);
    EXPECT_EQ(lines->front().Chips, 4);
    EXPECT_EQ(lines->front().Passed, 4);
    const auto next = log->Open_Counter(key, std::nullopt, Counter_Start::Seed, 1, notes);
    EXPECT_EQ(log->Begin_Chip(start, &*next)->Serial, 5u);
}

// The line events the log holds, "kind|port|time", oldest first.
QStringList Events(test::Log_Rows& rows)
{
    QSqlQuery query(QSqlDatabase::database(rows.Connection_Name()));
    EXPECT_TRUE(query.exec("SELECT kind || '|' || port || '|' || time FROM line_events ORDER BY id"))
        << query.lastError().text().toStdString();
    QStringList events;
    while (query.next())
        events << query.value(0).toString();
    return events;
}

// A server restarted by its administrator ends every session. The log's next call opens
// its connection again and goes on: a writer's, holding again the chip that ran across the
// restart, and a reader's. While the server is away each call tries it once and fails with
// the reason, and a line event is kept in the station's journal: the first call once the
// server is back writes it, with its own time, once, even when its file is found twice.
TEST(Log_Server, A_Restarted_Server_Is_Reached_Again_By_The_Next_Call_And_Takes_The_Events_Kept_Meanwhile)
{
    Server_Line line;
    ASSERT_TRUE(line.Log && line.Counter) << line.Cluster.Error().toStdString() << line.Error;
    test::Postgres_Cluster& cluster = line.Cluster;
    const std::string& location = line.Location;
    std::string error;
    auto& log = line.Log;
    const auto& counter = line.Counter;
    const Chip_Start& start = line.Start;
    const auto reader = Production_Log::Open(location, error, Production_Log::Access::Read_Only);
    ASSERT_TRUE(reader) << error;
    const Chip_End passed{true, {{"write", "ok"}}, "", "", 0};
    const auto across = log->Begin_Chip(start, &*counter);
    ASSERT_TRUE(across) << log->Error();

    ASSERT_TRUE(cluster.Restart()) << cluster.Error().toStdString();
    const Line_Event out{"COM2", "site_out", "Site 2 (COM2) is taken out after 3 failures", "Ann"};
    EXPECT_TRUE(log->Record_Line_Event(out)) << log->Error();
    const auto other_station = Production_Log::Open(location, error);
    ASSERT_TRUE(other_station) << error;
    EXPECT_EQ(other_station->Unfinished_Marked(), 0) << "the chip across the restart still runs";
    EXPECT_TRUE(log->End_Chip(across->Id, passed)) << log->Error();
    std::optional<uint64_t> next;
    EXPECT_TRUE(reader->Counter_Next(line.Key, next)) << reader->Error();
    EXPECT_EQ(next, 2u);

    cluster.Stop();
    const Line_Event back{"COM2", "site_back", "Site 2 (COM2) is put back", "Ann"};
    EXPECT_FALSE(log->Record_Line_Event(back));
    EXPECT_NE(log->Error().find("No such file or directory"), std::string::npos) << log->Error();
    static const QRegularExpression kept_text(
        "^the line's event \"Site 2 \\(COM2\\) is put back\" is kept in (.+) until the log can take it$");
    const QRegularExpressionMatch kept = kept_text.match(QString::fromStdString(log->Kept()));
    ASSERT_TRUE(kept.hasMatch()) << log->Kept();
    const QString file = kept.captured(1);
    // Its file found twice, as a start cut short after writing it would leave it.
    const QString again = QFileInfo(file).dir().filePath("event-again.json");
    ASSERT_TRUE(QFile::copy(file, again));
    EXPECT_FALSE(log->Begin_Chip(start, &*counter));

    ASSERT_TRUE(cluster.Start()) << cluster.Error().toStdString();
    const auto after = log->Begin_Chip(start, &*counter);
    ASSERT_TRUE(after) << log->Error();
    EXPECT_TRUE(log->End_Chip(after->Id, passed)) << log->Error();
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_FALSE(QFile::exists(again));
    test::Log_Rows rows(cluster.Socket_Folder(), test::Postgres_Cluster::Port, test::Postgres_Cluster::User, "line");
    const QStringList events = Events(rows);
    ASSERT_EQ(events.size(), 2) << events.join(", ").toStdString();
    EXPECT_TRUE(events[0].startsWith("site_out|COM2|")) << events[0].toStdString();
    EXPECT_TRUE(events[1].startsWith("site_back|COM2|")) << events[1].toStdString();
    QSqlQuery started(QSqlDatabase::database(rows.Connection_Name()));
    ASSERT_TRUE(started.exec("SELECT started FROM chips WHERE id = " + QString::number(after->Id)) && started.next());
    EXPECT_LT(events[1].section('|', 2), started.value(0).toString()) << "the event's own time, not its writing's";
    EXPECT_EQ(rows.Count("passed"), 2);
    const auto trail = log->Verify_Trail();
    ASSERT_TRUE(trail) << log->Error();
    EXPECT_TRUE(trail->Holds) << trail->Text;
}

// Only the time-outs may be set in the address, each once and in its own form, so that
// no value can carry another option to libpq; those not set take about ten seconds.
TEST(Log_Server, An_Address_Sets_The_Time_Outs_And_Nothing_Else)
{
    const QString defaults =
        "connect_timeout='10' keepalives_count='2' keepalives_idle='10' keepalives_interval='5' options='-c statement_timeout=10000'";
    struct Case {
        QString Query;
        QString Refused; // the setting the refusal names; "" for an address that is taken
        QString Options = {};
        long long Statement_Ms = 0;
    };
    const Case cases[] = {
        {"", "", defaults, 10000},
        {"connect_timeout=3&keepalives=0&keepalives_idle=4&keepalives_interval=1&keepalives_count=6&tcp_user_timeout=9000",
         "",
         "connect_timeout='3' keepalives='0' keepalives_count='6' keepalives_idle='4' keepalives_interval='1' "
         "options='-c statement_timeout=10000' tcp_user_timeout='9000'",
         10000},
        {"options=-c%20statement_timeout%3D2500", "", "", 2500},
        {"options=-c%20statement_timeout%3D3s", "", "", 3000},
        {"options=-c%20statement_timeout%3D2min", "", "", 120000},
        {"options=-c%20statement_timeout%3D0", "", "", 0},
        {"sslmode=disable", "sslmode"},
        {"connect_timeout=3&connect_timeout=4", "connect_timeout"},
        {"keepalives=2", "keepalives=2"},
        {"connect_timeout=-1", "connect_timeout=-1"},
        {"connect_timeout=5%20sslmode%3Ddisable", "connect_timeout=5 sslmode=disable"},
        {"connect_timeout=5'%20host%3D'elsewhere", "connect_timeout=5' host='elsewhere"},
        {"options=-c%20work_mem%3D1", "options=-c work_mem=1"},
        {"options=-c%20statement_timeout%3D1%20-c%20work_mem%3D1", "options=-c statement_timeout=1 -c work_mem=1"},
        {"options=-c%20statement_timeout%3D1'", "options=-c statement_timeout=1'"},
    };
    for (const Case& c : cases) {
        const std::string location = "postgresql://line@db.example:5433/production?" + c.Query.toStdString();
        SCOPED_TRACE(location);
        const std::string refusal = Check_Server_Address(location);
        EXPECT_EQ(refusal, c.Refused.isEmpty() ? "" : Filled(Production_Texts::Log_Bad_Setting, location, c.Refused));
        if (!c.Refused.isEmpty())
            continue;
        Server_Settings settings;
        EXPECT_EQ(Read_Server_Settings(c.Query, settings), "");
        if (!c.Options.isEmpty()) {
            EXPECT_EQ(settings.Connect_Options, c.Options);
        }
        EXPECT_EQ(settings.Statement_Timeout.count(), c.Statement_Ms);
    }
    EXPECT_EQ(Check_Server_Address("postgresql://line@db/production?sslmode=disable"),
              "log \"postgresql://line@db/production?sslmode=disable\": sslmode: the address may set connect_timeout, "
              "keepalives (0 or 1), keepalives_idle, keepalives_interval, keepalives_count and tcp_user_timeout, each once "
              "as a whole number, and options=-c statement_timeout=N[ms|s|min]");
    // A password is refused as one, never shown, whatever else the address holds.
    for (const std::string query : {"password=secret", "sslmode=disable&password=secret", "sslpassword=secret#"})
        EXPECT_EQ(Check_Server_Address("postgresql://line@db/production?" + query),
                  "the log's address carries a password: leave it out and put it in PGPASSWORD or ~/.pgpass")
            << query;
}

// A port that takes the connection and never answers: libpq's connect time-out ends the
// wait, the default one as one set in the address.
TEST(Log_Server, A_Server_That_Never_Answers_Fails_The_Open_Within_The_Connect_Time_Out)
{
    test::Silent_Server server;
    ASSERT_NE(server.Port, 0);
    for (const auto& [settings, seconds] : {std::pair<QString, int>{"", 10}, {"connect_timeout=2", 2}}) {
        const std::string location = server.Address(settings).toStdString();
        QElapsedTimer clock;
        clock.start();
        std::string error;
        EXPECT_FALSE(Production_Log::Open(location, error));
        const std::string named = "production log " + location + ": ";
        EXPECT_EQ(error.substr(0, named.size()), named);
        EXPECT_GT(error.size(), named.size() + 5) << error;
        EXPECT_LT(clock.elapsed(), (seconds + 15) * 1000) << location;
        std::printf("[ figures  ] %s: refused after %.1f s (time-out %d s)\n", location.c_str(), clock.elapsed() / 1000.0,
                    seconds);
    }
}

// A server that answers, only slowly, once the run has stopped: the chips' ends still
// made then share one grace, rather than each call being cut after a moment of its own.
// Another station's session holds the chips' rows a while, as a busy line's server might.
TEST(Log_Server, After_A_Stop_A_Slow_Server_Still_Takes_The_Chips_Ends_Within_The_Runs_Grace)
{
    test::Postgres_Cluster cluster;
    ASSERT_TRUE(cluster.Running()) << cluster.Error().toStdString();
    const std::string location = cluster.Create_Database("line").toStdString();
    std::string error;
    auto log = Production_Log::Open(location, error);
    ASSERT_TRUE(log) << error;
    std::atomic<bool> stop{false};
    log->Stop_With(stop);
    const Chip_Start start{"line.job", "COM1", "AT89S52", "app.hex", 1};
    const auto first = log->Begin_Chip(start, nullptr), second = log->Begin_Chip(start, nullptr);
    ASSERT_TRUE(first && second) << log->Error();

    test::Log_Rows other(cluster.Socket_Folder(), test::Postgres_Cluster::Port, test::Postgres_Cluster::User, "line");
    QSqlDatabase other_station = QSqlDatabase::database(other.Connection_Name());
    QSqlQuery hold(other_station);
    ASSERT_TRUE(hold.exec("BEGIN") && hold.exec("SELECT id FROM chips FOR UPDATE")) << hold.lastError().text().toStdString();
    stop = true;
    std::thread let_go([&] {
        QThread::msleep(300);
        QSqlQuery(other_station).exec("COMMIT");
    });
    const Chip_End passed{true, {{"verify", "ok, 232 bytes"}}, "", "", 0};
    EXPECT_TRUE(log->End_Chip(first->Id, passed)) << log->Error();
    EXPECT_TRUE(log->End_Chip(second->Id, passed)) << log->Error();
    let_go.join();
    EXPECT_EQ(other.Count("passed"), 2);
}

// A server whose processes are stopped after a chip began: the chip's end is not waited
// for past the statement time-out, or once the run stops waiting, and the reason names
// the wait that ran out, as long as it says. The chip passed: it is kept in the station's
// journal and the next start writes it as passed, its number not spoiled, even when
// another station's start took the chip for unfinished before.
struct Stopped_Server_Case {
    const char* Name;
    bool Time_Out;            // the address sets a statement time-out of 2 s (10 s otherwise)
    int Stop_After_Ms;        // when the run stops waiting; 0: it does not
    bool Other_Station_First; // another station (its own journal) starts on the log first
    const char* Said;
    double Waited_From, Waited_Under; // seconds
};

void PrintTo(const Stopped_Server_Case& c, std::ostream* out) { *out << c.Name; }

const char* const Time_Out_Said = "no answer from the server within 2 s";
const char* const Stopped_Said = "the run stopped waiting for the server";

class Log_Stopped_Server : public ::testing::TestWithParam<Stopped_Server_Case> {};

TEST_P(Log_Stopped_Server, Keeps_The_Chips_End_For_The_Next_Start)
{
    const Stopped_Server_Case& c = GetParam();
    test::Postgres_Cluster cluster;
    ASSERT_TRUE(cluster.Running()) << cluster.Error().toStdString();
    const QString database = cluster.Create_Database("line");
    ASSERT_FALSE(database.isEmpty()) << cluster.Error().toStdString();
    const std::string location = database.toStdString() + (c.Time_Out ? "?options=-c%20statement_timeout%3D2000" : "");
    std::string error;
    std::vector<std::string> notes;
    auto log = Production_Log::Open(location, error);
    ASSERT_TRUE(log) << error;
    std::atomic<bool> stop{false};
    log->Stop_With(stop);
    const Counter_Key key{"", {0x100, 4, Serial_Form::Le}};
    const auto counter = log->Open_Counter(key, 1, Counter_Start::Seed, 1, notes);
    const Chip_Start start{"line.job", "COM1", "AT89S52", "app.hex", 1};
    const Chip_End passed{true, {{"write", "ok, 232 bytes, serial 2"}, {"verify", "ok, 232 bytes"}}, "", "", 0};
    const auto first = log->Begin_Chip(start, &*counter);
    ASSERT_TRUE(first && log->End_Chip(first->Id, passed)) << log->Error();
    const auto chip = log->Begin_Chip(start, &*counter);
    ASSERT_TRUE(chip) << log->Error();

    ASSERT_TRUE(cluster.Freeze()) << cluster.Error().toStdString();
    std::thread operator_([&] {
        if (!c.Stop_After_Ms)
            return;
        QThread::msleep(c.Stop_After_Ms);
        stop = true;
    });
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(log->End_Chip(chip->Id, passed));
    const double waited = clock.elapsed() / 1000.0;
    operator_.join();
    std::printf("[ figures  ] End_Chip gave up after %.2f s\n", waited);
    EXPECT_GE(waited, c.Waited_From);
    EXPECT_LT(waited, c.Waited_Under);
    EXPECT_EQ(log->Error(), "production log " + location + ": " + c.Said);
    static const QRegularExpression kept_text(
        "^chip (\\d+) \\(passed, serial 2\\) is kept in (.+) until the log can take it: the next run on this log writes it$");
    const QRegularExpressionMatch kept = kept_text.match(QString::fromStdString(log->Kept()));
    ASSERT_TRUE(kept.hasMatch()) << log->Kept();
    EXPECT_EQ(kept.captured(1).toLongLong(), chip->Id);
    const QString file = kept.captured(2);
    EXPECT_TRUE(QFile::exists(file)) << file.toStdString();
    log.reset();
    cluster.Thaw();

    test::Log_Rows rows(cluster.Socket_Folder(), test::Postgres_Cluster::Port, test::Postgres_Cluster::User, "line");
    if (c.Other_Station_First) {
        // Its journal is its own; once the server has dropped the cut session, the chip looks unfinished to it.
        const QByteArray own = qgetenv("XDG_DATA_HOME");
        QTemporaryDir other_station;
        qputenv("XDG_DATA_HOME", other_station.path().toLocal8Bit());
        QElapsedTimer waiting;
        waiting.start();
        while (rows.Count("unfinished") < 1 && waiting.elapsed() < 30000) {
            Production_Log::Open(location, error);
            QThread::msleep(100);
        }
        qputenv("XDG_DATA_HOME", own);
        ASSERT_EQ(rows.Count("unfinished"), 1);
        EXPECT_EQ(rows.Spoiled(), std::set<qint64>{2});
    }

    log = Production_Log::Open(location, error);
    ASSERT_TRUE(log) << error;
    ASSERT_EQ(log->Journal_Notes().size(), 1u);
    const std::string& written = log->Journal_Notes().front();
    const std::string said = "production log " + location + ": chip " + std::to_string(chip->Id) + " (passed, serial 2), kept in "
                             + file.toStdString() + " since ";
    EXPECT_EQ(written.substr(0, said.size()), said);
    const std::string tail = ", is written into the log";
    EXPECT_EQ(written.substr(written.size() - tail.size()), tail) << written;
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_EQ(log->Unfinished_Marked(), 0);
    EXPECT_EQ(rows.Count("passed"), 2);
    EXPECT_TRUE(rows.Spoiled().empty());
    // A number handed out is never handed out again.
    const auto next = log->Open_Counter(key, std::nullopt, Counter_Start::Seed, 1, notes);
    EXPECT_EQ(log->Begin_Chip(start, &*next)->Serial, 3u);
    // Written once: the next start finds nothing kept.
    EXPECT_TRUE(Production_Log::Open(location, error)->Journal_Notes().empty());
}

INSTANTIATE_TEST_SUITE_P(How_The_Wait_Ends, Log_Stopped_Server,
                         ::testing::Values(Stopped_Server_Case{"Time_Out", true, 0, false, Time_Out_Said, 2.0, 2.0 + 10.0},
                                           Stopped_Server_Case{"Stopped_Run", false, 500, false, Stopped_Said, 0.5, 0.5 + 1.0},
                                           // The run's grace would end after the call's limit: the limit is what ran out.
                                           Stopped_Server_Case{"Stopped_As_The_Time_Out_Runs_Out", true, 1800, false,
                                                               Time_Out_Said, 2.0, 2.0 + 10.0},
                                           Stopped_Server_Case{"Another_Station_Started_First", true, 0, true,
                                                               Time_Out_Said, 2.0, 2.0 + 10.0}),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace
} // namespace kvd
