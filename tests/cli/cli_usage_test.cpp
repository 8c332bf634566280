// What kvd738 refuses before it opens a port, and what it lists. Every refusal exits 2,
// says what was wrong, and puts nothing on the wire.
#include "avr_table.h"
#include "cli_process.h"
#include "command_line.h"
#include "eeprom_table.h"
#include "image_file.h"
#include "mcs51_table.h"
#include "qt_print.h"
#include "recording_dialogs.h"
#include "sim_process.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <vector>

namespace kvd {
namespace {

using test::Run_Cli;

// Each case pairs an argument list with text its error must contain, and every case must also exit
// 2, end with the help hint and leave standard output empty, so nothing was reported as done
// before the refusal.
TEST(Cli_Usage, A_Bad_Command_Line_Exits_2_And_Says_What_Was_Wrong)
{
    QTemporaryDir dir;
    const QString missing = dir.filePath("missing.hex");
    const QString big = dir.filePath("two_kb.hex"); // more than an AT89C1051 holds
    test::Recording_Dialogs dialogs;
    Code_Buffer image;
    // Every cell from 0 to 2047 gets 5A, so the saved file's code reaches 0x07FF, the address the
    // AT89C1051 case quotes against that part's last address 0x03FF.
    Fill_Buffer(image, "5A", 0, 2047);
    ASSERT_TRUE(Save_Image_File(image, dialogs, big.toStdString(), 2047));
    // COM2 leads to /dev/null: naming it both ways is one port twice.
    ASSERT_TRUE(QFile::link("/dev/null", dir.filePath("COM2")));

    // A valid part and port for the AVR cases, so each case built on it fails only on the
    // operations appended to it.
    const QStringList kestrel{"-p", "AT90S2313", "-P", "COM1"};
    struct Case {
        QStringList Arguments;
        QString Says;
    };
    // A mistyped part name gets its near matches: "at89s5" lists six MCS-51 names and "at24lc65"
    // three EEPROMs, while PIC16F84 gets no suggestion and is pointed at --list-parts instead.
    // "lock 4" is outside 1 to 3, but "lock 3" is inside that range and is refused only because
    // the AT90S2313's highest lock bit is 2.
    const Case cases[] = {
        {{}, "no part given"},
        {{"--bogus"}, "Unknown option 'bogus'."},
        {{"-P", "COM1", "id"}, "no part given"},
        {{"-p", "AT90S2313", "id"}, "no port given"},
        {kestrel, "no operation given"},
        {{"-p", "at89s5", "-P", "COM1", "id"}, "at89s5: unknown part; did you mean AT89C51, AT89C52, AT89C55, AT89S51, "
                                               "AT89S52, AT89S53?"},
        {{"-p", "at24lc65", "-P", "COM1", "read", "x.hex"}, "did you mean AT24LC16B, AT24LC64, AT24LC256?"},
        {{"-p", "PIC16F84", "-P", "COM1", "id"}, "PIC16F84: unknown part; see --list-parts"},
        {{"-p", "AT90S2313", "-P", "com9", "id"}, "com9: the COM ports are COM1 to COM8"},
        {{"-p", "AT90S2313", "-P", "COM2", "-P", dir.filePath("COM2"), "id"}, "given twice"},
        {kestrel + QStringList{"flash", "x.hex"}, "flash: unknown operation"},
        {kestrel + QStringList{"erase", "write"}, "write: needs a file name"},
        {kestrel + QStringList{"lock", "4"}, "lock 4: needs the number of lock bits, 1 to 3"},
        {kestrel + QStringList{"lock", "two"}, "lock two: needs the number of lock bits"},
        {kestrel + QStringList{"lock", "3"}, "lock 3: the AT90S2313 has no lock bit 3: its highest is lock bit 2"},
        {kestrel + QStringList{"read-lock"}, "read-lock: not offered for the AT90S2313 (AVR, Kestrel)"},
        {{"-p", "AT89S52", "-P", "COM1", "fuses"}, "fuses: not offered for the AT89S52 (MCS-51, Osprey)"},
        {kestrel + QStringList{"erase", "write", missing}, "write " + missing + ": cannot read: no such file"},
        {{"-p", "AT89C1051", "-P", "COM1", "write", big},
         "write " + big + ": its code reaches 0x07FF, past the AT89C1051's last address 0x03FF"},
        {kestrel + QStringList{"read", dir.filePath("no/such/folder/x.hex")}, "cannot write to folder"},
    };
    // Each run uses dir as its folder, the same folder that holds the COM2 link and the two image
    // files named above.
    for (const Case& c : cases) {
        const test::Cli_Run run = Run_Cli(c.Arguments, dir.path());
        EXPECT_EQ(run.Code, 2) << c.Arguments.join(' ').toStdString();
        // The joined argument list is streamed with each failure, so a failing case names itself;
        // the error text follows for comparison.
        EXPECT_TRUE(run.Err.contains(c.Says)) << c.Arguments.join(' ').toStdString() << "\n" << run.Err.toStdString();
        EXPECT_TRUE(run.Err.contains("Try 'kvd738 --help'.")) << run.Err.toStdString();
        EXPECT_TRUE(run.Out.isEmpty()) << run.Out.toStdString();
    }
}

// What the part cannot do, what cannot be a file and what cannot be a port: refused
// from the part's own records before the port is opened, so the board hears nothing.
// The line's page answers this machine alone unless --listen names another address.
TEST(Cli_Usage, Serve_Answers_On_127_0_0_1_Port_8738_Unless_Listen_Names_Another)
{
    // Only the parser runs here, so no process starts and no address is bound; the program name
    // comes first in the list, as it does on a real command line.
    struct Case {
        QStringList Listen;
        QString Address;
        quint16 Port;
    };
    // An IPv6 address is given in brackets and stored without them, and port 0 is kept as 0 rather
    // than replaced by 8738.
    const Case cases[] = {
        {{}, "127.0.0.1", 8738},
        {{"--listen", "0.0.0.0:9000"}, "0.0.0.0", 9000},
        {{"--listen", "[::1]:8738"}, "::1", 8738},
        {{"--listen", "192.168.7.20:0"}, "192.168.7.20", 0},
    };
    for (const Case& c : cases) {
        const Command_Line line = Parse_Command_Line(QStringList{"kvd738", "serve", "--log", "line.db"} + c.Listen);
        // line.Error is printed when another action was chosen, so a --listen value that was
        // refused shows its reason.
        ASSERT_EQ(line.What, Command_Line::Action::Serve) << line.Error;
        EXPECT_EQ(line.Serve.Log, "line.db");
        EXPECT_EQ(line.Serve.Address, c.Address);
        EXPECT_EQ(line.Serve.Port, c.Port);
    }
}

TEST(Cli_Usage, What_Cannot_Work_Is_Refused_Before_The_Port_Opens)
{
    // The simulated AT89S2051 answers on COM1. Its folder holds the dumps folder, and the checks
    // after the loop prove that no refused case reached the board or wrote a dump.
    test::Sim_Process sim({"--chip", "AT89S2051"}, 1);
    const QString folder = sim.Folder() + "/dumps";
    ASSERT_TRUE(QDir().mkpath(folder));
    struct Case {
        QStringList Arguments;
        QString Says;
    };
    // Built by the loops below, one case for each part, so a part added to either group needs only
    // its name.
    std::vector<Case> cases;
    // Lock bit 3 never reads back on these: ten tries would lock the chip and still fail.
    for (const char* part : {"AT89S2051", "AT89S4051", "AT89LP2052", "AT89LP4052"})
        cases.push_back({{"-p", part, "-P", "COM1", "lock", "3"},
                         QString("lock 3: the %1 has no lock bit 3: its highest is lock bit 2").arg(part)});
    // These cannot report their lock bits at all.
    for (const char* part : {"AT89C1051", "AT89C2051", "AT89C4051", "AT89C51", "AT89C52", "AT89C55"})
        cases.push_back({{"-p", part, "-P", "COM1", "read-lock"}, QString("read-lock: the %1 cannot report its lock bits").arg(part)});
    // A read into an existing folder: the message gives the folder path twice, once after the
    // operation and once as the file that cannot be written.
    cases.push_back({{"-p", "AT89S2051", "-P", "COM1", "read", folder}, "read " + folder + ": " + folder + ": it is a folder"});
    // An empty --port value gets its own message, not the "no port given" that the first test
    // expects when -P is left out.
    cases.push_back({{"-p", "AT89S2051", "-P", "", "id"}, "--port needs COM1 to COM8 or a device path"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Arguments.join(' ').toStdString());
        const test::Cli_Run run = Run_Cli(c.Arguments, sim.Folder());
        EXPECT_EQ(run.Code, 2) << run;
        // Unlike the first test's contains, each message must open the error output, after the
        // program's name.
        EXPECT_TRUE(run.Err.startsWith("kvd738: " + c.Says)) << run;
        EXPECT_TRUE(run.Out.isEmpty()) << run;
    }
    // Checked once after all the cases, so one stray line from any of them fails the test.
    EXPECT_EQ(sim.Lines_Received(), QStringList());
    EXPECT_TRUE(QDir(folder).isEmpty());

    // What the parts can do still runs: lock 2 on the first, read-lock where the bits read back.
    EXPECT_EQ(Run_Cli({"-p", "AT89S2051", "-P", "COM1", "lock", "2"}, sim.Folder()).Code, 0);
    // This run and the lock 2 above use the same simulator, so they run after every refusal has
    // been checked for silence.
    const test::Cli_Run read_lock = Run_Cli({"-p", "AT89S2051", "-P", "COM1", "read-lock"}, sim.Folder());
    EXPECT_EQ(read_lock.Code, 0) << read_lock;
    // The expected text puts an id line before read-lock, so the run reports the chip's identity,
    // 1E23FF, before its lock bits.
    EXPECT_EQ(read_lock.Out, "id: ok, 1E23FF\nread-lock: ok, bit 1 set, bit 2 set, bit 3 clear\n");
}

TEST(Cli_Usage, What_A_Serial_EEPROM_Lacks_Is_Refused_Before_Anything_Is_Sent)
{
    test::Sim_Process sim({"--chip", "AT24LC256"}, 1);
    // Each of these is refused on a serial EEPROM, and each is run after a read that the part does
    // offer.
    const QStringList refused[] = {{"erase"}, {"blank"}, {"id"}, {"lock", "1"}, {"read-lock"}, {"fuses"}};
    for (const QStringList& operation : refused) {
        // A read that could run stands first: the whole list is checked before the first line goes out.
        const test::Cli_Run run = Run_Cli(QStringList{"-p", "AT24LC256", "-P", "COM1", "read", sim.Folder() + "/x.hex"}
                                              + operation,
                                          sim.Folder());
        // Run in the simulator's folder, like the read's target x.hex.
        EXPECT_EQ(run.Code, 2);
        EXPECT_TRUE(run.Err.contains(operation.join(' ') + ": not offered for the AT24LC256 (Serial EEPROM, Harrier)"))
            << run.Err.toStdString();
    }
    EXPECT_EQ(sim.Lines_Received(), QStringList());
    // The read that could run never happens either, so no x.hex is left behind.
    EXPECT_FALSE(QFile::exists(sim.Folder() + "/x.hex"));
}

// The output's lines must follow the Kestrel, Osprey and then Harrier tables row by row, giving
// each part's name and its family's program name; 27 is the number of lines the listing must have
// across the three tables.
TEST(Cli_Listings, List_Parts_Gives_All_27_Parts_With_Their_Program)
{
    const test::Cli_Run run = Run_Cli({"--list-parts"});
    ASSERT_EQ(run.Code, 0);
    const QStringList lines = run.Out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 27);
    // i runs on across the families, so each family's rows are matched to the lines that follow
    // the previous family's.
    int i = 0;
    for (const Device_Family* family : {&Kestrel_Family(), &Osprey_Family(), &Harrier_Family()}) {
        for (const Device_Record& row : family->Table) {
            // value() gives an empty string for a missing field, so a short line fails the
            // comparison instead of reading out of range.
            const QStringList fields = lines[i++].split(' ', Qt::SkipEmptyParts);
            EXPECT_EQ(fields.value(0), row.Part_Name);
            EXPECT_EQ(fields.value(1), family->Program_Name);
        }
    }
}

TEST(Cli_Listings, List_Ports_Shows_Where_Each_COM_Leads_And_Which_Are_There)
{
    // The simulator on port 2 makes COM2 a link to a pseudo-terminal; COM3 is linked below to
    // "unplugged", which does not exist.
    test::Sim_Process sim({"--chip", "AT89S52"}, 2);
    ASSERT_TRUE(QFile::link(sim.Folder() + "/unplugged", sim.Folder() + "/COM3"));
    const test::Cli_Run run = Run_Cli({"--list-ports"}, sim.Folder());
    ASSERT_EQ(run.Code, 0);
    const QStringList lines = run.Out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 9); // and where the numbers kept for adapters are
    EXPECT_TRUE(lines[1].startsWith("COM2 " + sim.Folder() + "/COM2 -> /dev/pts/")) << lines[1].toStdString();
    EXPECT_TRUE(lines[1].endsWith(" present"));
    EXPECT_TRUE(lines[2].startsWith("COM3 " + sim.Folder() + "/COM3 -> ")) << lines[2].toStdString();
    EXPECT_TRUE(lines[2].endsWith(" absent"));
}

TEST(Cli_Help, Help_Covers_Options_Operations_Files_Exit_Codes_And_Examples)
{
    const test::Cli_Run help = Run_Cli({"--help"});
    EXPECT_EQ(help.Code, 0);
    // Operation names are matched with their indentation, and exit codes after a newline and two
    // spaces, so a word that happens to appear in running text does not count.
    for (const char* text : {"--part", "--port", "--list-parts", "--list-ports", "--quiet", "--verbose", "--version",
                             "  id ", "  erase ", "  blank ", "  write FILE ", "  verify FILE ", "  read FILE ",
                             "  lock N ", "  read-lock ", "  fuses ", "  sum FILE ", ".bin", ".s19", "ELF", "CRC-32",
                             "-U flash:w:FILE[:F]", "-U flash:v:FILE[:F]", "-U flash:r:FILE[:F]", "  -e ",
                             "a blank check after it proves it",
                             "flash only", "Exit codes", "\n  0 ", "\n  1 ",
                             "\n  2 ", "\n  3 ", "\n  130 ", "Examples:\n  kvd738 "})
        EXPECT_TRUE(help.Out.contains(text)) << text;
    const test::Cli_Run version = Run_Cli({"--version"});
    EXPECT_EQ(version.Code, 0);
    // The version printed must match the KVD738_VERSION the test itself is built with.
    EXPECT_EQ(version.Out, QString("kvd738 %1\n").arg(KVD738_VERSION));
}

} // namespace
} // namespace kvd
