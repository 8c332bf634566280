// A line of stations: eight kvd738 processes of two boards each against one SQLite log or
// one PostgreSQL server, tray after tray. Numbers are never shared and never skipped but
// for spoiled ones; a station killed mid-chip or a server that goes away loses nothing
// finished before, and no chip is programmed that the log does not know.
#include "cli_process.h"
#include "log_rows.h"
#include "server_log.h"
#include "qt_print.h"
#include "serve_process.h"
#include "silent_server.h"
#include "sim_process.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace kvd {
namespace {

using test::Process_Cluster;
using test::Fixture;
using test::Server_Log;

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
    // after the first, then ends. in_child runs in kvd738's process before it starts.
    void Start(const QStringList& production, int rounds, std::function<void()> in_child = {})
    {
        Start_Rounds(production, std::move(in_child));
        Next_Rounds(rounds - 1, true);
    }
    // Starts kvd738's first round; Next_Rounds starts more.
    void Start_Rounds(const QStringList& production, std::function<void()> in_child = {})
    {
        Cli = std::make_unique<test::Cli_Process>(QStringList{"-p", Part, "--repeat"} + Ports + production, Dir.path(),
                                                  std::move(in_child));
    }
    // An Enter for each of rounds rounds; last: its standard input then ends.
    void Next_Rounds(int rounds, bool last)
    {
        Cli->Process.write(QByteArray(rounds, '\n'));
        Cli->Process.waitForBytesWritten(10000); // this thread runs no event loop to write it later
        if (last)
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
bool Run_Until_Mid_Write(Station& station, const QString& log, const test::Log_Rows& rows, int passed,
                         std::function<void()> in_child = {})
{
    station.Start(Production(log) + QStringList{"verify", Fixture("blink_avr.hex")}, 50, std::move(in_child));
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
    // Such a chip may have ended: its end may wait in a station's journal.
    EXPECT_TRUE(report.Out.endsWith("\nunfinished: chips whose end did not reach the log; a station that lost the log "
                                    "keeps such an end in its journal and writes it when it next uses the log\n"))
        << report;
    const test::Cli_Run story =
        test::Run_Cli({"report", "--log", log, "--serial", QString::number(*in_progress.begin())});
    EXPECT_EQ(story.Code, 0) << story;
    EXPECT_TRUE(story.Out.contains(": unfinished: its end did not reach the log; its run ended without it, or station "))
        << story;
    EXPECT_TRUE(story.Out.contains(" keeps the end in its journal until it next uses the log")) << story;
    EXPECT_EQ(rows.Count("running"), 0);
    EXPECT_EQ(rows.Count("unfinished"), running);
    EXPECT_EQ(rows.Count("passed"), finished + 2);
    EXPECT_EQ(rows.Spoiled(), in_progress);
    Expect_Numbers_Whole(rows.Chips(), rows.Spoiled(), size_t(finished + running + 2));
}

// Ctrl-C mid-round: the exchange under way finishes, the boards leave program mode, and
// the chips cut short are recorded as failed, stopped, with their numbers spoiled: they
// count nothing against the yield.
TEST(Cli_Line, Ctrl_C_Mid_Round_Ends_The_Run_With_The_Log_Whole)
{
    const struct {
        const char* Name;
        int Signals; // sent at once
    } cases[] = {
        {"Ctrl-C", 1},
        // timeout(1) signals the program and then its group: one request, not a second Ctrl-C
        {"Ctrl-C twice at once, as timeout sends it", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        QTemporaryDir dir;
        const QString log = dir.filePath("line.db");
        Station station({"--baud", "38400"});
        const test::Log_Rows rows(log);
        ASSERT_TRUE(Run_Until_Mid_Write(station, log, rows, 2));
        for (int sent = 0; sent < c.Signals; ++sent) {
            if (sent > 0)
                QThread::msleep(5); // delivered one by one, not merged into one by the kernel
            ::kill(pid_t(station.Cli->Process.processId()), SIGINT);
        }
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
                EXPECT_EQ(row.Cause, "stopped");
                cut_short.insert(row.Serial);
            }
        EXPECT_EQ(rows.Spoiled(), cut_short);
        // The counts of the last round, the interrupted one, are the log's.
        EXPECT_EQ(rows.Count("passed"), Station::Passed_So_Far(run.Out)) << run;
        Expect_Numbers_Whole(rows.Chips(), rows.Spoiled(), rows.Chips().size());
        const test::Cli_Run report = test::Run_Cli({"report", "--log", log, "--json"});
        ASSERT_EQ(report.Code, 0) << report;
        const QJsonObject row = QJsonDocument::fromJson(report.Out.split('\n').value(0).toUtf8()).object();
        EXPECT_EQ(row["failed_by_cause"].toObject(), (QJsonObject{{"stopped", int(cut_short.size())}})) << report;
        EXPECT_EQ(row["chip_failed"].toInt(), 0) << report;
        EXPECT_EQ(row["yield"].toDouble(), 100.0) << report;
    }
}

// Whether the last line each board got let it out of program mode; with chips_ended, also
// that each board's chip has ended (a chip of write and verify leaves program mode twice).
bool Boards_Left_Program_Mode(const Station& station, bool chips_ended = false)
{
    for (const auto& sim : station.Sims) {
        const QStringList lines = sim->Lines_Received();
        if (lines.isEmpty() || lines.last() != "04" || (chips_ended && lines.count("04") % 2 != 0))
            return false;
    }
    return true;
}

// A signal that ends a station without Ctrl-C, mid-chip: each ends the run as SIGTERM
// does, the exchange under way finished, the boards out of program mode, every chip
// recorded, and says why.
enum class Signal_Source { Hangup, Closed_Pipe, File_Size_Limit };
struct Signal_Case {
    const char* Name;
    Signal_Source Source;
    QString Said;      // the run's last line
    int Passed_Before; // chips passed before the moment mid-write it comes
};

void PrintTo(const Signal_Case& c, std::ostream* out) { *out << c.Name; }

class Cli_Signal : public ::testing::TestWithParam<Signal_Case> {};

TEST_P(Cli_Signal, Ends_The_Run_Like_Sigterm_With_Every_Chip_Recorded)
{
    const Signal_Case& c = GetParam();
    QTemporaryDir dir;
    const QString log = dir.filePath("line.db");
    Station station({"--baud", "38400"});
    const test::Log_Rows rows(log);
    std::function<void()> in_child;
    int pipe_ends[2] = {-1, -1};
    if (c.Source == Signal_Source::Closed_Pipe) {
        // Standard output into a pipe whose reader is this test: closing it is `| head` ending.
        ASSERT_EQ(pipe2(pipe_ends, O_CLOEXEC), 0);
        in_child = [writer = pipe_ends[1]] { dup2(writer, STDOUT_FILENO); };
    } else if (c.Source == Signal_Source::File_Size_Limit) {
        // Standard output into a file already at the limit (far above what the log needs):
        // its first line goes past it.
        const QByteArray path = QFile::encodeName(dir.filePath("out.txt"));
        constexpr rlim_t limit = 64 << 20;
        QFile out(QFile::decodeName(path));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly) && out.resize(qint64(limit)));
        in_child = [path] {
            dup2(open(path.constData(), O_WRONLY | O_APPEND), STDOUT_FILENO);
            const rlimit size{limit, limit};
            setrlimit(RLIMIT_FSIZE, &size);
        };
    }
    const bool mid_write = Run_Until_Mid_Write(station, log, rows, c.Passed_Before, in_child);
    if (c.Source == Signal_Source::Hangup)
        ::kill(pid_t(station.Cli->Process.processId()), SIGHUP);
    for (int end : pipe_ends)
        if (end >= 0)
            close(end);
    ASSERT_TRUE(mid_write);
    const test::Cli_Run run = station.Finish(60000);
    EXPECT_EQ(run.Code, 130) << run;
    EXPECT_TRUE(run.Err.endsWith("kvd738: " + c.Said + "\n")) << run;
    EXPECT_TRUE(Boards_Left_Program_Mode(station));
    EXPECT_EQ(rows.Count("running"), 0);
    EXPECT_GE(rows.Count("passed"), c.Passed_Before);
    EXPECT_GE(rows.Count("failed"), 1) << "the chips under way are cut short";
    Expect_Numbers_Whole(rows.Chips(), rows.Spoiled(), rows.Chips().size());
}

INSTANTIATE_TEST_SUITE_P(
    Signals, Cli_Signal,
    ::testing::Values(
        Signal_Case{"Hangup", Signal_Source::Hangup, "interrupted: the terminal was closed (SIGHUP)", 2},
        Signal_Case{"Closed_Pipe", Signal_Source::Closed_Pipe,
                    "interrupted: the program reading the output has ended (SIGPIPE)", 2},
        Signal_Case{"File_Size_Limit", Signal_Source::File_Size_Limit,
                    "interrupted: a file reached its size limit (SIGXFSZ, ulimit -f)", 0}),
    [](const auto& info) { return std::string(info.param.Name); });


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
    Process_Cluster().Stop();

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
    ASSERT_TRUE(Process_Cluster().Start()) << Process_Cluster().Error().toStdString();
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

// A server restarted between rounds, as its administrator restarts it, ends the station's
// sessions: the next round opens them again and is recorded, and so is the one after.
TEST(Cli_Line, A_Server_Restarted_Between_Rounds_Records_The_Next_Round)
{
    Server_Log server("restarted");
    ASSERT_FALSE(server.Location.isEmpty());
    Station bench;
    bench.Start_Rounds(Production(server.Location));
    QString out, err;
    ASSERT_TRUE(bench.Cli->Wait_For(out, err, "round 1 done")) << out.toStdString() << err.toStdString();
    ASSERT_TRUE(Process_Cluster().Restart()) << Process_Cluster().Error().toStdString();
    bench.Next_Rounds(1, false);
    ASSERT_TRUE(bench.Cli->Wait_For(out, err, "round 2 done")) << out.toStdString() << err.toStdString();
    bench.Next_Rounds(1, true);
    test::Cli_Run run = bench.Finish(60000);
    run.Out.prepend(out);
    run.Err.prepend(err);
    EXPECT_EQ(run.Code, 0) << run;
    EXPECT_TRUE(run.Out.contains("round 3 done; so far 6 passed, 0 failed")) << run;
    server.Connect();
    EXPECT_EQ(server.Rows->Count("passed"), 6);
    Expect_Numbers_Whole(server.Rows->Chips(), {}, 6);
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

// A case's log on its back end: a file in dir, or a database of the server's named after name.
QString Log_Of(Back_End back_end, const QTemporaryDir& dir, std::unique_ptr<Server_Log>& server, const QString& name)
{
    if (back_end == Back_End::Sqlite)
        return dir.filePath("line.db");
    server = std::make_unique<Server_Log>(name);
    EXPECT_FALSE(server->Location.isEmpty());
    return server->Location;
}

class Cli_Counter : public ::testing::TestWithParam<Back_End> {};

// The README's line: a bench per copy of the job, one log. Two stations at once with two
// copies of one job, then runs with a renamed image, without a job and in another form, all
// at one field place: each number is handed out once.
TEST_P(Cli_Counter, Copies_Of_A_Job_A_Renamed_Image_Another_Form_And_Two_Stations_Never_Share_A_Number)
{
    QTemporaryDir dir;
    std::unique_ptr<Server_Log> server;
    const QString log = Log_Of(GetParam(), dir, server, "copies");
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

// The log's server stopped mid-round: each chip finishes and passes, but the log cannot
// take its end. The round's summary says of each that it passed and was not recorded, with
// the chip's own time, as the chip_ended line has it; the log's error is said above it.
TEST(Cli_Line, A_Chip_That_Passed_But_Could_Not_Be_Recorded_Says_So_In_The_Summary)
{
    Server_Log server("not_recorded");
    ASSERT_FALSE(server.Location.isEmpty());
    // Started again however the case ends: the server is the other cases' too.
    const std::unique_ptr<test::Postgres_Cluster, void (*)(test::Postgres_Cluster*)> restart(
        &Process_Cluster(), [](test::Postgres_Cluster* cluster) { cluster->Start(); });
    Station station({"--baud", "38400"});
    ASSERT_TRUE(Run_Until_Mid_Write(station, server.Location, *server.Rows, 0));
    Process_Cluster().Stop();
    const test::Cli_Run run = station.Finish(120000);
    EXPECT_EQ(run.Code, 3) << run;
    EXPECT_TRUE(run.Err.contains("kvd738: " + station.Dir.filePath("COM1") + ": production log " + server.Location + ": "))
        << run;
    static const QRegularExpression row("^(\\S+/COM[12]) +(.+?) +(\\d+\\.\\d) s$", QRegularExpression::MultilineOption);
    std::map<QString, QString> results;
    for (auto match = row.globalMatch(run.Out); match.hasNext();) {
        const QRegularExpressionMatch m = match.next();
        results[m.captured(1)] = m.captured(2);
        // The chip's own time: begun before the server stopped, it cannot have lasted longer
        // than the whole run, nor be the log's wait alone.
        EXPECT_GT(m.captured(3).toDouble(), 0.5) << run;
    }
    const QString words = "passed, not recorded: the log could not take the chip's end (3)";
    EXPECT_EQ(results, (std::map<QString, QString>{{station.Dir.filePath("COM1"), words}, {station.Dir.filePath("COM2"), words}}))
        << run;
}

class Cli_Station_Name : public ::testing::TestWithParam<Back_End> {};

// Two gangs on one computer, one log: one named by --station, the other by its job's
// station=; a run given neither takes the configuration file's name, and without that the
// host name. Each is a station of its own in report --by station, in the trail and on the
// line's page.
TEST_P(Cli_Station_Name, Two_Gangs_On_One_Computer_Are_Two_Stations)
{
    QTemporaryDir dir;
    std::unique_ptr<Server_Log> server;
    const QString log = Log_Of(GetParam(), dir, server, "stations");
    Station first, second;
    const QString job = dir.filePath("second.job");
    const test::Cli_Run saved = test::Run_Cli(QStringList{"-p", Part} + second.Ports + QStringList{"--station", "bench-2"}
                                              + Production(log) + QStringList{"--save-job", job});
    ASSERT_EQ(saved.Code, 0) << saved;
    first.Start(Production(log) + QStringList{"--station", "bench-1"}, 1);
    second.Start({"--job", job}, 1);
    for (Station* station : {&first, &second}) {
        const test::Cli_Run run = station->Finish(120000);
        EXPECT_EQ(run.Code, 0) << run;
    }
    // The configuration file names the computer's station, then (gone) the host name does.
    const QString config = QDir(qEnvironmentVariable("KVD738_CONFIG_DIR")).filePath("kvd738.conf");
    QFile file(config);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write("# this computer\nstation = bench-3\n") > 0);
    file.close();
    for (int run = 0; run < 2; ++run) {
        first.Start(Production(log), 1);
        const test::Cli_Run ended = first.Finish(120000);
        EXPECT_EQ(ended.Code, 0) << ended;
        QFile::remove(config);
    }

    const test::Cli_Run report = test::Run_Cli({"report", "--log", log, "--by", "station", "--csv"});
    ASSERT_EQ(report.Code, 0) << report;
    std::map<QString, int> chips;
    for (const QString& line : report.Out.split("\r\n", Qt::SkipEmptyParts).mid(1))
        chips[line.section(',', 0, 0)] = line.section(',', 1, 1).toInt();
    EXPECT_EQ(chips, (std::map<QString, int>{{"bench-1", 2}, {"bench-2", 2}, {"bench-3", 2}, {QSysInfo::machineHostName(), 2}}))
        << report;
    // The job's opening is the second station's act.
    const test::Cli_Run trail = test::Run_Cli({"report", "--log", log, "--trail", "--csv"});
    ASSERT_EQ(trail.Code, 0) << trail;
    EXPECT_TRUE(trail.Out.contains(QRegularExpression(",bench-2,[^,]*,,,,job_opened,"))) << trail;

    test::Serve_Process page(log);
    QStringList shown;
    for (const QJsonValue station : test::Json_Of(page.Get("/api/v1/summary"))["stations"].toArray())
        shown << station["station"].toString();
    shown.sort();
    QStringList expected{"bench-1", "bench-2", "bench-3", QSysInfo::machineHostName()};
    expected.sort();
    EXPECT_EQ(shown, expected);
}

INSTANTIATE_TEST_SUITE_P(Back_Ends, Cli_Station_Name, ::testing::Values(Back_End::Sqlite, Back_End::Postgres),
                         [](const auto& info) { return info.param == Back_End::Sqlite ? "Sqlite" : "Postgres"; });

// A log server that stops answering: a port that takes the connection and never answers,
// or the line's server with its processes stopped after the chips began. The run ends
// with exit 3 naming the server within the time-out (the default, or one the address
// sets), or with 130 within a second of Ctrl-C; the boards leave program mode, and the
// chips that passed meanwhile are kept in the station's journal, written as passed by the
// next run on the log, which says so.
struct Silent_Log_Case {
    const char* Name;
    bool Stopped_Server; // else a port that never answers
    bool Ctrl_C;
    QString Settings;        // the address's query
    double Time_Out_Seconds; // what the run may wait on the server
};

void PrintTo(const Silent_Log_Case& c, std::ostream* out) { *out << c.Name; }

class Cli_Silent_Log : public ::testing::TestWithParam<Silent_Log_Case> {};

TEST_P(Cli_Silent_Log, Ends_The_Run_In_Time_With_The_Boards_Out_Of_Program_Mode)
{
    const Silent_Log_Case& c = GetParam();
    test::Silent_Server port;
    std::unique_ptr<Server_Log> server;
    QString log;
    if (c.Stopped_Server) {
        server = std::make_unique<Server_Log>("silent");
        ASSERT_FALSE(server->Location.isEmpty());
        log = server->Location + (c.Settings.isEmpty() ? "" : "?" + c.Settings);
    } else {
        ASSERT_NE(port.Port, 0);
        log = port.Address(c.Settings);
    }
    // Thawed however the case ends: the server is the other cases' too.
    const std::unique_ptr<test::Postgres_Cluster, void (*)(test::Postgres_Cluster*)> thaw(
        c.Stopped_Server ? &Process_Cluster() : nullptr, [](test::Postgres_Cluster* cluster) { cluster->Thaw(); });

    Station station({"--baud", "38400"});
    QElapsedTimer clock;
    if (c.Stopped_Server) {
        ASSERT_TRUE(Run_Until_Mid_Write(station, log, *server->Rows, 1));
        // Each board's chip has its number and row by now; the server stops where it stands.
        ASSERT_TRUE(Process_Cluster().Freeze()) << Process_Cluster().Error().toStdString();
        clock.start();
        if (c.Ctrl_C) { // once the chips have ended and their ends wait on the server
            QDeadlineTimer deadline(60000);
            while (!Boards_Left_Program_Mode(station, true) && !deadline.hasExpired())
                QThread::msleep(5);
            QThread::msleep(500);
        }
    } else {
        station.Start(Production(log), 1);
        clock.start();
        if (c.Ctrl_C)
            QThread::msleep(1000);
    }
    if (c.Ctrl_C) {
        ::kill(pid_t(station.Cli->Process.processId()), SIGINT);
        clock.start();
    }
    const test::Cli_Run run = station.Finish(c.Time_Out_Seconds * 1000 + 60000);
    const double waited = clock.elapsed() / 1000.0;
    std::printf("[ figures  ] %s: the run ended %.2f s after %s\n", c.Name, waited,
                c.Ctrl_C ? "Ctrl-C" : c.Stopped_Server ? "the server stopped" : "it started");
    if (c.Ctrl_C) {
        EXPECT_EQ(run.Code, 130) << run;
        EXPECT_TRUE(run.Err.endsWith("kvd738: interrupted\n")) << run;
        EXPECT_LT(waited, 1.0 + 1.0) << "within a second of Ctrl-C, with a margin for a loaded machine";
    } else {
        EXPECT_EQ(run.Code, 3) << run;
        // Named with the server and the reason; a board's own line begins with its port.
        EXPECT_TRUE(run.Err.contains(QRegularExpression("^kvd738: (\\S+: )?production log " + QRegularExpression::escape(log)
                                                            + ": .{5,}$",
                                                        QRegularExpression::MultilineOption)))
            << run;
        // The rest of the chip, the time-out, and a generous margin.
        EXPECT_LT(waited, c.Time_Out_Seconds + 20) << run;
    }
    if (!c.Stopped_Server) {
        for (const auto& sim : station.Sims)
            EXPECT_TRUE(sim->Lines_Received().isEmpty()) << "no board is sent anything before the log is there";
        return;
    }
    if (!c.Ctrl_C) {
        EXPECT_TRUE(run.Err.contains("no answer from the server within " + QString::number(c.Time_Out_Seconds) + " s")) << run;
    }
    EXPECT_TRUE(Boards_Left_Program_Mode(station, true));
    const QStringList kept = run.Err.split('\n').filter(QRegularExpression(
        "^kvd738: .*: chip \\d+ \\(passed, serial \\d+\\) is kept in .* until the log can take it: the next run on this log writes it$"));
    EXPECT_EQ(kept.size(), 2) << run;

    Process_Cluster().Thaw();
    server->Connect();
    Station next;
    next.Start(Production(log), 1);
    const test::Cli_Run second = next.Finish(60000);
    EXPECT_EQ(second.Code, 0) << second;
    const QStringList written = second.Err.split('\n').filter(QRegularExpression(
        "^kvd738: production log " + QRegularExpression::escape(log) + ": chip \\d+ \\(passed, serial \\d+\\), kept in .*, is written into the log$"));
    EXPECT_EQ(written.size(), 2) << second;
    const std::vector<test::Chip_Row> chips = server->Rows->Chips();
    EXPECT_EQ(server->Rows->Count("passed"), int(chips.size())) << "every chip passed, those kept too";
    Expect_Numbers_Whole(chips, {}, chips.size());
}

INSTANTIATE_TEST_SUITE_P(
    How_The_Server_Is_Silent, Cli_Silent_Log,
    ::testing::Values(Silent_Log_Case{"Silent_Port_Default_Time_Out", false, false, "", 10},
                      Silent_Log_Case{"Silent_Port_Ctrl_C", false, true, "", 10},
                      Silent_Log_Case{"Stopped_Server_Time_Out_In_The_Address", true, false,
                                      "options=-c%20statement_timeout%3D3000", 3},
                      Silent_Log_Case{"Stopped_Server_Ctrl_C", true, true, "", 10}),
    [](const auto& info) { return std::string(info.param.Name); });

} // namespace
} // namespace kvd
