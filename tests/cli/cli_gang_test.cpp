// Several boards at once, and Ctrl-C: a board that goes silent or vanishes leaves the
// others to finish correct, the summary and the exit code say which failed, and an
// interrupted board is let out of program mode.
#include "cli_process.h"
#include "disk_files.h"
#include "qt_print.h"
#include "sim_process.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <vector>

namespace kvd {
namespace {

using test::Fixture;
using test::Srec_Compare;

// The summary's row for port: its fields after the port's name.
QString Summary_Row(const QString& out, const QString& port)
{
    const QStringList lines = out.split('\n');
    const qsizetype header = lines.indexOf(QRegularExpression("^port +result +time$"));
    for (qsizetype i = header + 1; header >= 0 && i < lines.size(); ++i)
        if (lines[i].startsWith(port + " "))
            return lines[i].mid(port.size()).simplified();
    return {};
}

TEST(Cli_Gang, Three_Boards_Finish_Correct_When_The_Fourth_Goes_Silent_Partway)
{
    QTemporaryDir dir;
    std::vector<std::unique_ptr<test::Sim_Process>> sims;
    for (int port = 1; port <= 4; ++port) {
        QStringList arguments{"--chip", "AT89S52", "--baud", "38400"};
        if (port == 3)
            arguments << "--no-reply" << "20"; // inside the write
        sims.push_back(std::make_unique<test::Sim_Process>(arguments, port, dir.path()));
    }
    const QString file = Fixture("blink_51.ihx"), read_back = dir.filePath("back.hex");
    const test::Cli_Run run = test::Run_Cli({"-p", "AT89S52", "-P", "COM1", "-P", "COM2", "-P", "COM3", "-P", "COM4",
                                             "erase", "write", file, "verify", file, "read", read_back},
                                            dir.path());
    EXPECT_EQ(run.Code, 3) << run;
    for (const char* port : {"COM1", "COM2", "COM4"}) {
        EXPECT_TRUE(run.Out.contains(QString(port) + ": verify: ok, 192 bytes\n")) << port << run;
        EXPECT_EQ(Summary_Row(run.Out, port).section(' ', 0, 0), "ok") << run;
        EXPECT_EQ(Srec_Compare(file, dir.filePath(QString("back.%1.hex").arg(port))), 0) << port;
    }
    EXPECT_TRUE(run.Out.contains("COM3: write: FAILED (the board stopped answering)\n")) << run;
    EXPECT_TRUE(Summary_Row(run.Out, "COM3").startsWith("the board stopped answering: write (3) ")) << run;
    EXPECT_FALSE(QFile::exists(dir.filePath("back.COM3.hex")));

    // Each of the three had the whole conversation to itself.
    const QStringList wire = sims[0]->Lines_Received();
    EXPECT_EQ(sims[1]->Lines_Received(), wire);
    EXPECT_EQ(sims[3]->Lines_Received(), wire);
    const QStringList silent = sims[2]->Lines_Received();
    EXPECT_EQ(silent, wire.mid(0, silent.size() - 1) + QStringList{"04"}); // the same up to the silence, then out
}

// Each board's read writes its own file, and a later verify or write of that name in
// the run means that board's own file: never a stale one of the name as given.
TEST(Cli_Gang, Read_Then_Verify_And_Write_Use_Each_Boards_Own_File)
{
    QTemporaryDir dir;
    test::Sim_Process first({"--chip", "AT89S52"}, 1, dir.path());
    test::Sim_Process second({"--chip", "AT89S52"}, 2, dir.path());
    // Different code in each chip, and a file of the plain name left from another run.
    ASSERT_EQ(test::Run_Cli({"-p", "AT89S52", "-P", "COM1", "write", Fixture("blink_51.ihx")}, dir.path()).Code, 0);
    const QString dump = dir.filePath("dump.hex"), stale = Fixture("blink_avr.hex");
    ASSERT_TRUE(QFile::copy(stale, dump));

    const test::Cli_Run run =
        test::Run_Cli({"-p", "AT89S52", "-P", "COM1", "-P", "COM2", "read", dump, "verify", dump, "write", dump},
                      dir.path());
    EXPECT_EQ(run.Code, 0) << run;
    for (const char* port : {"COM1", "COM2"}) {
        const QString own = dir.filePath(QString("dump.%1.hex").arg(port));
        EXPECT_TRUE(run.Out.contains(QString("%1: verify: ok, 8192 bytes\n").arg(port))) << run;
        EXPECT_TRUE(run.Out.contains(QString("%1: write: ok, 8192 bytes from %2, image CRC-32 ").arg(port, own))) << run;
    }
    EXPECT_EQ(Srec_Compare(Fixture("blink_51.ihx"), dir.filePath("dump.COM1.hex")), 0);
    EXPECT_EQ(Srec_Compare(stale, dump), 0); // the plain name untouched
}

// Ports whose names end alike (two adapters' folders each with its COM1) read into files
// of their own, each named by its whole port name; names that would still meet are
// refused before a port opens.
TEST(Cli_Gang, Boards_Whose_Port_Names_End_Alike_Read_Into_Files_Of_Their_Own)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath("a") && QDir(dir.path()).mkpath("b"));
    test::Sim_Process first({"--chip", "AT89S52"}, 1, dir.filePath("a"));
    test::Sim_Process second({"--chip", "AT89S52"}, 1, dir.filePath("b"));
    const QString a = dir.filePath("a/COM1"), b = dir.filePath("b/COM1"), code = Fixture("blink_51.ihx");
    ASSERT_EQ(test::Run_Cli({"-p", "AT89S52", "-P", a, "write", code}).Code, 0); // only the first chip holds code
    const QString dump = dir.filePath("dump.hex");
    const test::Cli_Run run = test::Run_Cli({"-p", "AT89S52", "-P", a, "-P", b, "read", dump, "verify", dump});
    EXPECT_EQ(run.Code, 0) << run;
    const auto own = [&](const QString& port) { return dir.filePath("dump." + port.mid(1).replace('/', '_') + ".hex"); };
    for (const QString& port : {a, b}) {
        EXPECT_TRUE(run.Out.contains(port + ": read: ok, 8192 bytes to " + own(port) + ", ")) << run;
        EXPECT_TRUE(run.Out.contains(port + ": verify: ok, 8192 bytes\n")) << run;
    }
    EXPECT_EQ(Srec_Compare(code, own(a)), 0);
    EXPECT_NE(test::File_Bytes(own(b)), test::File_Bytes(own(a))); // the blank chip's own
    EXPECT_FALSE(QFile::exists(dir.filePath("dump.COM1.hex")));

    const QString spaced = dir.filePath("c d/COM1"), joined = dir.filePath("c_d/COM1");
    const test::Cli_Run refused = test::Run_Cli({"-p", "AT89S52", "-P", spaced, "-P", joined, "read", dump});
    EXPECT_EQ(refused.Code, 2) << refused;
    EXPECT_EQ(refused.Err.section('\n', 0, 0), "kvd738: read " + dump + ": " + spaced + " and " + joined
                                                   + " would both write " + own(joined))
        << refused;
}

// The worst exit code wins: a board that could not be reached (3) over one whose chip
// refused (1); the third finishes, and the summary says which was which.
TEST(Cli_Gang, One_Board_Failing_On_The_Chip_And_One_Unreachable_Exit_3)
{
    QTemporaryDir dir;
    test::Sim_Process refusing({"--chip", "AT89C2051", "--refuse", "14"}, 1, dir.path());
    ASSERT_TRUE(QFile::link(dir.filePath("unplugged"), dir.filePath("COM2")));
    test::Sim_Process good({"--chip", "AT89C2051"}, 3, dir.path());
    const test::Cli_Run run =
        test::Run_Cli({"-p", "AT89C2051", "-P", "COM1", "-P", "COM2", "-P", "COM3", "lock", "2"}, dir.path());
    EXPECT_EQ(run.Code, 3) << run;
    EXPECT_TRUE(run.Out.contains("COM1: lock: FAILED, the board answered \"Er\" to the lock bits\n")) << run;
    EXPECT_TRUE(run.Out.contains("COM3: lock: ok, lock bits 1 to 2\n")) << run;
    EXPECT_EQ(Summary_Row(run.Out, "COM1").section(' ', 0, 2), "FAILED: lock (1)") << run;
    EXPECT_TRUE(Summary_Row(run.Out, "COM2").startsWith("cannot open: No such file or directory (3) ")) << run;
    EXPECT_EQ(Summary_Row(run.Out, "COM3").section(' ', 0, 0), "ok") << run;
    // The port named once, with its device.
    EXPECT_EQ(run.Err, "kvd738: COM2 (" + dir.filePath("COM2") + "): cannot open: No such file or directory\n") << run;
    EXPECT_EQ(refusing.Lines_Received().count("07"), 1) << "the signature's, and no lock's";
    EXPECT_EQ(refusing.Lines_Received().count("1403"), 10);
}

TEST(Cli_Gang, A_Board_That_Vanishes_Mid_Read_Leaves_The_Other_To_Finish)
{
    QTemporaryDir dir;
    test::Sim_Process staying({"--chip", "AT24LC64", "--baud", "38400"}, 1, dir.path());
    test::Sim_Process going({"--chip", "AT24LC64", "--baud", "38400"}, 2, dir.path());
    test::Cli_Process cli({"-p", "AT24LC64", "-P", "COM1", "-P", "COM2", "read", dir.filePath("dump.bin")}, dir.path());
    ASSERT_TRUE(QTest::qWaitFor([&] { return going.Lines_Received().count("22") > 100; }, 20000));
    going.Kill();
    const test::Cli_Run run = cli.Finish();
    EXPECT_EQ(run.Code, 3) << run;
    EXPECT_TRUE(run.Out.contains("COM1: read: ok, 8192 bytes to " + dir.filePath("dump.COM1.bin") + ", CRC-32 ")) << run;
    EXPECT_TRUE(run.Out.contains("COM2: read: FAILED (the port went away)\n")) << run;
    EXPECT_EQ(Summary_Row(run.Out, "COM1").section(' ', 0, 0), "ok") << run;
    EXPECT_TRUE(Summary_Row(run.Out, "COM2").startsWith("the port went away: read (3) ")) << run;
    EXPECT_EQ(staying.Lines_Received().count("22"), 1024);
    EXPECT_FALSE(QFile::exists(dir.filePath("dump.COM2.bin")));
}

TEST(Cli_Interrupt, Ctrl_C_Or_A_Terminate_Ends_The_Exchange_Leaves_Program_Mode_And_Exits_130)
{
    for (int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        test::Sim_Process sim({"--chip", "AT24LC256", "--baud", "38400"}, 1);
        const QString file = sim.Folder() + "/dump.hex";
        test::Cli_Process cli({"-p", "AT24LC256", "-P", "COM1", "read", file, "verify", file}, sim.Folder());
        ASSERT_TRUE(QTest::qWaitFor([&] { return sim.Lines_Received().count("22") > 50; }, 20000)) << cli.Finish();
        ASSERT_EQ(cli.Process.state(), QProcess::Running);
        ::kill(pid_t(cli.Process.processId()), signal);
        const test::Cli_Run run = cli.Finish(10000);
        EXPECT_EQ(run.Code, 130) << run;
        EXPECT_EQ(run.Out, "read: interrupted\n");
        EXPECT_TRUE(run.Err.endsWith("kvd738: interrupted\n")) << run;
        const QStringList wire = sim.Lines_Received();
        EXPECT_EQ(wire.back(), "04");
        EXPECT_LT(wire.count("22"), 4096);
        EXPECT_FALSE(QFile::exists(file));
    }
}

} // namespace
} // namespace kvd
