// kvd738 touches no chip it was not asked to: an empty socket or another part is found
// before anything is erased or numbered, a production run begins no chip once its image
// has changed, and a stop signal is taken from the first moment the program runs.
#include "cli_process.h"
#include "log_rows.h"
#include "qt_print.h"
#include "sim_process.h"

#include <QFile>
#include <QLockFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <csignal>

namespace kvd {
namespace {

using test::Fixture;

const QString Part = "AT89C2051";
const char* const Erase = "10"; // the board's erase command, as the traffic log shows it

// A board on COM1 of a folder of its own, and a production job for it: the 8051 image with
// a serial number into each chip, erased first, its log beside it.
struct Job_Bench {
    explicit Job_Bench(const QStringList& board) : Board(board, 1, Dir.path())
    {
        QFile::copy(Fixture("blink_51.ihx"), Image);
        const test::Cli_Run saved =
            Run({"-p", Part, "-P", "COM1", "--serial", "0x7F0:4:bcd", "--serial-start", "100000", "--log", Log, "erase",
                 "write", Image, "verify", Image, "--save-job", Job});
        EXPECT_EQ(saved.Code, 0) << saved;
    }
    test::Cli_Run Run(const QStringList& arguments) const { return test::Run_Cli(arguments, Dir.path()); }
    int Erases() const { return int(Board.Lines_Received().count(Erase)); }

    QTemporaryDir Dir;
    test::Sim_Process Board;
    QString Image = Dir.filePath("app.ihx"), Job = Dir.filePath("line3.job"), Log = Dir.filePath("line3.db");
};

// A socket that reads all FF holds no chip, and another part's signature is another chip:
// kvd738 says so in plain words before anything is erased, and no number is spent and no
// row begun. --no-signature-check is for a board whose parts do not tell theirs truly: the
// run then does what it was asked.
TEST(Cli_Safety, An_Empty_Socket_Or_A_Wrong_Chip_Is_Refused_Before_Anything_Is_Erased_Or_Numbered)
{
    struct Case {
        QStringList Board;
        QStringList Options;
        int Code;
        QString Says;
        int Erases;
    };
    const Case cases[] = {
        {{"--socket", "empty"}, {}, 1, "id: FAILED, no chip in the socket?\n", 0},
        {{"--chip", "AT89C4051"}, {}, 1, "id: FAILED, wrong chip: signature 1E41 (the AT89C2051's is 1E21)\n", 0},
        {{"--chip", "AT89C4051"}, {"--no-signature-check"}, 0, "erase: ok\n", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Board.join(' ').toStdString() + " " + c.Options.join(' ').toStdString());
        Job_Bench bench(c.Board);
        const test::Cli_Run run = bench.Run(QStringList{"--job", bench.Job} + c.Options);
        EXPECT_EQ(run.Code, c.Code) << run;
        EXPECT_TRUE(run.Out.startsWith(c.Says)) << run;
        EXPECT_EQ(bench.Erases(), c.Erases);
        const test::Log_Rows rows(bench.Log);
        EXPECT_EQ(rows.Chips().size(), size_t(c.Erases)) << "a row only for a chip begun";
        if (c.Erases)
            continue;
        // The number nobody spent goes to the next chip that is the job's.
        ASSERT_EQ(bench.Board.Socket_Command("remove"), c.Board.contains("empty") ? "error: the socket is already empty" : "ok");
        ASSERT_EQ(bench.Board.Socket_Command("insert " + Part), "ok");
        const test::Cli_Run right = bench.Run({"--job", bench.Job});
        EXPECT_EQ(right.Code, 0) << right;
        EXPECT_TRUE(right.Out.contains(", serial 100000\n")) << right;
    }
}

// Between rounds the image is held to the job's pin: once the file has changed, Enter
// begins no chip (no erase, no number, no row), and the run ends saying why.
TEST(Cli_Safety, Repeat_Begins_No_Chip_Once_The_Image_Has_Changed)
{
    Job_Bench bench({"--chip", Part});
    test::Cli_Process cli({"--job", bench.Job, "--repeat"}, bench.Dir.path());
    QString out, err;
    ASSERT_TRUE(cli.Wait_For(out, err, "Enter: program the next round")) << out.toStdString() << err.toStdString();
    QFile::remove(bench.Image);
    ASSERT_TRUE(QFile::copy(Fixture("blink_avr.hex"), bench.Image));
    cli.Process.write("\n");
    test::Cli_Run run = cli.Finish();
    run.Out = out + run.Out;
    run.Err = err + run.Err;
    EXPECT_EQ(run.Code, 2) << run;
    EXPECT_TRUE(run.Err.contains("kvd738: image " + bench.Image + " has CRC-32 ")) << run;
    EXPECT_EQ(run.Out.count("erase: ok"), 1) << run;
    EXPECT_EQ(bench.Erases(), 1);
    EXPECT_EQ(test::Log_Rows(bench.Log).Chips().size(), 1u);
}

// A stop signal is kvd738's from its first moment: one that comes while it starts (here
// while it waits for another program's hold on the COM table) ends it with its words and
// exit 130, as one during a run does, not the system's silent death.
TEST(Cli_Safety, A_Stop_Signal_While_kvd738_Starts_Says_So_And_Exits_130)
{
    struct Case {
        int Signal;
        QString Says;
    };
    const Case cases[] = {
        {SIGINT, "kvd738: interrupted\n"},
        {SIGTERM, "kvd738: interrupted\n"},
        {SIGHUP, "kvd738: interrupted: the terminal was closed (SIGHUP)\n"},
    };
    test::Adapter_Boards boards({Part});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Signal);
        QFile::remove(boards.Table());
        QLockFile table(boards.Table() + ".lock"); // another program numbering adapters
        ASSERT_TRUE(table.tryLock());
        test::Cli_Process cli({"-p", Part, "-P", "COM1", "id"}, boards.Ports());
        QTest::qWait(500);
        ::kill(pid_t(cli.Process.processId()), c.Signal);
        const test::Cli_Run run = cli.Finish(5000);
        EXPECT_EQ(run.Code, 130) << run;
        EXPECT_EQ(run.Err, c.Says) << run;
        EXPECT_TRUE(boards.Board(1).Lines_Received().isEmpty());
    }
}

} // namespace
} // namespace kvd
