// kvd738 against kvd738-sim over pseudo-terminals: real files through a chip of each
// family and back, the same wire as the windows' dispatcher, a verify that says where
// it failed, boards that cannot be reached, and what goes to the terminal.
#include "avr_table.h"
#include "board_bench.h"
#include "chip_operations.h"
#include "cli_process.h"
#include "command_set.h"
#include "disk_files.h"
#include "dispatcher_texts.h"
#include "eeprom_table.h"
#include "fuse_logic.h"
#include "image_file.h"
#include "intel_hex.h"
#include "mcs51_table.h"
#include "other_user.h"
#include "pty_endpoint.h"
#include "qt_print.h"
#include "recording_panel.h"
#include "serial_link.h"
#include "sim_process.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <functional>
#include <random>
#include <stdexcept>
#include <unistd.h>

namespace kvd {
namespace {

using test::Fixture;
using test::File_Bytes;
using test::Srec_Compare;
using test::Run_Cli;

const Device_Record& Row_Of(const char* part)
{
    for (const Device_Table& table : {Avr_Table(), Mcs51_Table(), Eeprom_Table()})
        if (const Device_Record* row = Find_Device(table, part))
            return *row;
    throw std::invalid_argument(part);
}

struct Round_Trip_Case {
    const char* Part;
    const char* Fixture;
    bool Flash; // erased and blank-checked first
};

const Round_Trip_Case Round_Trips[] = {
    {"AT90S2313", "blink_avr.hex", true},
    {"AT89S52", "blink_51.ihx", true},
    {"AT24LC64", "eeprom_24lc.hex", false},
};

QStringList Round_Trip_Steps(const Round_Trip_Case& c, const QString& file, const QString& read_back)
{
    const QStringList steps{"write", file, "verify", file, "read", read_back};
    return c.Flash ? QStringList{"erase", "blank"} + steps : steps;
}

TEST(Cli_Round_Trip, A_HEX_File_Goes_Through_A_Part_Of_Each_Family_And_Comes_Back)
{
    int port = 1;
    for (const Round_Trip_Case& c : Round_Trips) {
        SCOPED_TRACE(c.Part);
        test::Sim_Process sim({"--chip", c.Part}, port);
        const QString original = Fixture(c.Fixture), read_back = sim.Folder() + "/read.hex";
        const test::Cli_Run run = Run_Cli(QStringList{"--part", QString(c.Part).toLower(), "--port",
                                                      QString("COM%1").arg(port++)}
                                              + Round_Trip_Steps(c, original, read_back),
                                          sim.Folder());
        ASSERT_EQ(run.Code, 0) << run;
        const QStringList lines = run.Out.split('\n', Qt::SkipEmptyParts);
        // The flash parts tell their signature: it is read before anything is erased.
        ASSERT_EQ(lines.size(), c.Flash ? 6 : 3) << run;
        EXPECT_EQ(lines[0].startsWith("id: ok, "), c.Flash) << run;
        EXPECT_TRUE(lines[lines.size() - 3].startsWith("write: ok, ")) << run;
        EXPECT_TRUE(lines[lines.size() - 2].startsWith("verify: ok, ")) << run;

        // The whole part came back: the file's bytes where it has them, blank elsewhere
        // (as a load leaves the buffer).
        const Device_Record* row = &Row_Of(c.Part);
        EXPECT_TRUE(lines.back().startsWith(QString("read: ok, %1 bytes to %2, CRC-32 ").arg(row->Max_Address + 1).arg(read_back)))
            << run;
        EXPECT_EQ(Srec_Compare(original, read_back), 0);
        const auto file = Read_Hex_Text(File_Bytes(original).toStdString());
        const auto chip = Read_Hex_Text(File_Bytes(read_back).toStdString());
        ASSERT_TRUE(file && chip);
        EXPECT_EQ(chip->Last_Address, row->Max_Address);
        EXPECT_TRUE(chip->Code_Buffer == file->Code_Buffer);
    }
}

// A station whose /proc is missing (a private mount namespace, some containers) still
// writes every board's S-record file: the library no longer needs /proc to name its
// output, where it once ended the whole process and took both boards' results with it.
TEST(Cli_Round_Trip, S_Record_Files_Are_Written_Where_There_Is_No_Proc)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, to run kvd738 in a mount namespace of its own with an empty /proc";
    QTemporaryDir dir;
    test::Sim_Process first({"--chip", "AT90S2313"}, 1, dir.path()), second({"--chip", "AT90S2313"}, 2, dir.path());
    const QString original = Fixture("blink_avr.hex"), dump = dir.filePath("dump.s19");
    const auto without_proc = [] {
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
            || ::mount("none", "/proc", "tmpfs", 0, nullptr) != 0)
            ::_exit(99);
    };
    const test::Cli_Run run = test::Cli_Process({"-p", "AT90S2313", "-P", "COM1", "-P", "COM2", "erase", "write",
                                                 original, "read", dump},
                                                dir.path(), without_proc)
                                  .Finish();
    if (run.Code == 99)
        GTEST_SKIP() << "the system refused a mount namespace with an empty /proc";
    EXPECT_EQ(run.Code, 0) << run;
    for (const char* port : {"COM1", "COM2"}) {
        const QString file = dir.filePath(QString("dump.%1.s19").arg(port));
        EXPECT_TRUE(run.Out.contains(QString("%1: read: ok, 2048 bytes to %2").arg(port, file))) << run;
        EXPECT_EQ(Srec_Compare(original, file, "-intel", "-motorola"), 0) << port;
    }
}

// Binary files follow their extension; the image is the whole part, blank filled.
TEST(Cli_Round_Trip, A_Binary_File_Goes_Through_A_Part_Of_Each_Family_And_Comes_Back)
{
    int port = 1;
    for (const Round_Trip_Case& c : Round_Trips) {
        SCOPED_TRACE(c.Part);
        test::Sim_Process sim({"--chip", c.Part}, port);
        const Device_Record* row = &Row_Of(c.Part);
        const QString image = sim.Folder() + "/image.bin", read_back = sim.Folder() + "/read.bin";
        QProcess convert;
        convert.start("srec_cat", {Fixture(c.Fixture), "-intel", "-fill", "0xFF", "0",
                                   QString::number(row->Max_Address + 1), "-o", image, "-binary"});
        ASSERT_TRUE(convert.waitForFinished(30000));
        ASSERT_EQ(File_Bytes(image).size(), row->Max_Address + 1);

        const test::Cli_Run run = Run_Cli(QStringList{"-p", c.Part, "-P", QString("COM%1").arg(port++)}
                                              + Round_Trip_Steps(c, image, read_back),
                                          sim.Folder());
        EXPECT_EQ(run.Code, 0) << run;
        EXPECT_EQ(File_Bytes(read_back), File_Bytes(image));
    }
}

// The window's way to the same operations: the dispatcher over a serial link, with the
// operator's clicks as calls. What it puts on the wire is what kvd738 must put there.
class Window_Side {
public:
    Window_Side(const Device_Family& family, const char* part, int port, const QString& folder)
        : Link(Panel, Panel), Dispatch(family, State, Link, Panel, Panel, Panel, &Panel)
    {
        Panel.Device_List_Text = part;
        Panel.Auto_Reload_Ticked = false;
        Apply_Device(State, family.Table, part);
        // Opening a fuse window reads the fuses; closing it is all the operator does.
        Panel.On_Fuse_Window = [this](Fuse_Window kind) { Read_Fuses(Dispatch.Context(), kind); };
        test::Port_Folder_Guard guard(folder);
        Link.Open_Com_Port(Cmd::Line_Settings, port);
        Link.Send_Command(Cmd::Identify); // the COM item's connection check
    }
    void Load_Then(const QString& file, const char* mode)
    {
        Load_Image_File(State, Panel, Panel, file.toStdString());
        EXPECT_EQ(Dispatch.Program_Control(mode), "OK") << mode;
    }
    void Run(const char* mode) { EXPECT_EQ(Dispatch.Program_Control(mode), "OK") << mode; }
    void Tick_Lock_Boxes(int level)
    {
        for (int k = 1; k <= 3; ++k)
            Panel.Lock[size_t(k)] = k <= level;
    }

    test::Recording_Panel Panel;
    Program_State State;
    Serial_Link Link;
    Dispatcher Dispatch;
};

struct Wire_Case {
    const Device_Family& Family;
    const char* Part;
    const char* Fixture;
    QStringList Steps; // FILE stands for the fixture, READ for a file to read into
    std::function<void(Window_Side&, const QString& file)> Window;
};

TEST(Cli_Wire, Each_Operation_Puts_On_The_Wire_Exactly_What_The_Window_Does)
{
    const Wire_Case cases[] = {
        {Kestrel_Family(), "AT90S2313", "blink_avr.hex",
         {"id", "erase", "blank", "write", "FILE", "verify", "FILE", "lock", "2", "fuses", "read", "READ"},
         [](Window_Side& w, const QString& file) {
             w.Run("DETECT_ID");
             w.Run("ERASE");
             w.Run("BLANK");
             w.Load_Then(file, "PROGRAM");
             w.Load_Then(file, "VERIFY");
             w.Tick_Lock_Boxes(2);
             w.Run("LOCK");
             w.Run("CONFIG");
             w.Run("READ");
         }},
        {Kestrel_Family(), "ATTINY2313", "blink_avr.hex", {"fuses", "lock", "1"},
         [](Window_Side& w, const QString&) {
             w.Run("CONFIG");
             w.Tick_Lock_Boxes(1);
             w.Run("LOCK");
         }},
        {Osprey_Family(), "AT89S52", "blink_51.ihx",
         {"id", "erase", "write", "FILE", "verify", "FILE", "lock", "3", "read-lock", "read", "READ"},
         [](Window_Side& w, const QString& file) {
             w.Run("DETECT_ID");
             w.Run("ERASE");
             w.Load_Then(file, "PROGRAM");
             w.Load_Then(file, "VERIFY");
             w.Tick_Lock_Boxes(3);
             w.Run("LOCK");
             w.Dispatch.Run_Mode(Mode::Read_Lock);
             w.Run("READ");
         }},
        {Harrier_Family(), "AT24LC08B", "eeprom_24lc.hex", {"write", "FILE", "verify", "FILE", "read", "READ"},
         [](Window_Side& w, const QString& file) {
             w.Load_Then(file, "PROGRAM");
             w.Load_Then(file, "VERIFY");
             w.Run("READ");
         }},
    };
    for (const Wire_Case& c : cases) {
        SCOPED_TRACE(c.Part);
        const QString file = Fixture(c.Fixture);
        test::Sim_Process cli_sim({"--chip", c.Part}, 1);
        QStringList steps = c.Steps;
        steps.replaceInStrings(QRegularExpression("^FILE$"), file);
        steps.replaceInStrings(QRegularExpression("^READ$"), cli_sim.Folder() + "/read.hex");
        // The window reads no signature it is not asked for.
        const test::Cli_Run run =
            Run_Cli(QStringList{"-p", c.Part, "-P", "COM1", "--no-signature-check"} + steps, cli_sim.Folder());
        EXPECT_EQ(run.Code, 0) << run;

        test::Sim_Process window_sim({"--chip", c.Part}, 2);
        {
            Window_Side window(c.Family, c.Part, 2, window_sim.Folder());
            c.Window(window, file);
        }
        const QStringList wire = cli_sim.Lines_Received();
        EXPECT_EQ(wire, window_sim.Lines_Received());
        EXPECT_GT(wire.size(), 4);
    }
}

// The wire stops at the first block that differs, as it always did before the detail
// came in; the detail names the first difference and counts that block's bytes only.
TEST(Cli_Verify, A_Mismatch_Stops_At_The_First_Differing_Block_And_Names_It_As_The_Window_Does)
{
    QTemporaryDir dir;
    test::Recording_Dialogs dialogs;
    Code_Buffer programmed, other;
    std::mt19937 random(11);
    for (int32_t a = 0; a < 512; ++a)
        programmed.Set_Cell(a, uint8_t(random()));
    programmed.Set_Cell(0x123, 0xFF);
    other = programmed;
    other.Set_Cell(0x123, 0x3C);
    for (int32_t a = 0x1F0; a < 0x200; ++a) // sixteen more further on
        other.Set_Cell(a, uint8_t(~programmed.Cell_Byte(a)));
    const QString written = dir.filePath("written.hex"), expected = dir.filePath("expected.hex");
    ASSERT_TRUE(Save_Image_File(programmed, dialogs, written.toStdString(), 511));
    ASSERT_TRUE(Save_Image_File(other, dialogs, expected.toStdString(), 511));
    const QString detail = "at 0x0123: file 3C, chip FF (differing bytes in its block: 1 of 8)";

    test::Sim_Process sim({"--chip", "AT89S52"}, 1);
    const test::Cli_Run run =
        Run_Cli({"-p", "AT89S52", "-P", "COM1", "write", written, "verify", expected, "read", dir.filePath("no.hex")},
                sim.Folder());
    EXPECT_EQ(run.Code, 1);
    EXPECT_TRUE(run.Out.endsWith("\nverify: FAILED " + detail + "\n")) << run; // and nothing after it
    EXPECT_FALSE(QFile::exists(dir.filePath("no.hex")));
    // The verify's reads: blocks 0x000 to 0x120, then out of program mode.
    const QStringList wire = sim.Lines_Received();
    const qsizetype verify_start = wire.lastIndexOf("160000");
    ASSERT_GE(verify_start, 0);
    EXPECT_EQ(wire.mid(verify_start + 1), QStringList(0x120 / 8 + 1, "22") + QStringList{"04"});

    test::Board_Bench window(Osprey_Family(), "AT89S52", "AT89S52");
    Load_Image_File(window.State, window.Panel, window.Panel, written.toStdString());
    ASSERT_EQ(window.Dispatch.Program_Control("PROGRAM"), "OK");
    Load_Image_File(window.State, window.Panel, window.Panel, expected.toStdString());
    EXPECT_EQ(window.Dispatch.Program_Control("VERIFY"), "ERR");
    EXPECT_EQ(window.Panel.Status[2], "Verify Fail!!!. " + detail.toStdString());
}

TEST(Cli_Unreachable, A_Port_That_Will_Not_Open_Or_A_Board_That_Does_Not_Identify_Exits_3)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QFile::link(dir.filePath("unplugged"), dir.filePath("COM4")));
    test::Sim_Process stranger({"--chip", "AT89S52", "--identity", "XYZ"}, 5, dir.path());
    test::Sim_Process silent({"--chip", "AT89S52", "--no-reply", "1"}, 6, dir.path());
    struct Case {
        QString Port;
        QString Says;
    };
    // One line each: the port named once, with its device, and what went wrong in plain words.
    const Case cases[] = {
        {dir.filePath("ttyUSB9"), "kvd738: " + dir.filePath("ttyUSB9") + ": cannot open: No such file or directory"},
        {"COM4", "kvd738: COM4 (" + dir.filePath("COM4") + "): cannot open: No such file or directory"},
        {"COM5", "kvd738: COM5 (" + dir.filePath("COM5") + "): no KVD-738 board answers: it answered \"XYZ\""},
        {"COM6", "kvd738: COM6 (" + dir.filePath("COM6") + "): no KVD-738 board answers: nothing came back"},
    };
    for (const Case& c : cases) {
        const test::Cli_Run run = Run_Cli({"-p", "AT89S52", "-P", c.Port, "erase"}, dir.path());
        EXPECT_EQ(run.Code, 3) << c.Port.toStdString();
        EXPECT_EQ(run.Err, c.Says + "\n") << run;
        EXPECT_TRUE(run.Out.isEmpty()) << run;
    }
    // The identity check is all that went out: nothing was erased.
    EXPECT_EQ(stranger.Lines_Received(), QStringList{"90"});
    EXPECT_EQ(silent.Lines_Received(), QStringList{"90"});
}

// Boards on USB adapters keep their COM numbers: with the first one pulled, COM1 leads
// nowhere and says so, and the second board hears nothing meant for the first.
TEST(Cli_Unreachable, A_Pulled_Adapters_Number_Leads_Nowhere_And_The_Listing_Says_Why)
{
    test::Adapter_Boards boards({"AT89S52", "AT89S52"});
    auto listing = [&] {
        const test::Cli_Run run = Run_Cli({"--list-ports"}, boards.Ports());
        EXPECT_EQ(run.Code, 0) << run;
        return run.Out.split('\n', Qt::SkipEmptyParts);
    };
    QStringList lines = listing();
    ASSERT_EQ(lines.size(), 9);
    for (int n : {1, 2}) {
        const QString adapter = QDir(boards.Adapters()).filePath(QString("usb-Board_%1").arg(n));
        EXPECT_TRUE(lines[n - 1].startsWith(QString("COM%1 %2 -> %3 ").arg(n).arg(adapter, boards.Board(n).Pty())))
            << lines[n - 1].toStdString();
        EXPECT_TRUE(lines[n - 1].endsWith(" present (the number kept for this adapter)")) << lines[n - 1].toStdString();
    }
    EXPECT_EQ(lines[8], "An adapter keeps the COM number it got when first seen, in " + boards.Table()
                            + " (delete its line to free the number).");

    boards.Pull(1);
    const test::Cli_Run run = Run_Cli({"-p", "AT89S52", "-P", "COM1", "-P", "COM2", "id"}, boards.Ports());
    EXPECT_EQ(run.Code, 3) << run;
    EXPECT_EQ(run.Err, "kvd738: COM1: adapter usb-Board_1 is not plugged in\n") << run;
    EXPECT_TRUE(run.Out.contains("COM2: id: ok")) << run;
    EXPECT_EQ(boards.Board(2).Lines_Received().count("90"), 1);
    lines = listing();
    ASSERT_EQ(lines.size(), 9);
    EXPECT_EQ(lines[0], "COM1: adapter usb-Board_1 is not plugged in");
    EXPECT_TRUE(lines[1].startsWith("COM2 " + QDir(boards.Adapters()).filePath("usb-Board_2") + " -> "))
        << lines[1].toStdString();
}

// A run killed while the board takes its time over a reply leaves that reply waiting on
// the line; the next run starts on a clean line and succeeds at once.
TEST(Cli_Unreachable, The_Run_After_A_Kill_Mid_Exchange_Is_Not_Answered_By_The_Late_Reply)
{
    test::Sim_Process sim({"--chip", "AT89S52", "--delay", "700"});
    const QStringList id{"-p", "AT89S52", "-P", "COM1", "id"};
    auto wait_for = [](const std::function<bool()>& done) {
        QDeadlineTimer deadline(20000); // only a bound on a hang
        while (!done() && !deadline.hasExpired())
            QThread::msleep(20);
        return done();
    };
    {
        test::Cli_Process killed(id, sim.Folder());
        // The identity check answered; the board takes its time over the part's selection.
        ASSERT_TRUE(wait_for([&] { return sim.Lines_Received().size() == 2; })) << sim.Lines_Received().join(' ').toStdString();
        killed.Process.kill();
        killed.Process.waitForFinished();
    }
    ASSERT_TRUE(wait_for([&] { return sim.Lines_Sent() == QStringList{"KVD", "Ok"}; }))
        << sim.Lines_Sent().join(' ').toStdString();
    const test::Cli_Run next = Run_Cli(id, sim.Folder());
    EXPECT_EQ(next.Code, 0) << next;
    EXPECT_EQ(next.Out, "id: ok, 1E5206\n") << next;
}

// The windows' own texts: the alerts and every operation's panel-2 texts.
const std::string Window_Texts[] = {
    "Can't to open port!!!", "Error to save config", "Error to open file.", "Programmer not found!!!.",
    Chip_Texts::Read_Data_Error, Chip_Texts::Reading, Chip_Texts::Reading_Complete, Chip_Texts::Programming,
    Chip_Texts::Program_Complete, Chip_Texts::Program_Fail, Chip_Texts::Verifying, Chip_Texts::Verify_Complete,
    Chip_Texts::Verify_Fail, Dispatcher_Texts::Erasing, Dispatcher_Texts::Erase_Complete, Dispatcher_Texts::Erase_Fail,
    Dispatcher_Texts::Blank_Checking, Dispatcher_Texts::Blank, Dispatcher_Texts::Not_Blank, Dispatcher_Texts::No_Lock_Bit,
    Dispatcher_Texts::Lock_Process, Dispatcher_Texts::Lock_Complete, Dispatcher_Texts::Lock_Fail, Dispatcher_Texts::Read_Lock_Complete,
    Dispatcher_Texts::Read_Lock_Fail, Dispatcher_Texts::Device_ID_Wrong,
};

// What failed, on what, and why, in kvd738's own words: the windows' texts for the same
// faults never reach its output, and a failed verify always says why.
TEST(Cli_Output, Every_Failure_Says_What_Failed_On_What_And_Why_In_Plain_Words)
{
    QTemporaryDir dir;
    const QString file = Fixture("blink_51.ihx"), dump = dir.filePath("dump.hex"), s19 = dir.filePath("dump.s19");
    // The file-size limit stops the save of a read partway, as a full disk would.
    auto small_files = [] {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{1024, 1024};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    };
    struct Case {
        QStringList Sim; // on an AT89S52 unless it names a chip
        QStringList Operations;
        std::function<void()> In_Child;
        int Code;
        QString Says; // the run's last line on standard output
    };
    const Case cases[] = {
        {{"--refuse", "22"}, {"verify", file}, {}, 1,
         "verify: FAILED at 0x0000: the board answered \"Er\", not a block"},
        {{"--refuse", "22"}, {"read", dump}, {}, 1, "read: FAILED, at 0x0000: the board answered \"Er\", not a block"},
        {{"--refuse", "11"}, {"write", file}, {}, 1, "write: FAILED, the board refused the block at 0x0000: it answered \"Er\""},
        {{}, {"write", file, "blank"}, {}, 1, "blank: FAILED, the block at 0x0000 is not blank (the board answered \"Er\")"},
        {{"--chip", "AT89C2051"}, {"id"}, {}, 1, "id: FAILED, wrong chip: signature 1E21 (the AT89S52's is 1E5206)"},
        // Silent at the verify's third block, after the signature's five lines and a write of 24 blocks.
        {{"--no-reply", "40"}, {"write", file, "verify", file}, {}, 3, "verify: FAILED (the board stopped answering)"},
        // Silent at the first block: the chip was never found anything.
        {{"--no-reply", "10"}, {"blank"}, {}, 3, "blank: FAILED (the board stopped answering)"},
        {{}, {"read", dump}, small_files, 1,
         "read: FAILED, " + dump + ": cannot write: not every byte could be written (a full disk or a file-size limit)"},
        // srecord's writer ends the process on a failed write; it must meet none.
        {{}, {"read", s19}, small_files, 1,
         "read: FAILED, " + s19 + ": cannot write: not every byte could be written (a full disk or a file-size limit)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Operations.join(' ').toStdString());
        test::Sim_Process sim(c.Sim.contains("--chip") ? c.Sim : QStringList{"--chip", "AT89S52"} + c.Sim, 1, dir.path());
        const test::Cli_Run run =
            test::Cli_Process(QStringList{"-p", "AT89S52", "-P", "COM1"} + c.Operations, dir.path(), c.In_Child).Finish();
        EXPECT_EQ(run.Code, c.Code) << run;
        const QStringList lines = run.Out.split('\n', Qt::SkipEmptyParts);
        ASSERT_FALSE(lines.isEmpty()) << run;
        EXPECT_TRUE(lines.back().startsWith(c.Says)) << run;
        EXPECT_GT(lines.back().size(), c.Says.size() - 1) << run;
        for (const std::string& window_text : Window_Texts)
            EXPECT_FALSE((run.Out + run.Err).contains(QString::fromStdString(window_text))) << window_text << run;
    }
    EXPECT_FALSE(QFile::exists(dump));
    EXPECT_FALSE(QFile::exists(s19));
}

// A board started with its socket empty, and a chip put in and taken out while it runs:
// kvd738 finds no chip there before anything else (or, without the socket's check, meets
// all FF where the chip is missing), and the chip itself once it is there.
TEST(Cli_Socket, A_Chip_Put_Into_An_Empty_Socket_Answers_From_Then_On_And_Not_After_It_Is_Taken_Out)
{
    test::Sim_Process sim({"--socket", "empty"});
    const QStringList board{"-p", "AT89S52", "-P", "COM1"};
    const QString file = Fixture("blink_51.ihx");
    const QString no_chip = "id: FAILED, no chip in the socket?\n";
    const auto lines_of = [](const test::Cli_Run& run) { return run.Out.split('\n', Qt::SkipEmptyParts); };

    test::Cli_Run run = Run_Cli(board + QStringList{"id"}, sim.Folder());
    EXPECT_EQ(run.Code, 1) << run;
    EXPECT_EQ(run.Out, no_chip) << run;
    run = Run_Cli(board + QStringList{"erase", "write", file, "verify", file}, sim.Folder());
    EXPECT_EQ(run.Code, 1) << run;
    EXPECT_EQ(run.Out, no_chip) << run;
    run = Run_Cli(board + QStringList{"--no-signature-check", "erase", "write", file, "verify", file}, sim.Folder());
    EXPECT_EQ(run.Code, 1) << run;
    ASSERT_FALSE(lines_of(run).isEmpty()) << run;
    EXPECT_TRUE(lines_of(run).back().startsWith("verify: FAILED at 0x0000: file ")) << run;

    ASSERT_EQ(sim.Socket_Command("insert AT89S52"), "ok");
    run = Run_Cli(board + QStringList{"id", "erase", "write", file, "verify", file}, sim.Folder());
    EXPECT_EQ(run.Code, 0) << run;
    EXPECT_EQ(lines_of(run).value(0), "id: ok, 1E5206") << run;

    ASSERT_EQ(sim.Socket_Command("remove"), "ok");
    run = Run_Cli(board + QStringList{"id"}, sim.Folder());
    EXPECT_EQ(run.Code, 1) << run;
    EXPECT_EQ(run.Out, no_chip) << run;
}

// A port the user may not open names the group that may, on the same one line.
TEST(Cli_Unreachable, A_Port_The_User_May_Not_Open_Names_The_Group_To_Join)
{
    if (::getuid() != 0)
        GTEST_SKIP() << "needs root, to run kvd738 as a user without the device's group";
    // nobody runs a copy of kvd738 beside the ports.
    const test::Nobody_Folder dir({KVD738_CLI_PATH});
    if (!dir.Problem.isEmpty())
        GTEST_SKIP() << dir.Problem.toStdString();
    test::Sim_Process sim({"--chip", "AT89S52"}, 1, dir.Path());
    // The board's device as a USB adapter's is: root's, group dialout, 0660.
    const group* dialout = ::getgrnam("dialout");
    ASSERT_NE(dialout, nullptr);
    const QByteArray device = QFile::encodeName(QFileInfo(dir.File("COM1")).canonicalFilePath());
    ASSERT_EQ(::chown(device.constData(), 0, dialout->gr_gid), 0);
    ASSERT_EQ(::chmod(device.constData(), 0660), 0);
    const test::Cli_Run run = test::Cli_Process({"-p", "AT89S52", "-P", "COM1", "id"}, dir.Path(), test::Become_Nobody,
                                                dir.File("kvd738"))
                                  .Finish();
    EXPECT_EQ(run.Code, 3) << run;
    EXPECT_EQ(run.Err, "kvd738: COM1 (" + dir.File("COM1")
                           + "): cannot open: Permission denied (join group dialout, then log in again)\n")
        << run;
    EXPECT_EQ(sim.Lines_Received(), QStringList());
}

TEST(Cli_Output, Quiet_Keeps_Only_Failures_And_Verbose_Shows_The_Conversation_With_Times)
{
    test::Sim_Process sim({"--chip", "AT90S2313"}, 1);
    const QStringList kestrel{"-p", "AT90S2313", "-P", "COM1"};
    const test::Cli_Run quiet = Run_Cli(QStringList{"-q"} + kestrel + QStringList{"id", "blank"}, sim.Folder());
    EXPECT_EQ(quiet.Code, 0);
    EXPECT_EQ(quiet.Out + quiet.Err, "");
    const test::Cli_Run failing =
        Run_Cli(QStringList{"--quiet"} + kestrel + QStringList{"write", Fixture("blink_avr.hex"), "blank"}, sim.Folder());
    EXPECT_EQ(failing.Code, 1);
    EXPECT_EQ(failing.Out, "blank: FAILED, the block at 0x0000 is not blank (the board answered \"Er\")\n");

    const test::Cli_Run verbose = Run_Cli(QStringList{"-v"} + kestrel + QStringList{"id"}, sim.Folder());
    EXPECT_EQ(verbose.Code, 0);
    EXPECT_EQ(verbose.Out, "id: ok, 1E9101\n");
    const QStringList trace = verbose.Err.split('\n', Qt::SkipEmptyParts);
    const QStringList expected{"> 90", "< KVD", "> 010201000000", "< Ok", "> 03", "< Ok", "> 23", "< 1E9101",
                               "> 07", "< Ok", "> 04", "< Ok"};
    ASSERT_EQ(trace.size(), expected.size()) << verbose;
    static const QRegularExpression stamp("^ *\\d+\\.\\d{3} ");
    for (int i = 0; i < trace.size(); ++i) {
        EXPECT_TRUE(stamp.match(trace[i]).hasMatch()) << trace[i].toStdString();
        EXPECT_TRUE(trace[i].endsWith(expected[i])) << trace[i].toStdString();
    }
}

TEST(Cli_Output, The_Progress_Bar_Goes_To_A_Terminal_And_Nowhere_Else)
{
    test::Sim_Process sim({"--chip", "AT89S52", "--baud", "38400"}, 1);
    const QStringList blank{"-p", "AT89S52", "-P", "COM1", "blank"};
    const test::Cli_Run piped = Run_Cli(blank, sim.Folder());
    EXPECT_EQ(piped.Code, 0);
    EXPECT_EQ(piped.Err, "");

    const sim::Pty_Endpoint terminal({}, 0);
    const std::string stderr_path = terminal.Slave_Path();
    test::Cli_Process process(blank, sim.Folder(), [&stderr_path] {
        const int fd = ::open(stderr_path.c_str(), O_RDWR | O_NOCTTY);
        ::dup2(fd, STDERR_FILENO);
    });
    QByteArray shown;
    auto drain = [&] {
        char chunk[4096];
        ssize_t n;
        while ((n = ::read(terminal.Master(), chunk, sizeof chunk)) > 0)
            shown.append(chunk, int(n));
    };
    while (!process.Process.waitForFinished(50))
        drain();
    drain();
    const test::Cli_Run run = process.Finish();
    EXPECT_EQ(run.Code, 0);
    EXPECT_EQ(run.Out, "id: ok, 1E5206\nblank: ok, 8192 bytes\n");
    EXPECT_TRUE(shown.contains("\rCOM1 blank ")) << shown.toStdString();
    EXPECT_TRUE(shown.contains("/8192 bytes")) << shown.toStdString();
    EXPECT_TRUE(QString(shown).contains(QRegularExpression("\\d+% \\[#*\\.*\\] "))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith("\r\033[K")) << "the bar is wiped at the end";
}

// The run after one killed mid-exchange starts while the board is still at work on the
// killed run's command: that command's late reply comes after the new run cleared the
// line, in place of the identity's, and the run still finds its board.
TEST(Cli_Unreachable, The_Run_At_Once_After_A_Kill_Mid_Exchange_Outwaits_The_Late_Reply)
{
    test::Sim_Process sim({"--chip", "AT89S52", "--delay", "1500"});
    const QStringList id{"-p", "AT89S52", "-P", "COM1", "id"};
    {
        test::Cli_Process killed(id, sim.Folder());
        QDeadlineTimer deadline(20000); // only a bound on a hang
        while (sim.Lines_Received().size() < 2 && !deadline.hasExpired())
            QThread::msleep(20);
        ASSERT_EQ(sim.Lines_Received().size(), 2) << sim.Lines_Received().join(' ').toStdString();
        killed.Process.kill();
        killed.Process.waitForFinished();
    }
    const test::Cli_Run next = Run_Cli(id, sim.Folder());
    EXPECT_EQ(next.Code, 0) << next;
    EXPECT_EQ(next.Out, "id: ok, 1E5206\n") << next;
}

} // namespace
} // namespace kvd
