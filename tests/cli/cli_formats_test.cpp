// kvd738 with the files the toolchains hand out: an AVR ELF and S-records go through a
// part of each family and come back as the Intel HEX file does; a spoilt file or one
// in no known format is refused before anything is sent. The figures it prints agree
// with srecord's, avrdude's words put the same lines on the wire as its own, and a
// note on a file that loaded goes to standard error while the run goes on.
#include "cli_process.h"
#include "sim_process.h"
#include "spoilt_images.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kvd {
namespace {

using test::Fixture;
using test::Run_Cli;
using test::Srec_Compare;

struct Format_Case {
    const char* Part;
    const char* Hex;
    const char* Other;        // the same image in another format
    const char* Read_Back;    // the name kvd738 reads the chip into: its format
    const char* Read_Format;  // that format for srec_cmp
    bool Flash;               // erased and blank-checked first
};

const Format_Case Format_Cases[] = {
    {"AT90S2313", "blink_avr.hex", "blink_avr.elf", "back.hex", "-intel", true},
    {"AT90S2313", "blink_avr.hex", "blink_avr.s19", "back.s19", "-motorola", true},
    {"AT89S52", "blink_51.ihx", "blink_51.s37", "back.srec", "-motorola", true},
    {"AT24LC64", "eeprom_24lc.hex", "eeprom_24lc.s28", "back.mot", "-motorola", false},
};

test::Cli_Run Round_Trip(const Format_Case& c, const QString& file, const QString& read_back, int port)
{
    test::Sim_Process sim({"--chip", c.Part}, port);
    const QStringList steps{"write", file, "verify", file, "read", read_back};
    return Run_Cli(QStringList{"-p", c.Part, "-P", QString("COM%1").arg(port)}
                       + (c.Flash ? QStringList{"erase", "blank"} + steps : steps),
                   sim.Folder());
}

TEST(Cli_Formats, Elf_And_S_Records_Go_Through_A_Part_Of_Each_Family_As_Their_Hex_File_Does)
{
    int port = 1;
    for (const Format_Case& c : Format_Cases) {
        SCOPED_TRACE(std::string(c.Part) + " " + c.Other);
        QTemporaryDir dir;
        const QString hex_back = dir.filePath("hex-back.hex"), other_back = dir.filePath(c.Read_Back);
        const test::Cli_Run by_hex = Round_Trip(c, Fixture(c.Hex), hex_back, port++);
        ASSERT_EQ(by_hex.Code, 0) << by_hex;
        const test::Cli_Run by_other = Round_Trip(c, Fixture(c.Other), other_back, port++);
        ASSERT_EQ(by_other.Code, 0) << by_other;
        EXPECT_TRUE(by_other.Out.contains("verify: ok, ")) << by_other;
        // The chip read back after the other file holds what it held after the HEX file.
        EXPECT_EQ(Srec_Compare(hex_back, other_back, "-intel", c.Read_Format), 0);
        EXPECT_EQ(Srec_Compare(other_back, hex_back, c.Read_Format, "-intel"), 0);
    }
}

TEST(Cli_Formats, A_Spoilt_File_Or_One_In_No_Known_Format_Exits_2_With_Nothing_Sent)
{
    test::Sim_Process sim({"--chip", "AT90S2313"}, 1);
    QTemporaryDir dir;
    for (const test::Spoilt_Image& image : test::Spoilt_Images(dir.path())) {
        for (const char* word : {"write", "verify"}) {
            const test::Cli_Run run =
                Run_Cli({"-p", "AT90S2313", "-P", "COM1", word, QString::fromStdString(image.Path)}, sim.Folder());
            EXPECT_EQ(run.Code, 2) << image.What << "\n" << run;
            // Named, with the reason in kvd738's own words rather than the window's box.
            const QString named = "kvd738: " + QString(word) + " " + QString::fromStdString(image.Path) + ": ";
            EXPECT_TRUE(run.Err.startsWith(named)) << image.What << "\n" << run;
            EXPECT_GT(run.Err.indexOf('\n'), named.size()) << image.What << "\n" << run;
            EXPECT_FALSE(run.Err.contains("Error to open file.")) << image.What << "\n" << run;
            if (!image.Why.empty()) {
                EXPECT_TRUE(run.Err.contains(QString::fromStdString(image.Why))) << image.What << "\n" << run;
            }
        }
    }
    EXPECT_TRUE(sim.Lines_Received().isEmpty()) << sim.Lines_Received().join(' ').toStdString();
}

// The figures at the end of a result line: "CRC-32 1A2B3C4D, sum 7E21".
QString Figures_Of(const QString& line)
{
    static const QRegularExpression figures("CRC-32 [0-9A-F]{8}, sum [0-9A-F]{4}$");
    return figures.match(line).captured();
}

QString Line_Starting(const QString& out, const QString& start)
{
    for (const QString& line : out.split('\n'))
        if (line.startsWith(start))
            return line;
    return {};
}

TEST(Cli_Checksums, Write_Read_And_Sum_Print_The_Figures_Srecord_Computes_For_The_Whole_Part)
{
    struct Case {
        const char* Part;
        const char* File;
        const char* Format; // srec_cat's name for it
        int32_t Size;       // the part's bytes
        bool Flash;
    };
    const Case cases[] = {
        {"AT90S2313", "blink_avr.hex", "-intel", 2048, true},
        {"AT90S2313", "blink_avr.s28", "-motorola", 2048, true},
        {"AT89S52", "blink_51.ihx", "-intel", 8192, true},
        {"AT24LC64", "eeprom_24lc.s19", "-motorola", 8192, false},
    };
    int port = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Part) + " " + c.File);
        QTemporaryDir dir;
        const QString file = Fixture(c.File), back = dir.filePath("back.hex");
        const QString expected = test::Srecord_Figures_Of(file, c.Format, c.Size).Text();
        test::Sim_Process sim({"--chip", c.Part}, port);
        const QStringList steps{"write", file, "read", back};
        const test::Cli_Run run =
            Run_Cli(QStringList{"-p", c.Part, "-P", QString("COM%1").arg(port++)} + (c.Flash ? QStringList{"erase"} + steps : steps),
                    sim.Folder());
        ASSERT_EQ(run.Code, 0) << run;
        const QString write = Line_Starting(run.Out, "write: ok, ");
        EXPECT_TRUE(write.contains(", image CRC-32 ")) << run;
        EXPECT_EQ(Figures_Of(write), expected) << run;
        const QString read = Line_Starting(run.Out, "read: ok, ");
        EXPECT_TRUE(read.startsWith(QString("read: ok, %1 bytes to %2, CRC-32 ").arg(c.Size).arg(back))) << run;
        EXPECT_EQ(Figures_Of(read), test::Srecord_Figures_Of(back, "-intel", c.Size).Text()) << run;
        EXPECT_EQ(Figures_Of(read), expected) << run; // the chip holds the file, FF beyond
        // Without a board or a port.
        const test::Cli_Run sum = Run_Cli({"sum", file, "-p", c.Part});
        EXPECT_EQ(sum.Code, 0) << sum;
        EXPECT_EQ(sum.Out, QString("sum: ok, %1 bytes of %2, image %3\n").arg(c.Size).arg(file, expected)) << sum;
    }
    QTemporaryDir dir;
    const test::Spoilt_Image refused = test::Spoilt_Images(dir.path()).front();
    const test::Cli_Run sum = Run_Cli({"-p", "AT90S2313", "sum", QString::fromStdString(refused.Path)});
    EXPECT_EQ(sum.Code, 2) << sum;
    EXPECT_TRUE(sum.Out.isEmpty()) << sum;
    EXPECT_TRUE(sum.Err.contains(QString::fromStdString(refused.Why))) << sum;
}

// avrdude's words for the same work put the same lines on the wire as kvd738's own, in
// the order they were given among the others.
TEST(Cli_Avrdude_Words, U_And_E_Send_What_The_Plain_Words_Send)
{
    QTemporaryDir dir;
    const QString hex = Fixture("blink_avr.hex"), elf = Fixture("blink_avr.elf"), s19 = Fixture("blink_avr.s19");
    const QString back = dir.filePath("back.hex"), forced = dir.filePath("forced.bin");
    struct Case {
        QStringList Plain, Avrdude;
    };
    const Case cases[] = {
        {{"erase", "write", hex, "verify", hex, "read", back},
         {"-e", "-U", "flash:w:" + hex, "-U", "flash:v:" + hex + ":i", "-U", "flash:r:" + back + ":a"}},
        {{"blank", "erase", "write", elf, "verify", elf}, {"blank", "-e", "-U", "flash:w:" + elf + ":e", "-U", "flash:v:" + elf}},
        {{"erase", "write", s19, "id", "verify", s19}, {"erase", "-Uflash:w:" + s19 + ":s", "id", "-U", "flash:v:" + s19}},
        // a raw read named .bin but written as Intel HEX
        {{"read", back}, {"-U", "flash:r:" + forced + ":i"}},
    };
    int port = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Avrdude.join(' ').toStdString());
        QStringList wires[2];
        for (int form = 0; form < 2; ++form) {
            test::Sim_Process sim({"--chip", "AT90S2313"}, port);
            const test::Cli_Run run =
                Run_Cli(QStringList{"-p", "AT90S2313", "-P", QString("COM%1").arg(port++)} + (form ? c.Avrdude : c.Plain),
                        sim.Folder());
            EXPECT_EQ(run.Code, 0) << run;
            wires[form] = sim.Lines_Received();
        }
        EXPECT_FALSE(wires[0].isEmpty());
        EXPECT_EQ(wires[1], wires[0]);
    }
    // flash:r:...:i wrote Intel HEX whatever the name said, the same image as the plain read.
    QFile written(forced);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(written.readAll().startsWith(":")) << "not Intel HEX";
    EXPECT_EQ(test::Srec_Compare(back, forced), 0);
}

// A job file keeps each -U with its format letter, so the run it gives is the same.
TEST(Cli_Avrdude_Words, A_Saved_Job_Keeps_The_Format_Letters)
{
    QTemporaryDir dir;
    const QString s19 = Fixture("blink_avr.s19"), job = dir.filePath("line.job");
    const QString plain = dir.filePath("plain.hex"), forced = dir.filePath("forced.bin");
    const QStringList avrdude{"-e", "-U", "flash:w:" + s19 + ":s", "-U", "flash:r:" + forced + ":i"};
    test::Sim_Process sim({"--chip", "AT90S2313"}, 1);
    const test::Cli_Run saved =
        Run_Cli(QStringList{"-p", "AT90S2313", "-P", "COM1"} + avrdude + QStringList{"--save-job", job}, sim.Folder());
    ASSERT_EQ(saved.Code, 0) << saved;
    const test::Cli_Run run = Run_Cli({"--job", job}, sim.Folder());
    ASSERT_EQ(run.Code, 0) << run;
    const QStringList by_job = sim.Lines_Received();
    const test::Cli_Run direct =
        Run_Cli({"-p", "AT90S2313", "-P", "COM1", "erase", "write", s19, "read", plain}, sim.Folder());
    ASSERT_EQ(direct.Code, 0) << direct;
    EXPECT_EQ(sim.Lines_Received().mid(by_job.size()), by_job);
    QFile written(forced);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(written.readAll().startsWith(":")) << "not Intel HEX";
    EXPECT_EQ(test::Srec_Compare(plain, forced), 0);
}

TEST(Cli_Avrdude_Words, Other_Memories_And_Formats_That_Cannot_Be_Are_Refused_With_Nothing_Sent)
{
    test::Sim_Process sim({"--chip", "AT90S2313"}, 1);
    const QString hex = Fixture("blink_avr.hex"), s19 = Fixture("blink_avr.s19");
    struct Case {
        QStringList Arguments;
        QString Says;
    };
    const Case cases[] = {
        {{"-U", "eeprom:w:" + hex}, "-U eeprom:w:" + hex + ": eeprom: this board programs flash only"},
        {{"-e", "-U", "lfuse:w:0xE4:m"}, "lfuse: this board programs flash only"},
        {{"-U", "hfuse:r:h.hex:i"}, "hfuse: this board programs flash only"},
        {{"-U", "lock:w:0xFC:m"}, "lock: this board programs flash only"},
        {{"-U", "signature:r:sig.hex:h"}, "signature: this board programs flash only"},
        {{"-U", "flash:w:" + hex + ":h"}, "h: unknown format; one of i (Intel HEX), s (S-record), r (raw), e (ELF"},
        {{"-U", "flash:w:" + hex + ":m"}, "m: unknown format"},
        {{"-U", "flash:r:out.elf:e"}, "e: ELF is read, never written"},
        {{"-U", "flash:x:" + hex}, "the operation is w (write), v (verify) or r (read)"},
        {{"-U", "flash"}, "give MEMORY:OP:FILE[:F]"},
        {{"-U", "flash:w:"}, "needs a file name"},
        {{"-U", "flash:v"}, "-U flash:v: needs a file name"},
        {{"-U", "flash:w:" + s19 + ":i"}, s19 + ": it holds Motorola S-records, not Intel HEX"},
        {{"-U", "flash:v:" + hex + ":e"}, hex + ": it holds Intel HEX, not an ELF image"},
        {{"-U", "flash:w:" + hex + ":s"}, hex + ": it holds Intel HEX, not Motorola S-records"},
        {{"-ve"}, "give -e and -U each on its own"},
        {{"erase", "sum", hex}, "sum: works on files without a board"},
    };
    for (const Case& c : cases) {
        const test::Cli_Run run = Run_Cli(QStringList{"-p", "AT90S2313", "-P", "COM1"} + c.Arguments, sim.Folder());
        EXPECT_EQ(run.Code, 2) << c.Arguments.join(' ').toStdString() << "\n" << run;
        EXPECT_TRUE(run.Err.contains(c.Says)) << c.Arguments.join(' ').toStdString() << "\n" << run;
        EXPECT_TRUE(run.Out.isEmpty()) << run;
    }
    EXPECT_TRUE(sim.Lines_Received().isEmpty()) << sim.Lines_Received().join(' ').toStdString();
}

// A note is not a refusal: it goes to standard error and the run goes on.
TEST(Cli_Notes, A_Note_On_A_File_That_Loaded_Goes_To_Standard_Error_And_The_Run_Goes_On)
{
    QTemporaryDir dir;
    const QString cut = dir.filePath("cut.hex"), elf = Fixture("blink_avr.elf");
    QFile file(cut);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(":1000000012C018C017C016C015C014C013C012C04B\r\n"); // no end record follows
    file.close();
    test::Sim_Process sim({"--chip", "AT90S2313"}, 1);
    const test::Cli_Run run =
        Run_Cli({"-p", "AT90S2313", "-P", "COM1", "erase", "write", cut, "verify", cut, "erase", "-U", "flash:w:" + elf,
                 "-U", "flash:v:" + elf},
                sim.Folder());
    EXPECT_EQ(run.Code, 0) << run;
    const QStringList out = run.Out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(out.size(), 7) << run;
    EXPECT_TRUE(out[0].startsWith("id: ok, ")) << run;
    // The AVR walk writes tail bytes past the file's end: the line gives both counts.
    EXPECT_TRUE(out[2].startsWith("write: ok, 48 bytes (image 16) from " + cut + ", image CRC-32 ")) << run;
    EXPECT_EQ(out[3], "verify: ok, 16 bytes") << run;
    EXPECT_TRUE(out[5].startsWith("write: ok, 232 bytes (image 196) from " + elf)) << run;
    EXPECT_TRUE(out[6].startsWith("verify: ok, ")) << run;
    const QStringList err = run.Err.split('\n', Qt::SkipEmptyParts);
    EXPECT_EQ(err.count("kvd738: " + cut + ": no end record: the file may be cut short"), 2) << run;
    EXPECT_TRUE(err.contains("kvd738: " + elf + ": ignored: .eeprom, 12 bytes — this board programs flash only")) << run;
    EXPECT_TRUE(err.contains("kvd738: " + elf + ": ignored: .fuse, 3 bytes — this board programs flash only")) << run;
}

} // namespace
} // namespace kvd
