// Station driven as an operator drives it, through its fields, keys and buttons, and read
// through the accessibility interfaces, on real simulators over pseudo-terminals with a
// real SQLite log.
#include "station_line.h"

#include "cli_process.h"
#include "control_port.h"
#include "job_signature.h"
#include "port_lock.h"
#include "station_json.h"
#include "supervisors.h"

#include <QAccessible>
#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFrame>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <set>

#include <csignal>

#include <unistd.h>

namespace kvd {
namespace {

TEST(Station, A_Round_On_Four_Sites_Shows_Four_Passes_With_Distinct_Serials_That_The_Log_Holds)
{
    Line line({Line::Chip(), Line::Chip(), Line::Chip(), Line::Chip()});
    Operator op(line, "");
    ASSERT_TRUE(Wait_Until([&] { return op.Readiness().contains("operator"); })) << op.Readiness().toStdString();
    op.Key(Qt::Key_Space);
    QTest::qWait(300);
    for (size_t b = 0; b < 4; ++b)
        EXPECT_EQ(line.Erases(b), 0) << "no chip before the operator is known";

    QTest::keyClicks(op.Field("txtOperator"), "badge 4711");
    QTest::keyClick(op.Field("txtOperator"), Qt::Key_Return);
    ASSERT_TRUE(op.Wait_Ready()) << op.Readiness().toStdString();
    EXPECT_EQ(Spoken(op.Button("cmdSite2")), "Start site 2 (" + line.Boards[1]->Folder() + "/COM1): waiting for a chip");
    op.Key(Qt::Key_Space);
    std::set<qint64> serials;
    for (int site = 1; site <= 4; ++site) {
        ASSERT_TRUE(op.Wait_Shows(site, "PASS")) << op.Tile_Says(site).toStdString();
        serials.insert(Serial_On(op.Tile_Says(site)));
    }
    EXPECT_EQ(serials, (std::set<qint64>{100000, 100001, 100002, 100003}));

    test::Log_Rows rows(line.Log);
    std::set<qint64> logged;
    for (const test::Chip_Row& row : rows.Chips()) {
        EXPECT_EQ(row.Status, "passed");
        logged.insert(row.Serial);
    }
    EXPECT_EQ(logged, serials);
    EXPECT_EQ(Column(rows, "SELECT DISTINCT \"operator\" FROM chips"), QStringList{"badge 4711"});

    // A chip looked up by its serial number: the log's own story of it, or why there is none.
    auto* story = op.Window.findChild<QPlainTextEdit*>("txtChip");
    for (const auto& [serial, says] : {std::pair<QString, QString>{"100002", "serial 100002 "},
                                       {"100099", "serial 100099 was never handed out"}}) {
        op.Field("txtLookUp")->clear();
        QTest::keyClicks(op.Field("txtLookUp"), serial);
        QTest::keyClick(op.Field("txtLookUp"), Qt::Key_Return);
        EXPECT_TRUE(Wait_Until([&] { return story->toPlainText().startsWith(says); })) << story->toPlainText().toStdString();
        EXPECT_EQ(story->toPlainText().contains("badge 4711"), serial == "100002") << story->toPlainText().toStdString();
    }

    // A second round, by Enter: the totals on screen are the report's of the same log.
    op.Key(Qt::Key_Return);
    ASSERT_TRUE(Wait_Until([&] { return rows.Count("passed") == 8 && op.Totals().startsWith("passed 8"); }))
        << op.Totals().toStdString();
    test::Cli_Process report({"report", "--log", line.Log, "--json"}, {});
    const test::Cli_Run run = report.Finish();
    ASSERT_EQ(run.Code, 0) << run.Err.toStdString();
    int chips = 0, passed = 0;
    for (const QString& text : run.Out.split('\n', Qt::SkipEmptyParts)) {
        const QJsonObject row = QJsonDocument::fromJson(text.toUtf8()).object();
        chips += row["chips"].toInt();
        passed += row["passed"].toInt();
    }
    EXPECT_TRUE(op.Totals().startsWith(QString("passed %1   failed %2   yield 100.0%").arg(passed).arg(chips - passed)))
        << op.Totals().toStdString();
    EXPECT_EQ(chips, 8);
}

// The socket's check comes before a job's first operation: one that begins with its write
// still programs each chip's own number, which its verify then finds.
TEST(Station, A_Job_That_Begins_With_Its_Write_Programs_Each_Chip_Its_Own_Number)
{
    Line line({Line::Chip(), Line::Chip()}, {}, false);
    Operator op(line);
    ASSERT_TRUE(op.Wait_Ready()) << op.Readiness().toStdString();
    op.Key(Qt::Key_Space);
    ASSERT_TRUE(op.Wait_Shows(1, "PASS") && op.Wait_Shows(2, "PASS")) << op.Tile_Says(1).toStdString();
    EXPECT_EQ((std::set<qint64>{Serial_On(op.Tile_Says(1)), Serial_On(op.Tile_Says(2))}),
              (std::set<qint64>{100000, 100001}));
    EXPECT_EQ(test::Log_Rows(line.Log).Count("passed"), 2);
}

// A fast operator never waits for the slowest socket: a site's key starts it alone, and
// it ends and starts again while the others still work. Each chip is erased once.
TEST(Station, A_Site_Started_Alone_Runs_While_The_Others_Work_And_Each_Chip_Is_Programmed_Once)
{
    Line line({Line::Slow_Chip(), Line::Slow_Chip(), Line::Chip()});
    Operator op(line);
    ASSERT_TRUE(op.Wait_Ready()) << op.Readiness().toStdString();
    op.Key(Qt::Key_1);
    op.Key(Qt::Key_2);
    ASSERT_TRUE(op.Wait_Shows(1, "working") && op.Wait_Shows(2, "working"));
    op.Key(Qt::Key_1); // a site at work is not started twice
    op.Button("cmdSite3")->click();
    ASSERT_TRUE(op.Wait_Shows(3, "PASS")) << op.Tile_Says(3).toStdString();
    EXPECT_TRUE(op.Shows(1, "working"));
    op.Key(Qt::Key_3);
    auto* counts = op.Window.findChild<QLabel*>("lblCounts3");
    ASSERT_TRUE(Wait_Until([&] { return counts->text() == "passed 2, failed 0"; })) << counts->text().toStdString();
    ASSERT_TRUE(op.Wait_Shows(1, "PASS") && op.Wait_Shows(2, "PASS"));

    EXPECT_EQ(line.Erases(0), 1);
    EXPECT_EQ(line.Erases(1), 1);
    EXPECT_EQ(line.Erases(2), 2);
    test::Log_Rows rows(line.Log);
    EXPECT_EQ(rows.Count("passed"), 4);
    EXPECT_EQ(rows.Chips().size(), 4u);
}

// No chip, or not the job's, is said in plain words before anything is erased, and is no
// chip of the log; the right chip put in then passes.
TEST(Station, A_Site_Started_With_An_Empty_Socket_Or_A_Wrong_Chip_Says_So_And_Erases_Nothing)
{
    Line line({QStringList{"--socket", "empty"}});
    Sim_Process& board = *line.Boards[0];
    Operator op(line);
    ASSERT_TRUE(op.Wait_Ready()) << op.Readiness().toStdString();
    struct Case {
        QString Insert; // "" for an empty socket
        QString Says;
    };
    const Case cases[] = {
        {"", "FAIL, id: no chip in the socket?"},
        {"AT89C4051", "FAIL, id: wrong chip: signature 1E41 (the AT89C2051's is 1E21)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Says.toStdString());
        if (!c.Insert.isEmpty()) {
            ASSERT_EQ(board.Socket_Command("insert " + c.Insert), "ok");
        }
        const qsizetype sent = board.Lines_Received().size();
        op.Key(Qt::Key_1);
        ASSERT_TRUE(Wait_Until([&] { return board.Lines_Received().size() > sent && op.Tile_Says(1).endsWith(c.Says); }))
            << op.Tile_Says(1).toStdString();
        EXPECT_EQ(line.Erases(0), 0);
        EXPECT_EQ(test::Log_Rows(line.Log).Chips().size(), 0u);
    }
    ASSERT_EQ(board.Socket_Command("remove"), "ok");
    ASSERT_EQ(board.Socket_Command("insert " + Part), "ok");
    op.Key(Qt::Key_1);
    ASSERT_TRUE(op.Wait_Shows(1, "PASS")) << op.Tile_Says(1).toStdString();
    EXPECT_EQ(line.Erases(0), 1);
}

// K failures in a row take that site out with a red banner; the others go on, and it
// comes back once the operator puts it back.
TEST(Station, Failures_In_A_Row_Take_The_Site_Out_Until_It_Is_Put_Back)
{
    Line_Rules rules;
    rules.Failures_In_A_Row = 2;
    Line line({Failing_Chip(), Line::Chip()}, rules);
    Operator op(line);
    ASSERT_TRUE(op.Wait_Ready()) << op.Readiness().toStdString();
    for (int round = 1; round <= 2; ++round) {
        op.Key(Qt::Key_Space);
        ASSERT_TRUE(Wait_Until([&] { return test::Log_Rows(line.Log).Chips().size() == size_t(2 * round); }));
        ASSERT_TRUE(op.Wait_Shows(2, "PASS"));
    }
    ASSERT_TRUE(op.Wait_Shows(1, "taken out")) << op.Tile_Says(1).toStdString();
    EXPECT_TRUE(op.Banners().contains("Site 1 (" + line.Boards[0]->Folder() + "/COM1) is taken out after 2 failures"))
        << op.Banners().toStdString();
    const qsizetype sent = line.Boards[0]->Lines_Received().size();
    op.Key(Qt::Key_1);
    op.Key(Qt::Key_Space);
    ASSERT_TRUE(Wait_Until([&] { return test::Log_Rows(line.Log).Chips().size() == 5; }));
    ASSERT_TRUE(op.Wait_Shows(2, "PASS"));
    EXPECT_EQ(line.Boards[0]->Lines_Received().size(), sent) << "the site out is sent nothing";
    EXPECT_TRUE(Spoken(op.Button("cmdSite1")).startsWith("Put back site 1"));

    op.Button("cmdSite1")->click();
    EXPECT_TRUE(Wait_Until([&] { return op.Banners().isEmpty(); })) << op.Banners().toStdString();
    op.Key(Qt::Key_1);
    ASSERT_TRUE(Wait_Until([&] { return test::Log_Rows(line.Log).Chips().size() == 6; }));
    EXPECT_TRUE(op.Wait_Shows(1, "FAIL")) << op.Tile_Says(1).toStdString();
    const QString port = line.Boards[0]->Folder() + "/COM1";
    Expect_Line_Events(line.Log, {"site_out|" + port + "|Ann", "site_back|" + port + "|Ann"});
}

// A lot that is complete stops the line with a message, and no round passes its size; a
// yield below the alarm stops it until the operator acknowledges it.
TEST(Station, A_Complete_Lot_And_A_Yield_Alarm_Stop_The_Line)
{
    struct Case {
        const char* Name;
        Line_Rules Rules;
        QStringList First_Board;
        int Chips_Before_Stop;
        QString Banner;
        QStringList Events;
    };
    Line_Rules lot, alarm;
    lot.Lot_Size = 3;
    alarm.Alarm = Line_Rules::Yield_Alarm{90, 2};
    const Case cases[] = {
        {"lot", lot, Line::Chip(), 3, "The lot is complete: 3 chips passed", {"lot_complete||Ann"}},
        {"alarm", alarm, Failing_Chip(), 2, "Yield 50.0% is below the alarm's 90% after 2 chips",
         {"yield_alarm||Ann", "alarm_acknowledged||Ann"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Line line({c.First_Board, Line::Chip()}, c.Rules);
        Operator op(line);
        ASSERT_TRUE(op.Wait_Ready()) << op.Readiness().toStdString();
        test::Log_Rows rows(line.Log);
        const Station& state = op.Window.State();
        const auto ended = [&] { return state.Totals().Passed + state.Totals().Failed; };
        const auto idle = [&] { return !state.Working(); };
        while (ended() < c.Chips_Before_Stop) {
            const int before = ended();
            op.Key(Qt::Key_Space);
            ASSERT_TRUE(Wait_Until([&] { return ended() > before && idle(); }));
        }
        ASSERT_TRUE(Wait_Until([&] { return op.Banners().contains(c.Banner); })) << op.Banners().toStdString();
        EXPECT_EQ(rows.Chips().size(), size_t(c.Chips_Before_Stop)) << "no round went past the rule";
        EXPECT_TRUE(op.Readiness().startsWith("NOT READY")) << op.Readiness().toStdString();
        op.Key(Qt::Key_Space);
        op.Key(Qt::Key_2);
        QTest::qWait(300);
        EXPECT_EQ(rows.Chips().size(), size_t(c.Chips_Before_Stop));
        if (c.Rules.Alarm) {
            ASSERT_TRUE(op.Button("cmdAcknowledge")->isVisible());
            op.Button("cmdAcknowledge")->click();
            EXPECT_TRUE(op.Wait_Ready()) << op.Readiness().toStdString();
            op.Key(Qt::Key_2);
            ASSERT_TRUE(Wait_Until([&] { return rows.Chips().size() == size_t(c.Chips_Before_Stop + 1); }));
        }
        Expect_Line_Events(line.Log, c.Events);
    }
}

// Stop finishes the chips in work: every board leaves program mode, and every chip begun
// is recorded, none left running, as stopped; the line is ready to start again: a stop is
// no failure of the chips, so no site goes out for failures in a row and no yield alarm is
// raised, however strict the rules.
TEST(Station, Stop_Mid_Round_Leaves_Every_Board_Out_Of_Program_Mode_With_Its_Chip_Recorded)
{
    Line_Rules strict;
    strict.Failures_In_A_Row = 1;
    strict.Alarm = Line_Rules::Yield_Alarm{90, 1};
    Line line({Line::Slow_Chip(), Line::Slow_Chip()}, strict);
    Operator op(line);
    ASSERT_TRUE(op.Wait_Ready()) << op.Readiness().toStdString();
    op.Button("cmdStart")->click();
    ASSERT_TRUE(Wait_Until([&] {
        return op.Tile_Says(1).contains("write") && op.Tile_Says(2).contains("write");
    })) << op.Tile_Says(1).toStdString();
    op.Button("cmdStop")->click();
    ASSERT_TRUE(op.Wait_Shows(1, "FAIL") && op.Wait_Shows(2, "FAIL")) << op.Tile_Says(1).toStdString();
    EXPECT_TRUE(op.Tile_Says(1).contains("interrupted")) << op.Tile_Says(1).toStdString();
    for (const auto& board : line.Boards)
        EXPECT_EQ(board->Lines_Received().last(), "04") << "out of program mode";
    test::Log_Rows rows(line.Log);
    EXPECT_EQ(rows.Chips().size(), 2u);
    EXPECT_EQ(rows.Count("running"), 0);
    EXPECT_EQ(rows.Count("failed"), 2);
    for (const test::Chip_Row& row : rows.Chips())
        EXPECT_EQ(row.Cause, "stopped");
    Expect_Line_Events(line.Log, {"stopped||Ann"});
    ASSERT_TRUE(op.Wait_Ready()) << op.Readiness().toStdString();
    const Run_Counts totals = op.Window.State().Totals();
    EXPECT_EQ(totals.Failed, 2);
    EXPECT_EQ(totals.Chip_Failed, 0);
    EXPECT_FALSE(op.Window.State().Alarm_Raised());
    EXPECT_TRUE(op.Banners().isEmpty()) << op.Banners().toStdString();
    op.Key(Qt::Key_Space);
    EXPECT_TRUE(op.Wait_Shows(1, "working"));
}

// A board pulled mid-chip shows on its tile and in a banner that says what to do; the
// other board's chip passes and it starts again.
TEST(Station, A_Pulled_Board_Shows_On_Its_Tile_And_The_Others_Go_On)
{
    Line line({Line::Slow_Chip(), Line::Chip()});
    Operator op(line);
    ASSERT_TRUE(op.Wait_Ready()) << op.Readiness().toStdString();
    op.Key(Qt::Key_Space);
    ASSERT_TRUE(Wait_Until([&] { return op.Tile_Says(1).contains("write"); })) << op.Tile_Says(1).toStdString();
    line.Pull(0);
    ASSERT_TRUE(op.Wait_Shows(1, "unreachable")) << op.Tile_Says(1).toStdString();
    EXPECT_TRUE(op.Banners().contains("Site 1 (") && op.Banners().contains("Plug its board back in"))
        << op.Banners().toStdString();
    ASSERT_TRUE(op.Wait_Shows(2, "PASS"));
    op.Key(Qt::Key_2);
    ASSERT_TRUE(Wait_Until([&] { return op.Tile_Says(2).contains("passed 2") || test::Log_Rows(line.Log).Count("passed") == 2; }));
    EXPECT_TRUE(op.Wait_Shows(2, "PASS"));
    test::Log_Rows rows(line.Log);
    EXPECT_EQ(rows.Count("running"), 0);
    EXPECT_EQ(rows.Count("passed"), 2);
}

// The log's server stopped mid-round: the chips in work finish and leave program mode, their
// ends kept for the log; a banner says what and what to do, and no chip starts. Once the
// server is back, START opens the log again, which takes the kept ends: each chip once, none
// lost, and the line goes on with the next numbers.
TEST(Station, A_Log_Server_Stopped_Mid_Round_Holds_The_Line_Until_It_Is_Back_And_Loses_No_Chip)
{
    Server_Log server("stopped_mid_round");
    ASSERT_FALSE(server.Location.isEmpty());
    Line line({Line::Slow_Chip(), Line::Slow_Chip()}, {}, true, server.Location);
    Operator op(line);
    ASSERT_TRUE(op.Wait_Ready()) << op.Readiness().toStdString();
    op.Key(Qt::Key_Space);
    ASSERT_TRUE(Wait_Until([&] {
        return op.Tile_Says(1).contains("write") && op.Tile_Says(2).contains("write");
    })) << op.Tile_Says(1).toStdString();
    Process_Cluster().Stop();

    ASSERT_TRUE(Wait_Until([&] {
        return !op.Banners().isEmpty() && !op.Shows(1, "working") && !op.Shows(2, "working");
    })) << op.Tile_Says(1).toStdString();
    for (const auto& board : line.Boards)
        EXPECT_EQ(board->Lines_Received().last(), "04") << "out of program mode";
    const QString banner = op.Banners();
    EXPECT_TRUE(banner.startsWith("The log cannot record: ") && banner.contains(server.Location)) << banner.toStdString();
    EXPECT_TRUE(banner.contains(") is kept in ")) << "where the chip's end waits for the log: " << banner.toStdString();
    EXPECT_TRUE(banner.endsWith("Bring the log back, then press START")) << banner.toStdString();
    EXPECT_TRUE(op.Readiness().startsWith("NOT READY: The log cannot record")) << op.Readiness().toStdString();
    // The chips passed: their ends wait for the log, but they are good chips, not failures.
    EXPECT_TRUE(op.Shows(1, "PASS") && op.Shows(2, "PASS")) << op.Tile_Says(1).toStdString() << " / "
                                                            << op.Tile_Says(2).toStdString();
    EXPECT_TRUE(op.Totals().startsWith("passed 2   failed 0")) << op.Totals().toStdString();
    for (Qt::Key key : {Qt::Key_1, Qt::Key_2, Qt::Key_Space, Qt::Key_1})
        op.Key(key);
    QTest::qWait(500);
    EXPECT_EQ(line.Erases(0), 1) << "no chip starts while the log cannot record";
    EXPECT_EQ(line.Erases(1), 1);
    EXPECT_TRUE(op.Readiness().startsWith("NOT READY")) << op.Readiness().toStdString();

    ASSERT_TRUE(Process_Cluster().Start()) << Process_Cluster().Error().toStdString();
    op.Key(Qt::Key_Space);
    ASSERT_TRUE(op.Wait_Ready()) << op.Readiness().toStdString();
    EXPECT_EQ(op.Banners(), "");
    server.Connect();
    std::set<qint64> serials;
    for (const test::Chip_Row& row : server.Rows->Chips()) {
        EXPECT_EQ(row.Status, "passed") << row.Serial;
        serials.insert(row.Serial);
    }
    EXPECT_EQ(serials, (std::set<qint64>{100000, 100001}));

    op.Key(Qt::Key_Space);
    ASSERT_TRUE(Wait_Until([&] { return server.Rows->Count("passed") == 4; }));
    ASSERT_TRUE(op.Wait_Shows(1, "PASS") && op.Wait_Shows(2, "PASS")) << op.Tile_Says(1).toStdString();
    EXPECT_EQ((std::set<qint64>{Serial_On(op.Tile_Says(1)), Serial_On(op.Tile_Says(2))}),
              (std::set<qint64>{100002, 100003}));
    EXPECT_EQ(server.Rows->Chips().size(), 4u);
}

// Two gangs on one computer, one log: one Station named on its command line (--station),
// the other by its job's station=. Each one's chips, line events and acts carry its own name,
// and its control port says it.
TEST(Station, Two_Gangs_On_One_Computer_Are_Two_Stations_In_The_Log)
{
    Line first({Line::Chip()});
    Line second({Line::Chip()}, {}, true, first.Log);
    std::string error;
    std::optional<Production_Job> job = Read_Job(second.Job.toStdString(), error);
    ASSERT_TRUE(job) << error;
    job->Station = "bench-2";
    ASSERT_TRUE(Write_Job(second.Job.toStdString(), *job, error)) << error;
    Operator one(first, "Ann", {}, "bench-1");
    Operator two(second, "Ben");
    for (Operator* op : {&one, &two}) {
        ASSERT_TRUE(op->Wait_Ready()) << op->Readiness().toStdString();
        op->Key(Qt::Key_Space);
        ASSERT_TRUE(op->Wait_Shows(1, "PASS")) << op->Tile_Says(1).toStdString();
        op->Button("cmdStop")->click(); // a line event
    }
    EXPECT_EQ(one.Window.State().Name(), "bench-1");
    EXPECT_EQ(two.Window.State().Name(), "bench-2");
    EXPECT_EQ(Station_Json(two.Window.State())["station"], "bench-2");
    const test::Log_Rows rows(first.Log);
    const QStringList both{"bench-1", "bench-2"};
    EXPECT_EQ(Column(rows, "SELECT DISTINCT station FROM chips ORDER BY station"), both);
    ASSERT_TRUE(Wait_Until([&] { return Column(rows, "SELECT DISTINCT station FROM line_events ORDER BY station") == both; }));
    EXPECT_EQ(Column(rows, "SELECT DISTINCT station FROM trail WHERE kind = 'job_opened' ORDER BY station"), both);
}

// The server restarted between rounds, as its administrator restarts it, ends every session
// the station holds: the next round and the site it takes out are recorded all the same.
// Then, with the server away, a site put back is kept for the log (the banner says where),
// and written with the log's return, once.
TEST(Station, A_Log_Server_Restarted_Between_Rounds_Records_The_Next_Round_And_A_Line_Event_Outlives_An_Outage)
{
    Server_Log server("restarted");
    ASSERT_FALSE(server.Location.isEmpty());
    Line_Rules rules;
    rules.Failures_In_A_Row = 1;
    Line line({Failing_Chip(), Line::Chip()}, rules, true, server.Location);
    Operator op(line);
    const QString port = line.Boards[0]->Folder() + "/COM1";
    const auto events = [&] {
        return Column(*server.Rows, "SELECT kind || '|' || port FROM line_events ORDER BY id");
    };
    ASSERT_TRUE(op.Wait_Ready()) << op.Readiness().toStdString();
    op.Key(Qt::Key_Space);
    ASSERT_TRUE(op.Wait_Shows(1, "taken out") && op.Wait_Shows(2, "PASS")) << op.Tile_Says(1).toStdString();
    op.Button("cmdSite1")->click();
    ASSERT_TRUE(Wait_Until([&] { return events() == QStringList{"site_out|" + port, "site_back|" + port}; }))
        << events().join(", ").toStdString();

    ASSERT_TRUE(Process_Cluster().Restart()) << Process_Cluster().Error().toStdString();
    server.Connect();
    op.Key(Qt::Key_Space);
    ASSERT_TRUE(Wait_Until([&] { return server.Rows->Chips().size() == 4; }));
    ASSERT_TRUE(op.Wait_Shows(1, "taken out") && op.Wait_Shows(2, "PASS")) << op.Tile_Says(1).toStdString();
    ASSERT_TRUE(Wait_Until([&] { return events().size() == 3; })) << events().join(", ").toStdString();
    EXPECT_EQ(events(), (QStringList{"site_out|" + port, "site_back|" + port, "site_out|" + port}));
    EXPECT_FALSE(op.Banners().contains("The log cannot record")) << op.Banners().toStdString();
    EXPECT_EQ(server.Rows->Count("passed"), 2);
    EXPECT_EQ(server.Rows->Count("failed"), 2);

    Process_Cluster().Stop();
    struct Restart {
        ~Restart()
        {
            if (!Process_Cluster().Running())
                Process_Cluster().Start();
        }
    } restart;
    op.Button("cmdSite1")->click();
    ASSERT_TRUE(Wait_Until([&] { return op.Banners().contains("The log cannot record: "); })) << op.Banners().toStdString();
    EXPECT_TRUE(op.Banners().contains("the line's event \"") && op.Banners().contains("\" is kept in "))
        << op.Banners().toStdString();
    ASSERT_TRUE(Process_Cluster().Start()) << Process_Cluster().Error().toStdString();
    server.Connect();
    op.Key(Qt::Key_Space);
    ASSERT_TRUE(op.Wait_Ready()) << op.Readiness().toStdString();
    ASSERT_TRUE(Wait_Until([&] { return events().size() == 4; })) << events().join(", ").toStdString();
    op.Key(Qt::Key_Space);
    ASSERT_TRUE(Wait_Until([&] { return server.Rows->Chips().size() == 6; }));
    ASSERT_TRUE(op.Wait_Shows(1, "taken out")) << op.Tile_Says(1).toStdString();
    ASSERT_TRUE(Wait_Until([&] { return events().size() == 5; })) << events().join(", ").toStdString();
    EXPECT_EQ(events(), (QStringList{"site_out|" + port, "site_back|" + port, "site_out|" + port, "site_back|" + port,
                                     "site_out|" + port}));
}

// The line's first chip passes, and the job panel's next number is then the counter's.
void Pass_First_Chip(Operator& op)
{
    ASSERT_TRUE(op.Wait_Ready()) << op.Readiness().toStdString();
    op.Key(Qt::Key_Space);
    ASSERT_TRUE(op.Wait_Shows(1, "PASS")) << op.Tile_Says(1).toStdString();
    auto* serial = op.Window.findChild<QLabel*>("lblSerial");
    ASSERT_TRUE(Wait_Until([&] { return serial->text().endsWith("next 100001"); })) << serial->text().toStdString();
}

// A log server that stops answering holds the station's own calls to it (a chip looked up,
// a line event) up to its time-outs, never the window: a timer on the window's thread goes
// on beating, the look-up says that it is asked, and each call ends with the log's reason.
TEST(Station, A_Log_Server_That_Stops_Answering_Never_Holds_The_Window)
{
    Server_Log server("frozen");
    ASSERT_FALSE(server.Location.isEmpty());
    Line line({Line::Chip()}, {}, true, server.Location);
    Operator op(line);
    ASSERT_NO_FATAL_FAILURE(Pass_First_Chip(op));

    ASSERT_TRUE(Process_Cluster().Freeze()) << Process_Cluster().Error().toStdString();
    struct Thaw {
        ~Thaw() { Process_Cluster().Thaw(); } // before the window goes
    } thaw;
    QElapsedTimer clock;
    qint64 last = 0, longest = 0;
    QTimer beat;
    beat.setInterval(20);
    QObject::connect(&beat, &QTimer::timeout, [&] {
        longest = std::max(longest, clock.elapsed() - last);
        last = clock.elapsed();
    });
    clock.start();
    beat.start();
    auto* story = op.Window.findChild<QPlainTextEdit*>("txtChip");
    QTest::keyClicks(op.Field("txtLookUp"), "100000");
    QTest::keyClick(op.Field("txtLookUp"), Qt::Key_Return);
    EXPECT_TRUE(Wait_Until([&] { return story->toPlainText() == "looking up serial 100000 in the log …"; }, 1000))
        << story->toPlainText().toStdString();
    op.Button("cmdStop")->click(); // a line event for the log
    ASSERT_TRUE(Wait_Until([&] { return !story->toPlainText().startsWith("looking up"); }, 120000));
    ASSERT_TRUE(Wait_Until([&] { return op.Banners().contains("The log cannot record: "); }, 120000))
        << op.Banners().toStdString();
    beat.stop();
    std::printf("[ figures  ] the window's timer waited at most %lld ms between beats\n", longest);
    EXPECT_LT(longest, 2000) << "the window was held by the log";
    EXPECT_TRUE(story->toPlainText().contains(server.Location)) << story->toPlainText().toStdString();
    EXPECT_TRUE(op.Banners().contains(server.Location)) << op.Banners().toStdString();
}

// A job that cannot run as it stands is shown not ready, with the reason, and nothing starts.
TEST(Station, A_Changed_Image_Or_A_Board_That_Does_Not_Answer_Keeps_The_Job_Not_Ready)
{
    struct Case {
        const char* Name;
        std::function<void(Line&)> Spoil;
        QString Says;
    };
    const Case cases[] = {
        {"image", [](Line& l) { QFile(l.Dir.filePath("app.ihx")).remove(); QFile::copy(test::Fixture("blink_avr.hex"), l.Dir.filePath("app.ihx")); },
         "has changed"},
        {"board", [](Line& l) { l.Pull(1); }, "Site 2 ("},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Line line({Line::Chip(), Line::Chip()});
        c.Spoil(line);
        Operator op(line);
        ASSERT_TRUE(Wait_Until([&] { return op.Readiness().startsWith("NOT READY"); })) << op.Readiness().toStdString();
        QTest::qWait(300);
        EXPECT_TRUE(op.Readiness().contains(c.Says)) << op.Readiness().toStdString();
        op.Key(Qt::Key_Space);
        op.Key(Qt::Key_1);
        QTest::qWait(300);
        EXPECT_EQ(line.Erases(0), 0);
    }
}

// Station opens a job file as kvd738 runs it: a part's name in any case and com1 are taken
// by both, and a board named twice (by one name or by two that lead to one device) or a COM
// number past COM8 is refused by both, for the same reason.
TEST(Station, Opens_A_Job_File_As_Kvd738_Runs_It)
{
    Line line({Line::Chip()}, {}, true, {}, true);
    const QString device = QFileInfo(line.Ports_Dir.filePath("COM1")).canonicalFilePath();
    struct Case {
        const char* What;
        QString Part;
        QStringList Ports;
        QString Refusal; // "" when both run the job
    };
    const Case cases[] = {
        {"a part's name in lower case", Part.toLower(), {"COM1"}, ""},
        {"com1", Part, {"com1"}, ""},
        {"a port given twice", Part, {"COM1", "COM1"}, "COM1: given twice"},
        {"COM1 and com1", Part, {"COM1", "com1"}, "COM1: given twice"},
        {"a COM name and the device it leads to", Part, {"COM1", device}, device + ": given twice"},
        {"a COM number past COM8", Part, {"COM9"}, "COM9: the COM ports are COM1 to COM8"},
        {"a part's name one letter off", "at89c205", {"COM1"}, "at89c205: unknown part; did you mean "},
    };
    std::string error;
    const Production_Job written = Read_Job(line.Job.toStdString(), error).value();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        Production_Job job = written;
        job.Part = c.Part.toStdString();
        job.Ports.clear();
        for (const QString& port : c.Ports)
            job.Ports.push_back(port.toStdString());
        ASSERT_TRUE(Write_Job(line.Job.toStdString(), job, error)) << error;

        const test::Cli_Run run = test::Cli_Process({"--job", line.Job}, line.Ports_Dir.path()).Finish();
        EXPECT_EQ(run.Code, c.Refusal.isEmpty() ? 0 : 2) << run;
        EXPECT_TRUE(run.Err.contains(c.Refusal)) << run;

        Operator op(line);
        if (c.Refusal.isEmpty()) {
            ASSERT_TRUE(op.Wait_Ready()) << op.Readiness().toStdString();
            EXPECT_EQ(Spoken(op.Button("cmdSite1")), "Start site 1 (COM1): waiting for a chip");
            EXPECT_EQ(op.Window.findChild<QLabel*>("lblPart")->text(), Part);
        } else {
            EXPECT_TRUE(op.Readiness().startsWith("NOT READY: job file " + line.Job + ": " + c.Refusal))
                << op.Readiness().toStdString();
        }
    }
}

// Another job, typed or scanned while a site works, is not opened, and a banner says why and
// what to do; the chip in work ends and is recorded under the job open, and once no site
// works the other job opens.
TEST(Station, Another_Job_Opened_While_A_Site_Works_Is_Refused_With_The_Reason)
{
    Line line({Line::Slow_Chip(), Line::Chip()});
    const QString other = line.Dir.filePath("line4.job");
    ASSERT_TRUE(QFile::copy(line.Job, other));
    Operator op(line);
    ASSERT_TRUE(op.Wait_Ready()) << op.Readiness().toStdString();
    op.Key(Qt::Key_1);
    ASSERT_TRUE(op.Wait_Shows(1, "working")) << op.Tile_Says(1).toStdString();
    QTest::keyClicks(op.Field("txtJob"), other);
    QTest::keyClick(op.Field("txtJob"), Qt::Key_Return);
    auto* job = op.Window.findChild<QLabel*>("lblJob");
    ASSERT_TRUE(Wait_Until([&] { return !op.Banners().isEmpty(); }, 5000));
    EXPECT_EQ(op.Banners(), "line4.job is not opened: another job cannot be opened while a site works. Let the chips in "
                            "work finish (or press STOP), then open it again");
    EXPECT_EQ(job->text(), "line3.job");
    EXPECT_TRUE(op.Shows(1, "working")) << op.Tile_Says(1).toStdString();

    ASSERT_TRUE(op.Wait_Shows(1, "PASS")) << op.Tile_Says(1).toStdString();
    EXPECT_EQ(test::Log_Rows(line.Log).Count("passed"), 1);
    QTest::keyClicks(op.Field("txtJob"), other);
    QTest::keyClick(op.Field("txtJob"), Qt::Key_Return);
    ASSERT_TRUE(Wait_Until([&] { return job->text() == "line4.job"; }, 5000)) << job->text().toStdString();
    EXPECT_EQ(op.Banners(), "");
    EXPECT_TRUE(op.Wait_Ready()) << op.Readiness().toStdString();
}

// Under signed jobs a job not signed is shown NOT READY with the reason, and no board is
// asked anything; signed by a trusted key, the job panel names the signer and the line runs.
TEST(Station, Under_Signed_Jobs_An_Unsigned_Job_Is_Not_Ready_And_A_Signed_One_Shows_Its_Signer)
{
    Line line({Line::Chip()});
    const QString keys = line.Dir.filePath("trusted-keys"), key = line.Dir.filePath("ann.key");
    std::string key_id, error;
    ASSERT_EQ(Make_Key_Pair(key.toStdString(), "Ann Engineer", key_id), "");
    ASSERT_TRUE(QDir().mkpath(keys));
    ASSERT_TRUE(QFile::copy(key + ".pub", keys + "/ann.pub"));
    const Line_Trust trust{keys.toStdString(), line.Dir.filePath("supervisors").toStdString()};

    {
        Operator op(line, "Ann", trust);
        EXPECT_EQ(op.Readiness(), "NOT READY: job file " + line.Job + " is not signed: this line runs signed jobs only (keys in "
                                      + keys + ")");
        EXPECT_EQ(op.Window.findChild<QLabel*>("lblSigned")->text(), "not signed");
        op.Key(Qt::Key_Space);
        QTest::qWait(300);
        EXPECT_EQ(line.Boards[0]->Lines_Received(), QStringList()) << "no board is asked anything";
    }
    ASSERT_TRUE(Sign_Job(line.Job.toStdString(), key.toStdString(), error)) << error;
    Operator op(line, "Ann", trust);
    ASSERT_TRUE(op.Wait_Ready()) << op.Readiness().toStdString();
    const QString signer = Spoken(op.Window.findChild<QLabel*>("lblSigned"));
    EXPECT_TRUE(signer.startsWith("Ann Engineer (key " + QString::fromStdString(key_id) + "), ")) << signer.toStdString();
    op.Key(Qt::Key_Space);
    EXPECT_TRUE(op.Wait_Shows(1, "PASS")) << op.Tile_Says(1).toStdString();
}

// The dialog's field that has the focus: where a badge scanner or the supervisor types.
QLineEdit* Focused_Field()
{
    return qobject_cast<QLineEdit*>(QApplication::focusWidget());
}

// A supervisor's act, typed into the dialog as a badge scanner and a keypad type: the badge
// and Enter, the PIN and Enter. After a refusal the PIN field has the focus: Shift+Tab goes
// back to the badge.
void Type_Badge_And_Pin(const QString& badge, const QString& pin)
{
    ASSERT_TRUE(Wait_Until([] { return Focused_Field() && Focused_Field()->window()->objectName() == "dlgSupervisor"; }, 5000));
    if (Focused_Field()->objectName() == "txtPin")
        QTest::keyClick(Focused_Field(), Qt::Key_Backtab);
    ASSERT_EQ(Focused_Field()->objectName(), "txtBadge");
    QLineEdit* field = Focused_Field();
    field->selectAll();
    QTest::keyClicks(field, badge);
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_EQ(Focused_Field()->objectName(), "txtPin");
    QTest::keyClicks(Focused_Field(), pin);
    QTest::keyClick(Focused_Field(), Qt::Key_Return);
}

// With supervisors named, putting back a site taken out asks a supervisor's badge and PIN: a
// wrong PIN is refused and recorded, the right one puts the site back with the supervisor
// recorded, and five wrong PINs in a row lock the badge, whatever PIN comes next.
TEST(Station, A_Supervisor_Puts_A_Site_Back_With_The_Right_Pin_And_Five_Wrong_Ones_Lock_The_Badge)
{
    Line_Rules rules;
    rules.Failures_In_A_Row = 1;
    Line line({Failing_Chip()}, rules);
    const std::string supervisors = line.Dir.filePath("supervisors").toStdString();
    for (const auto& [badge, name, pin] : {std::tuple{"4711", "Eve Supervisor", "246813"}, std::tuple{"0815", "Sam Shift", "975310"}}) {
        std::string secret = pin;
        ASSERT_EQ(Add_Supervisor(supervisors, badge, name, secret), "");
    }
    Operator op(line, "Ann", {line.Dir.filePath("no-keys").toStdString(), supervisors});
    ASSERT_TRUE(op.Wait_Ready()) << op.Readiness().toStdString();
    const auto dialog = [&] { return op.Window.findChild<QDialog*>("dlgSupervisor"); };
    const auto refusal = [&] { return dialog() ? dialog()->findChild<QLabel*>("lblRefusal")->text() : QString(); };
    const auto take_out = [&] {
        op.Key(Qt::Key_1);
        ASSERT_TRUE(op.Wait_Shows(1, "taken out")) << op.Tile_Says(1).toStdString();
    };
    const QString port = line.Boards[0]->Folder() + "/COM1";
    const QString act = "Put back site 1 (" + port + ") refused: ";

    take_out();
    op.Button("cmdSite1")->click();
    ASSERT_TRUE(Wait_Until([&] { return dialog() && dialog()->isVisible(); }, 5000));
    Type_Badge_And_Pin("4711", "000000");
    EXPECT_EQ(refusal(), "wrong PIN for badge 4711");
    EXPECT_TRUE(op.Shows(1, "taken out")) << op.Tile_Says(1).toStdString();
    Type_Badge_And_Pin("4711", "246813");
    EXPECT_TRUE(Wait_Until([&] { return !dialog(); }, 5000)) << "the dialog closes once approved";
    EXPECT_FALSE(op.Shows(1, "taken out")) << op.Tile_Says(1).toStdString();

    take_out();
    op.Button("cmdSite1")->click();
    ASSERT_TRUE(Wait_Until([&] { return dialog() && dialog()->isVisible(); }, 5000));
    for (int wrong = 1; wrong <= 4; ++wrong)
        Type_Badge_And_Pin("0815", "000000");
    Type_Badge_And_Pin("0815", "000000");
    EXPECT_EQ(refusal(), "badge 0815 is locked for 60 s after 5 wrong PINs in a row");
    Type_Badge_And_Pin("0815", "975310");
    EXPECT_TRUE(refusal().startsWith("badge 0815 is locked for ")) << refusal().toStdString();
    EXPECT_TRUE(op.Shows(1, "taken out")) << op.Tile_Says(1).toStdString();
    dialog()->findChild<QPushButton*>("cmdCancel")->click();

    const QString eve = "Eve Supervisor (badge 4711)", sam = "Sam Shift (badge 0815)";
    QStringList expected{"site_out||", "supervisor_refused|" + eve + "|" + act + "wrong PIN for badge 4711",
                         "site_back|" + eve + "|put back by the operator", "site_out||"};
    for (int wrong = 1; wrong <= 4; ++wrong)
        expected << "supervisor_refused|" + sam + "|" + act + "wrong PIN for badge 0815";
    expected << "supervisor_refused|" + sam + "|" + act + "badge 0815 is locked for 60 s after 5 wrong PINs in a row";
    const QString trail = "SELECT kind || '|' || supervisor || '|' || CASE WHEN kind = 'site_out' THEN '' ELSE text END"
                          " FROM trail WHERE kind IN ('site_out', 'site_back', 'supervisor_refused') ORDER BY position";
    Wait_Until([&] { return Column(test::Log_Rows(line.Log), trail).size() >= expected.size() + 1; }, 10000);
    QStringList recorded = Column(test::Log_Rows(line.Log), trail);
    ASSERT_EQ(recorded.size(), expected.size() + 1) << recorded.join('\n').toStdString();
    EXPECT_TRUE(recorded.takeLast().startsWith("supervisor_refused|" + sam + "|" + act + "badge 0815 is locked for "));
    EXPECT_EQ(recorded, expected);
    EXPECT_EQ(test::Run_Cli({"report", "--log", line.Log, "--verify-trail"}).Code, 0);
}

// A scan ends with Enter: in any field it confirms that field and nothing else. The
// operator's badge, a serial looked up and a job scanned start no chip; Space or Enter with
// no field in focus does.
TEST(Station, A_Scan_Ended_By_Enter_In_A_Field_Confirms_That_Field_And_Starts_No_Chip)
{
    Line line({Line::Chip(), Line::Chip()});
    Operator op(line, "");
    ASSERT_TRUE(Wait_Until([&] { return op.Readiness().contains("operator"); })) << op.Readiness().toStdString();
    struct Scan {
        const char* Field;
        QString Text;
    };
    const Scan scans[] = {{"txtOperator", "badge 4711"}, {"txtLookUp", "100002"}, {"txtJob", line.Job}, {"txtLookUp", "12"}};
    for (const Scan& scan : scans) {
        SCOPED_TRACE(scan.Field);
        ASSERT_TRUE(scan.Field != QString("txtJob") || op.Wait_Ready()) << op.Readiness().toStdString();
        QLineEdit* field = op.Field(scan.Field);
        field->setFocus();
        ASSERT_TRUE(Wait_Until([&] { return field->hasFocus(); }, 2000));
        QTest::keyClicks(field, scan.Text);
        QTest::keyClick(field, Qt::Key_Return);
        QTest::qWait(500);
        for (size_t b = 0; b < line.Boards.size(); ++b)
            EXPECT_EQ(line.Erases(b), 0) << "site " << b + 1;
        EXPECT_EQ(test::Log_Rows(line.Log).Chips().size(), 0u);
    }
    ASSERT_TRUE(op.Wait_Ready()) << op.Readiness().toStdString();
    EXPECT_EQ(op.Window.State().Operator(), "badge 4711");
    op.Window.setFocus();
    ASSERT_TRUE(Wait_Until([&] { return op.Window.hasFocus(); }, 2000));
    op.Key(Qt::Key_Space);
    ASSERT_TRUE(op.Wait_Shows(1, "PASS") && op.Wait_Shows(2, "PASS")) << op.Tile_Says(1).toStdString();
    EXPECT_EQ(line.Erases(0), 1);
    EXPECT_EQ(line.Erases(1), 1);
}

// START while one site works starts the idle ones; the working site is not started twice.
TEST(Station, Start_While_One_Site_Works_Starts_The_Idle_Sites)
{
    Line line({Line::Slow_Chip(), Line::Chip(), Line::Chip()});
    Operator op(line);
    ASSERT_TRUE(op.Wait_Ready()) << op.Readiness().toStdString();
    op.Key(Qt::Key_1);
    ASSERT_TRUE(op.Wait_Shows(1, "working")) << op.Tile_Says(1).toStdString();
    op.Button("cmdStart")->click();
    EXPECT_TRUE(Wait_Until([&] { return op.Shows(2, "PASS") && op.Shows(3, "PASS"); }, 20000))
        << op.Tile_Says(2).toStdString() << " / " << op.Tile_Says(3).toStdString();
    EXPECT_TRUE(op.Shows(1, "working")) << op.Tile_Says(1).toStdString();
    ASSERT_TRUE(op.Wait_Shows(1, "PASS")) << op.Tile_Says(1).toStdString();
    for (size_t b = 0; b < 3; ++b)
        EXPECT_EQ(line.Erases(b), 1) << "site " << b + 1;
    EXPECT_EQ(test::Log_Rows(line.Log).Count("passed"), 3);
}

// A changed image is found before any chip begins: no erase, no number, no row; a banner
// says so and the panel shows the file as it is. Once the image is back the next START
// clears the banner and goes on, and the lot goes on where it stood.
TEST(Station, An_Image_Changed_While_The_Job_Is_Open_Begins_No_Chip_And_Start_Goes_On_Once_It_Is_Back)
{
    Line_Rules rules;
    rules.Lot_Size = 10;
    Line line({Line::Chip(), Line::Chip()}, rules);
    Operator op(line);
    ASSERT_TRUE(op.Wait_Ready()) << op.Readiness().toStdString();
    op.Key(Qt::Key_Space);
    ASSERT_TRUE(op.Wait_Shows(1, "PASS") && op.Wait_Shows(2, "PASS")) << op.Tile_Says(1).toStdString();
    auto* lot = op.Window.findChild<QLabel*>("lblLot");
    auto* image_line = op.Window.findChild<QLabel*>("lblImage");
    ASSERT_TRUE(Wait_Until([&] { return lot->text() == "2 of 10"; })) << lot->text().toStdString();

    const QString image = line.Dir.filePath("app.ihx");
    QFile original(image);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    const QByteArray right = original.readAll();
    original.close();
    // A data record with one digit changed: its checksum no longer holds.
    QByteArray corrupt = right;
    corrupt[9] = corrupt[9] == '0' ? '1' : '0'; // the first record's first data digit
    QFile other_image(test::Fixture("blink_avr.hex"));
    ASSERT_TRUE(other_image.open(QIODevice::ReadOnly));
    struct Case {
        const char* Name;
        QByteArray Bytes;
        QString Panel;
    };
    const Case cases[] = {{"another image", other_image.readAll(), "the file on disk DIFFERS"},
                          {"a corrupt line", corrupt, "the file cannot be read"}};
    int passed = 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto put = [&](const QByteArray& bytes) {
            QFile file(image);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(bytes);
        };
        put(c.Bytes);
        op.Key(Qt::Key_Space);
        ASSERT_TRUE(Wait_Until([&] { return op.Banners().startsWith("The image has changed: "); }, 5000))
            << op.Banners().toStdString();
        EXPECT_TRUE(op.Banners().contains(image)) << op.Banners().toStdString();
        EXPECT_TRUE(image_line->text().contains(c.Panel)) << image_line->text().toStdString();
        op.Key(Qt::Key_1);
        op.Button("cmdStart")->click();
        QTest::qWait(500);
        EXPECT_EQ(line.Erases(0), passed / 2) << "no chip begins";
        EXPECT_EQ(line.Erases(1), passed / 2);
        EXPECT_EQ(test::Log_Rows(line.Log).Chips().size(), size_t(passed)) << "no row, no number";

        put(right);
        op.Key(Qt::Key_Space);
        passed += 2;
        ASSERT_TRUE(Wait_Until([&] { return test::Log_Rows(line.Log).Count("passed") == passed && op.Shows(1, "PASS") && op.Shows(2, "PASS"); }))
            << op.Tile_Says(1).toStdString() << " / " << op.Banners().toStdString();
        EXPECT_EQ(op.Banners(), "");
        EXPECT_TRUE(image_line->text().contains("the file matches")) << image_line->text().toStdString();
        EXPECT_TRUE(Wait_Until([&] { return lot->text() == QString("%1 of 10").arg(passed); })) << lot->text().toStdString();
    }
    std::set<qint64> serials;
    for (const test::Chip_Row& row : test::Log_Rows(line.Log).Chips())
        serials.insert(row.Serial);
    EXPECT_EQ(serials, (std::set<qint64>{100000, 100001, 100002, 100003, 100004, 100005})) << "no number spent";
}

// A start the log refuses begins no chip: its tile shows no PASS (the last chip's or any),
// and the totals keep the chips that were.
TEST(Station, A_Start_The_Log_Refuses_Shows_No_Pass)
{
    Server_Log server("refused_start");
    ASSERT_FALSE(server.Location.isEmpty());
    Line line({Line::Chip()}, {}, true, server.Location);
    Operator op(line);
    ASSERT_NO_FATAL_FAILURE(Pass_First_Chip(op));
    Process_Cluster().Stop();
    struct Restart {
        ~Restart() { Process_Cluster().Start(); }
    } restart;
    const qsizetype sent = line.Boards[0]->Lines_Received().size();
    op.Key(Qt::Key_Space);
    ASSERT_TRUE(Wait_Until([&] { return line.Boards[0]->Lines_Received().size() > sent && !op.Shows(1, "working"); }))
        << op.Tile_Says(1).toStdString();
    QTest::qWait(300);
    EXPECT_FALSE(op.Tile_Says(1).contains("PASS")) << op.Tile_Says(1).toStdString();
    EXPECT_TRUE(op.Tile_Says(1).contains(server.Location)) << op.Tile_Says(1).toStdString();
    EXPECT_TRUE(op.Banners().startsWith("The log cannot record: ")) << op.Banners().toStdString();
    EXPECT_TRUE(op.Totals().startsWith("passed 1   failed 0")) << op.Totals().toStdString();
    EXPECT_EQ(line.Erases(0), 1);
}

// What the log held at the moment a window went: its chips, and those still running.
class Hide_Watch : public QObject {
public:
    explicit Hide_Watch(QString log) : Log(std::move(log)) {}
    size_t Chips = 0;
    int Running = -1;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Hide && Running < 0) {
            test::Log_Rows rows(Log);
            Chips = rows.Chips().size();
            Running = rows.Count("running");
        }
        return false;
    }

private:
    QString Log;
};

// SIGTERM, SIGINT or SIGHUP ends Station as they end kvd738: the exchange under way
// finishes, the boards leave program mode and the chips are recorded; then the window
// closes.
TEST(Station, A_Stop_Signal_Finishes_And_Records_The_Chips_In_Work_Before_The_Window_Closes)
{
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        Line line({Line::Slow_Chip(), Line::Slow_Chip()});
        Operator op(line);
        op.Window.Stop_On_Signals(); // as the program does
        ASSERT_TRUE(op.Wait_Ready()) << op.Readiness().toStdString();
        op.Key(Qt::Key_Space);
        ASSERT_TRUE(Wait_Until([&] { return op.Tile_Says(1).contains("write") && op.Tile_Says(2).contains("write"); }))
            << op.Tile_Says(1).toStdString();
        Hide_Watch went(line.Log);
        op.Window.installEventFilter(&went);
        ::kill(::getpid(), signal);
        ASSERT_TRUE(Wait_Until([&] { return !op.Window.isVisible(); }, 20000));
        EXPECT_EQ(went.Chips, 2u);
        EXPECT_EQ(went.Running, 0) << "every chip recorded before the window went";
        EXPECT_EQ(test::Log_Rows(line.Log).Count("failed"), 2);
        for (const auto& board : line.Boards)
            EXPECT_EQ(board->Lines_Received().last(), "04") << "out of program mode";
    }
}

// The job panel's next number is the counter's: unknown while the log cannot be read, and
// the counter's own once it can, never made up from the job's start.
TEST(Station, The_Next_Serial_Number_Is_Unknown_While_The_Log_Cannot_Be_Read)
{
    Server_Log server("next_number");
    ASSERT_FALSE(server.Location.isEmpty());
    Line line({Line::Chip()}, {}, true, server.Location);
    Operator op(line);
    ASSERT_NO_FATAL_FAILURE(Pass_First_Chip(op));
    auto* serial = op.Window.findChild<QLabel*>("lblSerial");

    Process_Cluster().Stop();
    struct Restart {
        ~Restart() { Process_Cluster().Start(); }
    } restart;
    QTest::keyClicks(op.Field("txtJob"), line.Job);
    QTest::keyClick(op.Field("txtJob"), Qt::Key_Return);
    EXPECT_TRUE(Wait_Until([&] { return serial->text().endsWith("next unknown"); }, 20000)) << serial->text().toStdString();
    EXPECT_TRUE(Wait_Until([&] { return op.Readiness().startsWith("NOT READY: the log cannot be reached"); }, 20000))
        << op.Readiness().toStdString();
    EXPECT_TRUE(serial->text().endsWith("next unknown")) << serial->text().toStdString();

    ASSERT_TRUE(Process_Cluster().Start()) << Process_Cluster().Error().toStdString();
    op.Key(Qt::Key_Space);
    ASSERT_TRUE(op.Wait_Ready()) << op.Readiness().toStdString();
    EXPECT_TRUE(Wait_Until([&] { return serial->text().endsWith("next 100001"); }, 10000)) << serial->text().toStdString();
}

// The lines a board received with their times, from its traffic log.
std::vector<std::pair<QDateTime, QString>> Timed_Lines(const Sim_Process& board)
{
    std::vector<std::pair<QDateTime, QString>> lines;
    QFile file(board.Log_Path());
    if (!file.open(QIODevice::ReadOnly))
        return lines;
    for (const QByteArray& entry : file.readAll().split('\n')) {
        const QList<QByteArray> fields = entry.split(' ');
        if (fields.size() >= 3 && fields[1] == "<")
            lines.push_back({QDateTime::fromString(QString::fromUtf8(fields[0]), Qt::ISODateWithMs), QString::fromUtf8(fields[2])});
    }
    return lines;
}

// The longest a board waited for its next line while in program mode (between 03 and 04), in ms.
qint64 Longest_Wait_In_Program_Mode(const Sim_Process& board)
{
    qint64 longest = 0;
    bool in_program_mode = false;
    QDateTime last;
    for (const auto& [time, line] : Timed_Lines(board)) {
        if (in_program_mode)
            longest = std::max(longest, last.msecsTo(time));
        if (line == "03")
            in_program_mode = true;
        else if (line == "04")
            in_program_mode = false;
        last = time;
    }
    return longest;
}

// A log that is slow to take a chip's start (another station's transaction holding an SQLite
// log) holds no board in program mode: the chip is begun before the board enters it.
TEST(Station, A_Slow_Log_Holds_No_Board_In_Program_Mode)
{
    Line line({Line::Chip()});
    Operator op(line);
    ASSERT_TRUE(op.Wait_Ready()) << op.Readiness().toStdString();
    test::Log_Rows other(line.Log);
    QSqlQuery hold(QSqlDatabase::database(other.Connection_Name()));
    ASSERT_TRUE(hold.exec("BEGIN IMMEDIATE")) << hold.lastError().text().toStdString();
    op.Key(Qt::Key_Space);
    QTest::qWait(2500);
    ASSERT_TRUE(hold.exec("COMMIT")) << hold.lastError().text().toStdString();
    ASSERT_TRUE(op.Wait_Shows(1, "PASS")) << op.Tile_Says(1).toStdString();
    const qint64 longest = Longest_Wait_In_Program_Mode(*line.Boards[0]);
    std::printf("[ figures  ] the board waited at most %lld ms for a line in program mode\n", longest);
    EXPECT_LT(longest, 1000);
}

// A stop, or closing the window, ends a wait for an SQLite log that another station holds
// within a second, not after SQLite's own 30 s.
TEST(Station, Stop_And_Close_End_A_Wait_For_A_Busy_Log_Within_A_Second)
{
    Line line({Line::Chip(), Line::Chip()});
    auto op = std::make_unique<Operator>(line);
    ASSERT_TRUE(op->Wait_Ready()) << op->Readiness().toStdString();
    test::Log_Rows other(line.Log);
    QSqlQuery hold(QSqlDatabase::database(other.Connection_Name()));
    ASSERT_TRUE(hold.exec("BEGIN IMMEDIATE")) << hold.lastError().text().toStdString();
    op->Key(Qt::Key_Space);
    QTest::qWait(1500);
    ASSERT_TRUE(op->Shows(1, "working")) << op->Tile_Says(1).toStdString();
    QElapsedTimer clock;
    clock.start();
    op->Button("cmdStop")->click();
    EXPECT_TRUE(Wait_Until([&] { return !op->Shows(1, "working") && !op->Shows(2, "working"); }, 5000))
        << op->Tile_Says(1).toStdString();
    std::printf("[ figures  ] STOP ended the wait in %lld ms\n", clock.elapsed());
    EXPECT_LT(clock.elapsed(), 2500);
    QTest::qWait(500); // the line opens its run again, and waits for the log again
    clock.restart();
    op->Window.close();
    EXPECT_TRUE(Wait_Until([&] { return !op->Window.isVisible(); }, 5000));
    op.reset();
    std::printf("[ figures  ] closing the window took %lld ms\n", clock.elapsed());
    EXPECT_LT(clock.elapsed(), 2500);
    hold.exec("ROLLBACK");
    EXPECT_EQ(test::Log_Rows(line.Log).Count("running"), 0);
}

// Every text that comes from a job, a log or a board is shown as it is, never read as
// markup: a file name or a board's answer with tags in it stays those characters.
TEST(Station, Texts_From_Jobs_Logs_And_Boards_Show_As_Plain_Text)
{
    Line line({Line::Chip(), QStringList{"--chip", Part, "--identity", "<b>KVD</b><img src=x>"}});
    const QString job = line.Dir.filePath("<i>line3.job");
    ASSERT_TRUE(QFile::rename(line.Job, job));
    line.Job = job;
    Operator op(line);
    ASSERT_TRUE(Wait_Until([&] { return op.Readiness().contains("Site 2"); })) << op.Readiness().toStdString();
    EXPECT_TRUE(op.Readiness().contains("<b>KVD</b><img src=x>")) << op.Readiness().toStdString();
    EXPECT_EQ(op.Window.findChild<QLabel*>("lblJob")->text(), "<i>line3.job");
    QTest::qWait(300);
    for (QLabel* label : op.Window.findChildren<QLabel*>()) {
        const bool markup = label->textFormat() == Qt::RichText
                            || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
        EXPECT_FALSE(markup) << label->objectName().toStdString() << ": " << label->text().toStdString();
    }
}

// Long banners wrap in full, and tiles keep their size whatever their words and the banners
// above them: the buttons stay the size the operator's hand knows. Eight sites, two long
// banners; the window mid-round with them is pictured.
TEST(Station, Long_Banners_Wrap_In_Full_And_Tiles_Keep_Their_Size)
{
    std::vector<QStringList> boards{Line::Slow_Chip(), Failing_Chip()};
    boards.resize(8, Line::Chip());
    Line line(boards);
    Operator op(line);
    ASSERT_TRUE(op.Wait_Ready()) << op.Readiness().toStdString();
    QTest::qWait(200);
    std::vector<QSize> tiles;
    for (int site = 1; site <= 8; ++site)
        tiles.push_back(op.Tile(site)->size());
    for (int site = 2; site <= 8; ++site) // the window's width shared out: a pixel apart at most
        EXPECT_LE(std::abs(tiles[size_t(site - 1)].width() - tiles[0].width()) + std::abs(tiles[size_t(site - 1)].height() - tiles[0].height()), 1)
            << "site " << site;
    op.Key(Qt::Key_2);
    ASSERT_TRUE(op.Wait_Shows(2, "FAIL")) << op.Tile_Says(2).toStdString();
    op.Key(Qt::Key_1);
    ASSERT_TRUE(op.Wait_Shows(1, "working")) << op.Tile_Says(1).toStdString();
    const QString other = line.Dir.filePath(QString("line-4-of-the-night-shift-with-a-name-as-long-as-a-scanner-gives-").repeated(3) + ".job");
    QTest::keyClicks(op.Field("txtJob"), other);
    QTest::keyClick(op.Field("txtJob"), Qt::Key_Return);
    ASSERT_TRUE(Wait_Until([&] { return op.Banners().contains("is not opened"); }, 5000)) << op.Banners().toStdString();
    QTest::qWait(300);
    const QString picture = QDir(QDir::tempPath()).filePath("station-long-banner.png");
    ASSERT_TRUE(op.Window.grab().save(picture));
    std::printf("[ picture  ] %s\n", qPrintable(picture));
    line.Pull(0);
    ASSERT_TRUE(Wait_Until([&] { return op.Banners().contains("Plug its board back in"); })) << op.Banners().toStdString();
    QTest::qWait(300);
    const QList<QLabel*> banners = op.Window.findChildren<QLabel*>(QRegularExpression("^lblBanner"));
    ASSERT_EQ(banners.size(), 2);
    for (QLabel* banner : banners)
        EXPECT_GE(banner->height(), banner->heightForWidth(banner->width())) << "cut: " << banner->text().toStdString();
    for (int site = 1; site <= 8; ++site)
        EXPECT_EQ(op.Tile(site)->size(), tiles[size_t(site - 1)]) << "site " << site;
}

// A station holds its boards for as long as its job is open, against kvd738 and another
// Station alike, and they hold theirs against it: the one refused names the holder and its
// process. A holder that ends, or dies, lets go.
TEST(Station, A_Station_Holds_Its_Boards_And_Another_Program_Is_Refused_Naming_The_Holder)
{
    Line line({Line::Chip(), Line::Chip()});
    const QString site_2 = line.Boards[1]->Folder() + "/COM1";
    const auto holder = [](const QString& program, qint64 process) { return QString("%1 (process %2)").arg(program).arg(process); };
    {
        Operator op(line);
        ASSERT_TRUE(op.Wait_Ready()) << op.Readiness().toStdString();
        const test::Cli_Run run = test::Cli_Process({"-p", Part, "-P", site_2, "erase"}, {}).Finish();
        EXPECT_EQ(run.Code, 3) << run;
        EXPECT_TRUE(run.Err.contains(holder(QCoreApplication::applicationName(), QCoreApplication::applicationPid())))
            << run;
        EXPECT_EQ(line.Erases(1), 0);
    }

    test::Cli_Process kvd738({"--job", line.Job, "--repeat"}, {});
    QByteArray err;
    ASSERT_TRUE(Wait_Until([&] {
        kvd738.Process.waitForReadyRead(100);
        err += kvd738.Process.readAllStandardError();
        return err.contains("Enter: program the next round");
    })) << err.toStdString();
    {
        Operator op(line);
        EXPECT_TRUE(Wait_Until([&] { return op.Readiness().contains(holder("kvd738", kvd738.Process.processId())); }))
            << op.Readiness().toStdString();
        EXPECT_TRUE(op.Readiness().startsWith("NOT READY: Site ")) << op.Readiness().toStdString();
        kvd738.Process.write("q\n");
        EXPECT_EQ(kvd738.Finish().Code, 0);
        op.Key(Qt::Key_Space); // asks the boards again
        ASSERT_TRUE(op.Wait_Ready()) << op.Readiness().toStdString();
    }

    test::Cli_Process station({line.Job}, {}, {}, STATION_PATH);
    const QString held = holder("Station", station.Process.processId());
    // Its hold's file names it once it has both boards (looked at, not taken: a program
    // that tried would hold the board a moment itself).
    const QByteArray names = "Station " + QByteArray::number(station.Process.processId());
    ASSERT_TRUE(Wait_Until([&] {
        return std::all_of(line.Boards.begin(), line.Boards.end(), [&](const auto& board) {
            QFile file(Port_Lock::Path(board->Folder() + "/COM1"));
            return file.open(QIODevice::ReadOnly) && file.readAll().trimmed() == names;
        });
    })) << "the other Station holds the boards";
    const test::Cli_Run refused = test::Cli_Process({"-p", Part, "-P", site_2, "id"}, {}).Finish();
    EXPECT_EQ(refused.Code, 3) << refused;
    EXPECT_TRUE(refused.Err.contains(held)) << refused;
    Operator op(line);
    EXPECT_TRUE(Wait_Until([&] { return op.Readiness().contains(held); })) << op.Readiness().toStdString();
    station.Process.kill();
    station.Process.waitForFinished();
    op.Key(Qt::Key_Space);
    ASSERT_TRUE(op.Wait_Ready()) << op.Readiness().toStdString();
    op.Key(Qt::Key_Space);
    EXPECT_TRUE(op.Wait_Shows(1, "PASS") && op.Wait_Shows(2, "PASS")) << op.Tile_Says(2).toStdString();
}

// With a control port beside its keys, a controller's acts show in the window as the
// operator's do, and the operator's show to the controller: the same station.
TEST(Station, A_Controller_Drives_The_Window_S_Station_In_The_Operator_S_Sight)
{
    Line line({Line::Chip(), Line::Chip()});
    const QString other = line.Dir.filePath("line4.job");
    ASSERT_TRUE(QFile::copy(line.Job, other));
    Operator op(line);
    const QString path = Control_Beside(op, line);
    ASSERT_TRUE(op.Wait_Ready()) << op.Readiness().toStdString();

    QLocalSocket controller;
    controller.connectToServer(path);
    ASSERT_TRUE(Wait_Until([&] { return controller.state() == QLocalSocket::ConnectedState; }, 5000));
    std::vector<QJsonObject> heard;
    // The lines the controller has read, up to the first that test passes.
    const auto hear = [&](const std::function<bool(const QJsonObject&)>& test) {
        return Wait_Until([&] {
            while (controller.canReadLine()) {
                heard.push_back(QJsonDocument::fromJson(controller.readLine()).object());
                if (test(heard.back()))
                    return true;
            }
            return false;
        });
    };
    const auto of_type = [](const char* type) { return [type](const QJsonObject& line) { return line["type"] == type; }; };

    controller.write(R"({"type": "start", "id": 1, "sites": [2]})" "\n");
    ASSERT_TRUE(hear(of_type("reply")));
    EXPECT_TRUE(heard.back()["ok"].toBool()) << QJsonDocument(heard.back()).toJson().toStdString();
    ASSERT_TRUE(op.Wait_Shows(2, "PASS")) << op.Tile_Says(2).toStdString();
    EXPECT_TRUE(op.Shows(1, "waiting for a chip")) << op.Tile_Says(1).toStdString();
    ASSERT_TRUE(hear(of_type("chip_ended")));
    EXPECT_EQ(heard.back()["site"], 2);
    EXPECT_EQ(Column(test::Log_Rows(line.Log), "SELECT operator FROM chips"), QStringList{"Ann"});

    controller.write(QJsonDocument(QJsonObject{{"type", "open"}, {"id", 2}, {"job", other}}).toJson(QJsonDocument::Compact) + "\n");
    ASSERT_TRUE(hear(of_type("reply")));
    EXPECT_TRUE(heard.back()["ok"].toBool()) << QJsonDocument(heard.back()).toJson().toStdString();
    ASSERT_TRUE(Wait_Until([&] { return op.Window.findChild<QLabel*>("lblJob")->text() == "line4.job"; }, 5000));
    ASSERT_TRUE(op.Wait_Ready()) << op.Readiness().toStdString();
    EXPECT_TRUE(op.Shows(2, "waiting for a chip")) << op.Tile_Says(2).toStdString();

    op.Key(Qt::Key_Space);
    ASSERT_TRUE(hear(of_type("site_busy")));
    op.Button("cmdStop")->click();
    ASSERT_TRUE(hear(of_type("line_stopped")));
    EXPECT_EQ(heard.back()["reason"], "the operator stopped the line");
}

// While the line names supervisors, a control port's client is none: the acts that ask one
// are refused to it with the reason and change nothing; at the window, the next job after a
// complete lot (a new lot) asks a supervisor, who is recorded with the job's opening.
TEST(Station, A_Controller_Is_Refused_What_Asks_A_Supervisor_And_A_New_Lot_Asks_One_At_The_Window)
{
    Line_Rules rules;
    rules.Failures_In_A_Row = 1;
    rules.Alarm = Line_Rules::Yield_Alarm{90, 2};
    rules.Lot_Size = 1;
    Line line({Failing_Chip(), Line::Chip()}, rules);
    const QString other = line.Dir.filePath("line4.job");
    ASSERT_TRUE(QFile::copy(line.Job, other));
    const std::string supervisors = line.Dir.filePath("supervisors").toStdString();
    std::string pin = "246813";
    ASSERT_EQ(Add_Supervisor(supervisors, "4711", "Eve Supervisor", pin), "");
    Operator op(line, "Ann", {line.Dir.filePath("no-keys").toStdString(), supervisors});
    const QString path = Control_Beside(op, line);
    ASSERT_TRUE(op.Wait_Ready()) << op.Readiness().toStdString();
    // A round as large as the lot's room: site 1 fails and is taken out; then site 2 passes,
    // the lot of one is complete and the yield of 50% raises the alarm.
    const Station& state = op.Window.State();
    const auto idle = [&] { return !state.Working(); };
    op.Key(Qt::Key_Space);
    ASSERT_TRUE(Wait_Until([&] { return state.Sites()[0].Out && idle(); })) << op.Tile_Says(1).toStdString();
    op.Key(Qt::Key_Space);
    ASSERT_TRUE(Wait_Until([&] { return state.Alarm_Raised() && !state.Lot_Open() && idle(); })) << op.Banners().toStdString();

    QLocalSocket controller;
    controller.connectToServer(path);
    ASSERT_TRUE(Wait_Until([&] { return controller.state() == QLocalSocket::ConnectedState; }, 5000));
    const auto ask = [&](const QJsonObject& request) {
        controller.write(QJsonDocument(request).toJson(QJsonDocument::Compact) + "\n");
        QJsonObject reply;
        EXPECT_TRUE(Wait_Until([&] {
            while (controller.canReadLine()) {
                reply = QJsonDocument::fromJson(controller.readLine()).object();
                if (reply["type"] == "reply" && reply["id"] == request["id"])
                    return true;
            }
            return false;
        }));
        return reply;
    };
    const QString why = " asks a supervisor's badge and PIN while this line names supervisors, and a control port's client "
                        "is none: a supervisor approves it at Station's window";
    for (const auto& [request, type] :
         {std::pair{QJsonObject{{"type", "put_back"}, {"id", 1}, {"site", 1}}, "put_back"},
          std::pair{QJsonObject{{"type", "acknowledge"}, {"id", 2}}, "acknowledge"},
          std::pair{QJsonObject{{"type", "open"}, {"id", 3}, {"job", other}}, "open"}}) {
        SCOPED_TRACE(type);
        const QJsonObject reply = ask(request);
        EXPECT_FALSE(reply["ok"].toBool());
        EXPECT_EQ(reply["code"], "refused");
        EXPECT_EQ(reply["error"].toString(), type + why);
    }
    EXPECT_TRUE(state.Sites()[0].Out && state.Alarm_Raised());
    EXPECT_EQ(op.Window.findChild<QLabel*>("lblJob")->text(), "line3.job");

    QTest::keyClicks(op.Field("txtJob"), other);
    QTest::keyClick(op.Field("txtJob"), Qt::Key_Return);
    const auto dialog = [&] { return op.Window.findChild<QDialog*>("dlgSupervisor"); };
    ASSERT_TRUE(Wait_Until([&] { return dialog() && dialog()->isVisible(); }, 5000));
    EXPECT_EQ(dialog()->findChild<QLabel*>("lblAct")->text(),
              "Start a new lot with job line4.job (the lot of line3.job is complete: 1 passed): a supervisor's badge and PIN");
    Type_Badge_And_Pin("4711", "246813");
    ASSERT_TRUE(Wait_Until([&] { return op.Window.findChild<QLabel*>("lblJob")->text() == "line4.job"; }, 5000));
    const QString trail = "SELECT kind || '|' || supervisor FROM trail WHERE kind IN ('job_opened', 'job_closed') ORDER BY position";
    const QStringList expected{"job_opened|", "job_closed|", "job_opened|Eve Supervisor (badge 4711)"};
    Wait_Until([&] { return Column(test::Log_Rows(line.Log), trail) == expected; }, 10000);
    EXPECT_EQ(Column(test::Log_Rows(line.Log), trail), expected);
}

// A job whose chips take a MAC from a list of three: the job panel names the field; a
// START of four sites does not begin, saying how many are left, and erases nothing; a site
// started alone takes its record.
TEST(Station, A_Start_Of_More_Sites_Than_Its_List_Has_Records_Begins_Nothing_And_Says_So)
{
    QTemporaryDir folder;
    const QString log = folder.filePath("line3.db"), macs = folder.filePath("macs.txt");
    QFile file(macs);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("00:1B:2C:A3:44:01\n00:1B:2C:A3:44:02\n00:1B:2C:A3:44:03\n");
    file.close();
    const test::Cli_Run imported = test::Cli_Process({"list", "import", macs, "--log", log, "--name", "mac"}, {}).Finish();
    ASSERT_EQ(imported.Code, 0) << imported.Err.toStdString();
    Line line({Line::Chip(), Line::Chip(), Line::Chip(), Line::Chip()}, {}, true, log, false, {"0x7E0:6:raw=list:mac"});
    Operator op(line);
    ASSERT_TRUE(op.Wait_Ready()) << op.Readiness().toStdString();
    EXPECT_EQ(Spoken(op.Window.findChild<QLabel*>("lblFields")), "0x07E0:6:raw=list:mac");
    op.Key(Qt::Key_Space);
    ASSERT_TRUE(Wait_Until([&] { return op.Banners().contains("short"); })) << op.Banners().toStdString();
    EXPECT_EQ(op.Banners(), "START refused: the list \"mac\" is short of free records for the round: 3 left, 4 needed; "
                            "nothing begins. Import more records into the list, then press START again");
    EXPECT_TRUE(op.Wait_Ready()) << op.Readiness().toStdString();
    for (size_t b = 0; b < 4; ++b)
        EXPECT_EQ(line.Erases(b), 0);
    EXPECT_EQ(test::Log_Rows(log).Chips().size(), 0u);

    op.Key(Qt::Key_1);
    ASSERT_TRUE(op.Wait_Shows(1, "PASS")) << op.Tile_Says(1).toStdString();
    EXPECT_EQ(op.Banners(), "");
    EXPECT_EQ(Column(test::Log_Rows(log), "SELECT value FROM chip_fields WHERE name = 'mac'"), QStringList{"00:1B:2C:A3:44:01"});
}

// Station line3.job --screenshot x.png pictures the window with the job open and ends.
TEST(Station, The_Program_Pictures_Its_Window_With_The_Job_Open_And_Ends)
{
    Line line({Line::Chip()});
    const QString picture = line.Dir.filePath("x.png");
    test::Cli_Process station({line.Job, "--screenshot", picture}, {}, {}, STATION_PATH);
    const test::Cli_Run run = station.Finish();
    EXPECT_EQ(run.Code, 0) << run.Err.toStdString();
    EXPECT_EQ(run.Out, "screenshot saved: " + picture + "\n");
    EXPECT_GT(QFile(picture).size(), 0);
}

} // namespace
} // namespace kvd
