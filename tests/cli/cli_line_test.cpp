// A line of stations: eight kvd738 processes of two boards each against one SQLite log or
// one PostgreSQL server, tray after tray. Numbers are never shared and never skipped but
// for spoiled ones; a station killed mid-chip or a server that goes away loses nothing
// finished before, and no chip is programmed that the log does not know.
#include "cli_process.h"
#include "log_rows.h"
#include "postgres_cluster.h"
#include "qt_print.h"
#include "sim_process.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace kvd {
namespace {

using test::Fixture;

// The server is started by the first case that needs it and stopped when the process's
// tests end, passed or failed.
std::unique_ptr<test::Postgres_Cluster>& Cluster()
{
    static std::unique_ptr<test::Postgres_Cluster> cluster;
    return cluster;
}

class Cluster_Stopper : public ::testing::Environment {
public:
    void TearDown() override { Cluster().reset(); }
};
const auto* const Stopper = ::testing::AddGlobalTestEnvironment(new Cluster_Stopper);

const char* const Part = "AT24LC02B";

// One bench of the line: its boards in a ports folder of its own, named by their device
// paths so that the log tells the stations apart, and kvd738 running rounds on them.
class Station {
public:
    explicit Station(const QStringList& sim_options = {}, const QStringList& second_board_options = {})
    {
        for (int port = 1; port <= 2; ++port) {
            Sims.push_back(std::make_unique<test::Sim_Process>(
                QStringList{"--chip", Part} + sim_options + (port == 2 ? second_board_options : QStringList()), port,
                Dir.path()));
            Ports << "-P" << Dir.filePath(QString("COM%1").arg(port));
        }
    }
    // Starts kvd738 for rounds rounds: its standard input holds an Enter for each round
    // after the first, then ends.
    void Start(const QStringList& production, int rounds)
    {
        Cli = std::make_unique<test::Cli_Process>(QStringList{"-p", Part, "--repeat"} + Ports + production, Dir.path());
        Cli->Process.write(QByteArray(rounds - 1, '\n'));
        Cli->Process.waitForBytesWritten(10000); // this thread runs no event loop to write it later
        Cli->Process.closeWriteChannel();
    }
    test::Cli_Run Finish(int timeout_ms) { return Cli->Finish(timeout_ms); }
    // The serial number each "write: ok" line of the run showed.
    static std::vector<qint64> Shown_Serials(const QString& out)
    {
        static const QRegularExpression line(": write: ok, .*, serial (\\d+)$", QRegularExpression::MultilineOption);
        std::vector<qint64> serials;
        for (auto match = line.globalMatch(out); match.hasNext();)
            serials.push_back(match.next().captured(1).toLongLong());
        return serials;
    }
    // The passed count of the run's last round.
    static int Passed_So_Far(const QString& out)
    {
        static const QRegularExpression counts("round \\d+ done; so far (\\d+) passed");
        int passed = 0;
        for (auto match = counts.globalMatch(out); match.hasNext();)
            passed = match.next().captured(1).toInt();
        return passed;
    }

    QTemporaryDir Dir;
    std::vector<std::unique_ptr<test::Sim_Process>> Sims;
    QStringList Ports;
    std::unique_ptr<test::Cli_Process> Cli;
};

QStringList Production(const QString& log)
{
    return {"--serial", "0xF0:4", "--log", log, "write", Fixture("blink_avr.hex")};
}

// The line's eight stations, each running rounds rounds against log; the last station's
// second board takes last_board_options.
std::vector<std::unique_ptr<Station>> Start_Line(const QString& log, int rounds, const QStringList& last_board_options = {})
{
    std::vector<std::unique_ptr<Station>> stations;
    for (int s = 0; s < 8; ++s)
        stations.push_back(std::make_unique<Station>(QStringList(), s == 7 ? last_board_options : QStringList()));
    for (auto& station : stations)
        station->Start(Production(log), rounds);
    return stations;
}

// Every row's number once, and every number from 1 up to the last handed out either in a
// passed chip or spoiled: no number shared, none skipped.
void Expect_Numbers_Whole(const std::vector<test::Chip_Row>& rows, const std::set<qint64>& spoiled, size_t handed_out)
{
    std::set<qint64> numbers, passed;
    for (const test::Chip_Row& row : rows) {
        EXPECT_TRUE(numbers.insert(row.Serial).second) << "number " << row.Serial << " twice";
        if (row.Status == "passed")
            passed.insert(row.Serial);
        else
            EXPECT_EQ(spoiled.count(row.Serial), 1u) << row.Serial << " " << row.Status.toStdString();
    }
    std::set<qint64> expected;
    for (qint64 n = 1; n <= qint64(handed_out); ++n)
        expected.insert(n);
    EXPECT_EQ(numbers, expected);
    for (qint64 n : passed)
        EXPECT_EQ(spoiled.count(n), 0u) << n;
}

// Eight processes, two boards each, five rounds, one SQLite file; one board's chips all
// fail and spoil their numbers.
TEST(Cli_Line, Eight_Stations_Share_One_Sqlite_Log_Without_Sharing_A_Number)
{
    QTemporaryDir dir;
    const QString log = dir.filePath("line.db");
    const std::vector<std::unique_ptr<Station>> stations = Start_Line(log, 5, {"--refuse", "11"});
    std::vector<test::Cli_Run> runs;
    for (const auto& station : stations)
        runs.push_back(station->Finish(240000));
    for (size_t s = 0; s < runs.size(); ++s)
        EXPECT_EQ(runs[s].Code, s == 7 ? 1 : 0) << "station " << s << "\n" << runs[s];

    const test::Log_Rows rows(log);
    const std::vector<test::Chip_Row> chips = rows.Chips();
    EXPECT_EQ(chips.size(), 80u);
    EXPECT_EQ(rows.Count("passed"), 75);
    EXPECT_EQ(rows.Count("failed"), 5);
    EXPECT_EQ(rows.Spoiled().size(), 5u);
    Expect_Numbers_Whole(chips, rows.Spoiled(), 80);
    // What each station showed is what the log holds for it.
    for (size_t s = 0; s < stations.size(); ++s) {
        std::multiset<qint64> logged;
        for (const test::Chip_Row& row : chips)
            if (row.Status == "passed" && row.Port.startsWith(stations[s]->Dir.path() + "/"))
                logged.insert(row.Serial);
        const std::vector<qint64> shown = Station::Shown_Serials(runs[s].Out);
        EXPECT_EQ(std::multiset<qint64>(shown.begin(), shown.end()), logged) << "station " << s;
    }
}

// The sim's count of blocks written: a chip is mid-write while it is not a whole number
// of the image's blocks.
int Blocks_Written(const test::Sim_Process& sim) { return int(sim.Lines_Received().filter(QRegularExpression("^11")).size()); }

// A station on boards at 38400 baud, running rounds on log until passed chips are
// finished and the first board is in the middle of writing the next: a chip writes 32
// blocks. False when that moment did not come.
bool Run_Until_Mid_Write(Station& station, const QString& log, const test::Log_Rows& rows, int passed)
{
    station.Start(Production(log) + QStringList{"verify", Fixture("blink_avr.hex")}, 50);
    QDeadlineTimer deadline(120000);
    while (!deadline.hasExpired()) {
        const int blocks = Blocks_Written(*station.Sims[0]);
        if (rows.Count("passed") >= passed && blocks % 32 >= 4 && blocks % 32 <= 24)
            return true;
        QThread::msleep(2);
    }
    return false;
}

TEST(Cli_Line, A_Station_Killed_Mid_Chip_Keeps_Every_Finished_Chip_And_The_Next_Start_Marks_The_One_In_Progress)
{
    QTemporaryDir dir;
    const QString log = dir.filePath("line.db");
    Station station({"--baud", "38400"});
    const test::Log_Rows rows(log);
    ASSERT_TRUE(Run_Until_Mid_Write(station, log, rows, 4));
    station.Cli->Process.kill(); // SIGKILL: nothing of kvd738 runs after it
    const test::Cli_Run killed = station.Finish(10000);
    EXPECT_EQ(killed.Code, -1);

    const int finished = rows.Count("passed");
    const int running = rows.Count("running");
    EXPECT_GE(finished, Station::Passed_So_Far(killed.Out)) << killed;
    EXPECT_GE(running, 1);
    std::set<qint64> in_progress;
    for (const test::Chip_Row& row : rows.Chips())
        if (row.Status == "running")
            in_progress.insert(row.Serial);
    EXPECT_TRUE(rows.Spoiled().empty());

    // A report only reads; the next start of kvd738 on the log, here another bench's, finds
    // the chips of the dead process.
    EXPECT_EQ(test::Run_Cli({"report", "--log", log}).Code, 0);
    EXPECT_EQ(rows.Count("running"), running);
    Station next_bench;
    next_bench.Start(Production(log), 1);
    const test::Cli_Run next = next_bench.Finish(60000);
    EXPECT_EQ(next.Code, 0) << next;
    const test::Cli_Run report = test::Run_Cli({"report", "--log", log});
    EXPECT_EQ(report.Code, 0) << report;
    EXPECT_TRUE(report.Out.contains("unfinished " + QString::number(running))) << report;
    EXPECT_EQ(rows.Count("running"), 0);
    EXPECT_EQ(rows.Count("unfinished"), running);
    EXPECT_EQ(rows.Count("passed"), finished + 2);
    EXPECT_EQ(rows.Spoiled(), in_progress);
    Expect_Numbers_Whole(rows.Chips(), rows.Spoiled(), size_t(finished + running + 2));
}

// Ctrl-C mid-round: the exchange under way finishes, the boards leave program mode, and
// the chips cut short are recorded as failed with their numbers spoiled.
TEST(Cli_Line, Ctrl_C_Mid_Round_Ends_The_Run_With_The_Log_Whole)
{
    QTemporaryDir dir;
    const QString log = dir.filePath("line.db");
    Station station({"--baud", "38400"});
    const test::Log_Rows rows(log);
    ASSERT_TRUE(Run_Until_Mid_Write(station, log, rows, 2));
    ::kill(pid_t(station.Cli->Process.processId()), SIGINT);
    const test::Cli_Run run = station.Finish(30000);
    EXPECT_EQ(run.Code, 130) << run;
    EXPECT_TRUE(run.Out.contains(": write: interrupted\n")) << run;
    EXPECT_TRUE(run.Err.endsWith("kvd738: interrupted\n")) << run;
    for (const auto& sim : station.Sims)
        EXPECT_EQ(sim->Lines_Received().last(), "04");

    EXPECT_EQ(rows.Count("running"), 0);
    EXPECT_GE(rows.Count("failed"), 1);
    std::set<qint64> cut_short;
    for (const test::Chip_Row& row : rows.Chips())
        if (row.Status == "failed") {
            EXPECT_TRUE(row.Failing_Operation == "write" || row.Failing_Operation == "verify") << row.Failing_Operation.toStdString();
            cut_short.insert(row.Serial);
        }
    EXPECT_EQ(rows.Spoiled(), cut_short);
    // The counts of the last round, the interrupted one, are the log's.
    EXPECT_EQ(rows.Count("passed"), Station::Passed_So_Far(run.Out)) << run;
    Expect_Numbers_Whole(rows.Chips(), rows.Spoiled(), rows.Chips().size());
}

// A database of the test's own on the shared server, and a connection to read it.
struct Server_Log {
    explicit Server_Log(const QString& name) : Name(name + QString::number(++Made))
    {
        if (!Cluster())
            Cluster() = std::make_unique<test::Postgres_Cluster>();
        EXPECT_TRUE(Cluster()->Running()) << Cluster()->Error().toStdString();
        Location = Cluster()->Create_Database(Name);
        EXPECT_FALSE(Location.isEmpty()) << Cluster()->Error().toStdString();
        Connect();
    }
    // A fresh connection, after the server has been started again.
    void Connect()
    {
        Rows.reset();
        Rows = std::make_unique<test::Log_Rows>(Cluster()->Socket_Folder(), test::Postgres_Cluster::Port,
                                                test::Postgres_Cluster::User, Name);
    }
    static inline int Made = 0; // a database of its own for each case, however often it runs
    QString Name, Location;
    std::unique_ptr<test::Log_Rows> Rows;
};

TEST(Cli_Line, Eight_Stations_Forty_Rounds_On_One_Server_Hand_Out_640_Numbers)
{
    Server_Log server("forty_rounds");
    ASSERT_FALSE(server.Location.isEmpty());
    const std::vector<std::unique_ptr<Station>> stations = Start_Line(server.Location, 40);
    for (const auto& station : stations) {
        const test::Cli_Run run = station->Finish(280000);
        EXPECT_EQ(run.Code, 0) << run;
        EXPECT_TRUE(run.Out.contains("round 40 done; so far 80 passed, 0 failed, yield 100.0%\n")) << run;
    }
    const std::vector<test::Chip_Row> chips = server.Rows->Chips();
    EXPECT_EQ(chips.size(), 640u);
    EXPECT_EQ(server.Rows->Count("passed"), 640);
    EXPECT_TRUE(server.Rows->Spoiled().empty());
    Expect_Numbers_Whole(chips, {}, 640);
}

TEST(Cli_Line, A_Server_Stopped_Mid_Run_Ends_Every_Station_With_Exit_3_And_Loses_Nothing_Finished)
{
    Server_Log server("stopped");
    ASSERT_FALSE(server.Location.isEmpty());
    const std::vector<std::unique_ptr<Station>> stations = Start_Line(server.Location, 40);
    QDeadlineTimer deadline(120000);
    while (server.Rows->Count("passed") < 96 && !deadline.hasExpired())
        QThread::msleep(20);
    Cluster()->Stop();

    std::vector<test::Cli_Run> runs;
    for (const auto& station : stations)
        runs.push_back(station->Finish(60000));
    for (const test::Cli_Run& run : runs) {
        EXPECT_EQ(run.Code, 3) << run;
        // Named with the server and the reason, once, as the run's last word.
        const QStringList errors = run.Err.split('\n', Qt::SkipEmptyParts).filter("production log ");
        ASSERT_FALSE(errors.isEmpty()) << run;
        EXPECT_TRUE(errors.first().startsWith("kvd738: ") && errors.first().contains("production log " + server.Location + ": "))
            << run;
        EXPECT_GT(errors.first().size(), QString("kvd738: production log " + server.Location + ": ").size() + 5) << run;
    }

    // Back again: every chip a station finished is there once, and the next start finds
    // those in progress unfinished.
    ASSERT_TRUE(Cluster()->Start()) << Cluster()->Error().toStdString();
    server.Connect();
    Station next_bench;
    next_bench.Start(Production(server.Location), 1);
    const test::Cli_Run next = next_bench.Finish(60000);
    EXPECT_EQ(next.Code, 0) << next;
    EXPECT_EQ(server.Rows->Count("running"), 0);
    const std::vector<test::Chip_Row> chips = server.Rows->Chips();
    Expect_Numbers_Whole(chips, server.Rows->Spoiled(), chips.size());
    for (size_t s = 0; s < stations.size(); ++s) {
        std::set<qint64> logged, passed;
        for (const test::Chip_Row& row : chips)
            if (row.Port.startsWith(stations[s]->Dir.path() + "/")) {
                logged.insert(row.Serial);
                if (row.Status == "passed")
                    passed.insert(row.Serial);
            }
        EXPECT_GE(int(passed.size()), Station::Passed_So_Far(runs[s].Out)) << "station " << s;
        // No chip was programmed whose number the log does not hold.
        for (qint64 serial : Station::Shown_Serials(runs[s].Out))
            EXPECT_EQ(logged.count(serial), 1u) << "station " << s << " serial " << serial;
    }
}

TEST(Cli_Line, A_Report_On_An_Empty_Server_Database_Says_So_And_Nothing_Else)
{
    Server_Log server("empty");
    ASSERT_FALSE(server.Location.isEmpty());
    const test::Cli_Run report = test::Run_Cli({"report", "--log", server.Location});
    EXPECT_EQ(report.Code, 3) << report;
    EXPECT_EQ(report.Err, "kvd738: " + server.Location + " holds no production log\n") << report;
}

enum class Back_End { Sqlite, Postgres };

class Cli_Counter : public ::testing::TestWithParam<Back_End> {};

// The README's line: a bench per copy of the job, one log. Two stations at once with two
// copies of one job, then runs with a renamed image, without a job and in another form, all
// at one field place: each number is handed out once.
TEST_P(Cli_Counter, Copies_Of_A_Job_A_Renamed_Image_Another_Form_And_Two_Stations_Never_Share_A_Number)
{
    QTemporaryDir dir;
    std::unique_ptr<Server_Log> server;
    QString log = dir.filePath("line.db");
    if (GetParam() == Back_End::Postgres) {
        server = std::make_unique<Server_Log>("copies");
        ASSERT_FALSE(server->Location.isEmpty());
        log = server->Location;
    }
    const QString image = dir.filePath("app.hex"), renamed = dir.filePath("app-v2.hex"), job = dir.filePath("line1.job"),
                  copy = dir.filePath("line1-rev2.job");
    ASSERT_TRUE(QFile::copy(Fixture("blink_avr.hex"), image) && QFile::copy(Fixture("blink_avr.hex"), renamed));
    Station first, second;
    const test::Cli_Run saved = test::Run_Cli(QStringList{"-p", Part} + first.Ports
                                              + QStringList{"--serial", "0xF0:4", "--serial-start", "100000", "--log", log,
                                                            "write", image, "--save-job", job});
    ASSERT_EQ(saved.Code, 0) << saved;
    ASSERT_TRUE(QFile::copy(job, copy));

    first.Start({"--job", job}, 3);
    second.Start({"--job", copy}, 3);
    for (Station* station : {&first, &second}) {
        const test::Cli_Run run = station->Finish(120000);
        EXPECT_EQ(run.Code, 0) << run;
    }
    for (const QStringList& run_line : {QStringList{"--serial", "0xF0:4", "--log", log, "write", renamed},
                                        QStringList{"--serial", "0xF0:4:bcd", "--log", log, "write", image},
                                        QStringList{"--serial", "0xF0:4", "--log", log, "write", image}}) {
        first.Start(run_line, 1);
        const test::Cli_Run run = first.Finish(60000);
        EXPECT_EQ(run.Code, 0) << run;
    }
    const std::unique_ptr<test::Log_Rows> file_rows = server ? nullptr : std::make_unique<test::Log_Rows>(log);
    const test::Log_Rows& rows = server ? *server->Rows : *file_rows;
    std::multiset<qint64> numbers, expected;
    for (const test::Chip_Row& row : rows.Chips()) {
        EXPECT_EQ(row.Status, "passed");
        numbers.insert(row.Serial);
    }
    for (qint64 n = 100000; n < 100000 + 2 * 2 * 3 + 3 * 2; ++n)
        expected.insert(n);
    EXPECT_EQ(numbers, expected);
}

INSTANTIATE_TEST_SUITE_P(Back_Ends, Cli_Counter, ::testing::Values(Back_End::Sqlite, Back_End::Postgres),
                         [](const auto& info) { return info.param == Back_End::Sqlite ? "Sqlite" : "Postgres"; });

} // namespace
} // namespace kvd
