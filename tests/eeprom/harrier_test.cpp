// Harrier's table and paged operations against the board model.
#include "board_bench.h"
#include "eeprom_table.h"
#include "image_file.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <random>

namespace kvd {
namespace {

using test::Board_Bench;
using test::Lines;

// Uses the same name for the simulated chip and the chosen part. Click goes straight to the
// dispatcher's toolbar handler, so no window takes part.
struct Harrier_Bench : Board_Bench {
    explicit Harrier_Bench(const std::string& chip, sim::Board_Options options = {})
        : Board_Bench(Harrier_Family(), chip, chip, options)
    {
    }
    void Click(const std::string& key) { Dispatch.Toolbar_Click(key); }
};

// Builds the expected summary of a paged operation: one select, "03" and "160000", then a "17"
// page line and its block summary for each page. For example, Paged("S", {"A0", "A2"}, "22 x32")
// gives S, 03, 160000, 17A0, 22 x32, 17A2, 22 x32.
Lines Paged(const std::string& select, const std::vector<std::string>& pages, const std::string& block)
{
    Lines wire{select, "03", "160000"};
    for (const std::string& page : pages) {
        wire.push_back("17" + page);
        wire.push_back(block);
    }
    return wire;
}

TEST(Harrier_Table, Rows_Pages_And_Labels)
{
    Harrier_Bench b("AT24LC02B");
    EXPECT_EQ(b.State.Max_Address, 255);
    EXPECT_EQ(b.State.Page_Count, 1);
    EXPECT_EQ(b.State.Page_Size, 256);
    EXPECT_EQ(b.State.Page_Table[0], "17A0");
    const Device_Labels labels = Labels_Of(*Apply_Device(b.State, Harrier_Family().Table, "AT24LC02B"));
    EXPECT_EQ(labels.Buffer_Size, "0000H-00FFH");
    EXPECT_EQ(labels.Type, "Serial EEPROM");
    EXPECT_EQ(labels.Note, "Atmel Manufacture , 8 Pin I2C Serial EEPROM.");

    // The AT24LC16B fills eight page entries first, so the test can show that the AT24LC32A's row
    // rewrites only entry 0, the count and the size.
    Apply_Device(b.State, Harrier_Family().Table, "AT24LC16B");
    Apply_Device(b.State, Harrier_Family().Table, "AT24LC32A");
    EXPECT_EQ(b.State.Page_Table[0], "17A0");
    EXPECT_EQ(b.State.Page_Table[1], "17A2"); // left from the AT24LC16B, never read
    EXPECT_EQ(b.State.Page_Table[7], "17AE");
    EXPECT_EQ(b.State.Page_Count, 1);
    EXPECT_EQ(b.State.Page_Size, 4095);

    const Device_Labels big = Labels_Of(*Apply_Device(b.State, Harrier_Family().Table, "AT24C1024"));
    EXPECT_EQ(big.Memory, "1024 KBit [128 KByte]");
    EXPECT_EQ(big.Buffer_Size, "0000H-1FFFFH");
    // For the AT24LC02B the check is 1 page times Blocks_Up_To(255) times 8 equals 256, so that
    // call gives 32 blocks. For the AT24LC32A it is 1 times Blocks_Up_To(4094) times 8 equals
    // 4096, so 512 blocks.
    for (const Device_Record& row : Harrier_Family().Table) // every part covered exactly once
        EXPECT_EQ(row.Page_Count * Blocks_Up_To(row.Page_Size - 1) * 8, row.Max_Address + 1) << row.Part_Name;
}

// The AT24LC08B's 1024 bytes are read as four pages, A0 to A6, of 32 eight-byte blocks each. With
// Memory[a] = a/4, byte 1023 reads as 255 and byte 256 as 64, and progress ends at the last
// address.
TEST(Harrier_Operations, Read_Walks_The_Pages_And_Ends_With_04_07_04)
{
    Harrier_Bench b("AT24LC08B");
    for (size_t a = 0; a < 1024; ++a)
        b.Model.Chip().Memory[a] = uint8_t(a / 4);
    b.Click("tbrRead");
    Lines expected = Paged("011001000000", {"A0", "A2", "A4", "A6"}, "22 x32");
    expected.insert(expected.end(), {"04", "07", "04"});
    EXPECT_EQ(b.Wire_Summary(), expected);
    EXPECT_EQ(b.Panel.Status[2], "Reading Complete.");
    EXPECT_EQ(b.State.Code_Buffer.Cell_Byte(1023), 255);
    EXPECT_EQ(b.State.Code_Buffer.Cell_Byte(256), 64);
    EXPECT_EQ(b.Panel.Progress_Value, 1023);
}

TEST(Harrier_Operations, A_Read_Error_Is_No_Success)
{
    sim::Board_Options options;
    options.No_Reply_At = 6; // the second Read_Block
    Harrier_Bench b("AT24LC02B", options);
    b.Click("tbrRead");
    EXPECT_EQ(b.Wire(), (Lines{"011001000000", "03", "160000", "17A0", "22", "22", "04"}));
    EXPECT_EQ(b.Panel.Status[2], "Read Data Error!!!");
    EXPECT_EQ(b.Panel.Messages, Lines{"Read Data Error!!!"});
}

TEST(Harrier_Operations, Program_Writes_The_Whole_Part_Whatever_The_File_Covers)
{
    QTemporaryDir dir;
    Harrier_Bench b("AT24LC02B");
    const std::string file = dir.filePath("ten.hex").toStdString();
    QFile out(QString::fromStdString(file));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(":0A0000000102030405060708090ABF\r\n");
    out.close();
    b.Panel.File_Name_Box = file;
    b.Click("tbrProgram");
    EXPECT_EQ(b.State.Last_Address, 9);
    EXPECT_EQ(b.Wire_Summary()[6], "11FFFFFFFFFFFFFFFF x30");
    EXPECT_EQ(b.Wire()[4], "110102030405060708");
    EXPECT_EQ(std::count_if(b.Wire().begin(), b.Wire().end(), [](const std::string& l) { return l.rfind("11", 0) == 0; }),
              32);
    EXPECT_EQ(b.Panel.Status[2], "Program Chip Complete");
    b.Link.Clear_Wire();
    b.Click("tbrVerify");
    EXPECT_EQ(b.Wire_Summary(), (Lines{"011001000000", "03", "160000", "17A0", "22 x32", "07", "04"}));
}

TEST(Harrier_Operations, Program_Stops_At_A_Refused_Block)
{
    sim::Board_Options options;
    options.Bad_Reply_At = 7; // select, 03, 160000, 17A0, then the third Write_Block
    Harrier_Bench b("AT24LC02B", options);
    b.Load_Blank();
    b.Click("tbrProgram");
    const Lines& wire = b.Wire();
    // The wire is the seven lines up to and including the refused block, then "04". No "07"
    // follows a failed write.
    EXPECT_EQ(wire.size(), 8u);
    EXPECT_EQ(wire[3], "17A0");
    EXPECT_EQ(wire.back(), "04");
    EXPECT_EQ(std::count(wire.begin(), wire.end(), "07"), 0);
    EXPECT_EQ(b.Panel.Status[2], "Program Chip Fail!!!");
}

TEST(Harrier_Operations, Verify_Of_An_AT24LC16B_Selects_Eight_Pages)
{
    // The 2048 bytes take eight pages, A0 to AE. The buffer is set to FF so that it matches the
    // unwritten model chip.
    Harrier_Bench b("AT24LC16B");
    for (int32_t a = 0; a < 2048; ++a)
        b.State.Code_Buffer.Set_Cell(a, 0xFF);
    b.Click("tbrVerify");
    Lines expected = Paged("011001000000", {"A0", "A2", "A4", "A6", "A8", "AA", "AC", "AE"}, "22 x32");
    expected.insert(expected.end(), {"07", "04"});
    EXPECT_EQ(b.Wire_Summary(), expected);
    EXPECT_EQ(b.Panel.Status[2], "Verify Complete.");
}

TEST(Harrier_Operations, View_Load_And_Save_Need_No_Port_And_Others_Alert)
{
    Harrier_Bench b("AT24LC32A");
    // With the port closed, view, load and save raise no alert, and the last status is the save's.
    // Read, program and verify each raise alert 0 and send nothing.
    b.Link.Set_Port_Open(false);
    for (const char* key : {"tbrViewCode", "tbrLoad", "tbrSave"})
        b.Click(key);
    EXPECT_TRUE(b.Panel.Alerts.empty());
    EXPECT_EQ(b.Panel.Status[2], "Saving File .....");
    for (const char* key : {"tbrRead", "tbrProgram", "tbrVerify"})
        b.Click(key);
    EXPECT_EQ(b.Panel.Alerts, (std::vector<int>{0, 0, 0}));
    EXPECT_TRUE(b.Wire().empty());
    b.Link.Set_Port_Open(true);
    b.Click("tbrRead"); // 4096 bytes in one page of 4095
    EXPECT_EQ(b.Wire_Summary()[4], "22 x512");
}

// The mt19937 seed makes the buffer the same on every run. The round trip is: save, program from
// the file, clear, read back, save again, compare with the external srec_cmp tool, then reload.
// Address 70000 lies above 65535, so it checks the upper half.
TEST(Harrier_Operations, The_AT24C1024_Goes_Round_Whole_Through_Both_Halves)
{
    QTemporaryDir dir;
    Harrier_Bench b("AT24C1024");
    std::mt19937 random(11);
    for (int32_t a = 0; a < Buffer_Cells; ++a)
        b.State.Code_Buffer.Set_Cell(a, uint8_t(random()));
    const std::string original = dir.filePath("full.hex").toStdString();
    ASSERT_TRUE(Save_Image_File(b.State.Code_Buffer, b.Panel, original, 131071));
    b.Panel.File_Name_Box = original;
    b.Click("tbrProgram");
    EXPECT_EQ(b.Panel.Status[2], "Program Chip Complete");
    EXPECT_EQ(b.Model.Chip().Memory[70000], b.State.Code_Buffer.Cell_Byte(70000));

    // Clearing the buffer makes sure that whatever Save writes next can only have come from the
    // read.
    b.State.Code_Buffer = Code_Buffer();
    b.Click("tbrRead");
    EXPECT_EQ(b.Panel.Status[2], "Reading Complete.");
    const std::string saved = dir.filePath("read.hex").toStdString();
    b.Panel.Save_Names.push_back(saved);
    b.Click("tbrSave");
    EXPECT_EQ(b.Panel.Status[2], "Save file complete");
    QProcess compare;
    // srec_cmp must be on the PATH. An exit code of 0 means both Intel hex files hold the same
    // data, and its stderr is printed when they differ.
    compare.start("srec_cmp", {QString::fromStdString(original), "-intel", QString::fromStdString(saved), "-intel"});
    ASSERT_TRUE(compare.waitForFinished(30000));
    EXPECT_EQ(compare.exitCode(), 0) << compare.readAllStandardError().toStdString();

    Buffer_State loaded;
    // Max_Address is raised to the part's top, 131071, so the load accepts the last byte the test
    // then checks.
    loaded.Max_Address = 131071;
    ASSERT_TRUE(Load_Image_File(loaded, b.Panel, b.Panel, saved));
    EXPECT_EQ(loaded.Code_Buffer.Cell_Byte(131071), b.Model.Chip().Memory[131071]);
}

} // namespace
} // namespace kvd
