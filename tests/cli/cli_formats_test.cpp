// kvd738 with the files the toolchains hand out: an AVR ELF and S-records go through a
// part of each family and come back as the Intel HEX file does; a spoilt file or one
// in no known format is refused before anything is sent.
#include "cli_process.h"
#include "sim_process.h"
#include "spoilt_images.h"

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

} // namespace
} // namespace kvd
