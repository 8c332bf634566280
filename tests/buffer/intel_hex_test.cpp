/*
 * Tests the Intel HEX reader and writer together with file loading and saving. Saved files are
 * checked with srec_cat and srec_cmp. Loaded files are checked through the buffer, Last_Address
 * and the File_Panel, which records messages, the name box and the date. A load is all or nothing:
 * a bad record or unreadable file leaves the buffer, Last_Address and panel as they were and adds
 * one "Error to open file." message. A successful load starts from an all-FF buffer and sets
 * Last_Address to the highest byte loaded.
 */
#include "disk_files.h"
#include "fixture_files.h"
#include "hex_text.h"
#include "image_file.h"
#include "intel_hex.h"
#include "recording_dialogs.h"

#include <QProcess>
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace kvd {
namespace {

using test::File_Panel;

class Intel_Hex : public test::File_Test {
protected:
    // gtest builds a fresh fixture for each test, so State and Panel start new every time.
    Buffer_State State;
    File_Panel Panel;

    // srec_cat reads the file with checksum checking; its exit code says whether it is sound.
    static int Srec(const QStringList& arguments)
    {
        QProcess srec;
        // The first argument is the program and the rest are its arguments.
        srec.start(arguments.first(), arguments.mid(1));
        srec.waitForFinished(30000);
        if (srec.exitCode() != 0)
            ADD_FAILURE() << srec.readAllStandardError().toStdString();
        // A crash returns -1, so it never reads as exit code 0.
        return srec.exitStatus() == QProcess::NormalExit ? srec.exitCode() : -1;
    }
};

TEST_F(Intel_Hex, Records_Are_Built_With_Upper_Case_Digits_And_Their_Checksum)
{
    Code_Buffer buffer;
    for (int i = 0; i < 16; ++i)
        buffer.Set_Cell(0x10 + i, uint8_t(i));
    Fill_Buffer(buffer, "FF", 0x7F0, 0x7FF);
    // The checksum is 10+00+10+00 plus 0+1+...+15 (0x78), which sums to 0x98. Its two's complement
    // is 0x68.
    EXPECT_EQ(Hex_Record(buffer, 16, 0x10, 0), ":10001000000102030405060708090A0B0C0D0E0F68");
    // 10+07+F0 plus sixteen FF bytes sums to 0x10F7, and the complement of F7 is 09.
    EXPECT_EQ(Hex_Record(buffer, 16, 0x7F0, 0), ":1007F000" + std::string(32, 'F') + "09");
    EXPECT_EQ(Hex_Record(buffer, 0, 0, 1), ":00000001FF");
    // A cell never loaded is written as a blank byte, never as a record without data.
    EXPECT_EQ(Hex_Record(buffer, 16, 0, 0), ":10000000" + std::string(32, 'F') + "00");
}

TEST_F(Intel_Hex, Saving_A_Two_Kilobyte_Part_Writes_128_Records_And_The_End)
{
    Fill_Buffer(State.Code_Buffer, "FF", 0, 2047);
    const std::string path = Dir.filePath("part.hex").toStdString();
    ASSERT_TRUE(Save_Image_File(State.Code_Buffer, Panel, path, 2047));
    const std::string text = Read(path);
    const QStringList lines = QString::fromStdString(text).split("\r\n", Qt::SkipEmptyParts);
    // 2048 bytes at 16 per record make 128 data records, plus the end record.
    ASSERT_EQ(lines.size(), 129);
    EXPECT_EQ(lines[127], QString(":1007F000") + QString(32, 'F') + "09");
    EXPECT_EQ(lines[128], ":00000001FF");
    for (int i = 0; i < 128; ++i)
        EXPECT_EQ(lines[i].size(), 43);
    // Lines end in CR LF, and so does the last one.
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
    EXPECT_EQ(Srec({"srec_cat", QString::fromStdString(path), "-intel", "-o", "/dev/null"}), 0);
}

TEST_F(Intel_Hex, The_Whole_128_Kilobytes_Go_Out_And_Come_Back_Through_A_Linear_Address_Record)
{
    std::mt19937 random(7);
    for (int32_t a = 0; a < Buffer_Cells; ++a)
        State.Code_Buffer.Set_Cell(a, uint8_t(random()));
    const std::string path = Dir.filePath("eeprom.hex").toStdString();
    ASSERT_TRUE(Save_Image_File(State.Code_Buffer, Panel, path, Buffer_Cells - 1));
    const std::string text = Read(path);
    // Past 64 KB the writer emits a linear address record of 0x0001, which puts the upper address
    // at 0x10000, and then restarts record addresses at 0000.
    EXPECT_NE(text.find(":020000040001F9\r\n:10000000"), std::string::npos);
    EXPECT_EQ(Srec({"srec_cat", QString::fromStdString(path), "-intel", "-o", "/dev/null"}), 0);

    Buffer_State loaded;
    loaded.Max_Address = Buffer_Cells - 1;
    ASSERT_TRUE(Load_Image_File(loaded, Panel, Panel, path));
    EXPECT_TRUE(loaded.Code_Buffer == State.Code_Buffer);
    EXPECT_EQ(loaded.Last_Address, Buffer_Cells - 1);
    EXPECT_TRUE(Panel.Messages.empty());
}

TEST_F(Intel_Hex, An_Avr_Objcopy_File_Loads_And_Saves_Back_Equal_Over_Its_Range)
{
    const std::string original = test::Fixture("blink_avr.hex").toStdString();
    State.Max_Address = 2047;
    ASSERT_TRUE(Load_Image_File(State, Panel, Panel, original));
    EXPECT_EQ(Panel.File_Name_Box, original);
    EXPECT_NE(Panel.File_Date, "--/--/--");
    EXPECT_EQ(State.Code_Buffer.Cell_Text(0), "12"); // rjmp at the reset vector: 12 C0
    EXPECT_EQ(State.Code_Buffer.Cell_Text(1), "C0");
    const std::string saved = Dir.filePath("saved.hex").toStdString();
    ASSERT_TRUE(Save_Image_File(State.Code_Buffer, Panel, saved, State.Max_Address));
    // Srec_Compare gives 0 when the two files hold the same data.
    EXPECT_EQ(test::Srec_Compare(QString::fromStdString(original), QString::fromStdString(saved)), 0);
}

TEST_F(Intel_Hex, An_Sdcc_File_With_Line_Feeds_And_Records_Out_Of_Order_Loads_Whole)
{
    const std::string original = test::Fixture("blink_51.ihx").toStdString();
    ASSERT_TRUE(Load_Image_File(State, Panel, Panel, original));
    EXPECT_TRUE(Panel.Messages.empty());
    EXPECT_EQ(State.Code_Buffer.Cell_Text(0), "02");   // the first record: ljmp at 0
    EXPECT_EQ(State.Code_Buffer.Cell_Text(0x93), "75"); // the last data record
    // The records come out of order, so the bound is taken from the highest byte across all
    // records.
    EXPECT_EQ(State.Last_Address, 0xBD);                // highest byte of all, not of the last record
    const std::string saved = Dir.filePath("saved.hex").toStdString();
    ASSERT_TRUE(Save_Image_File(State.Code_Buffer, Panel, saved, 2047));
    EXPECT_EQ(test::Srec_Compare(QString::fromStdString(original), QString::fromStdString(saved)), 0);
}

TEST_F(Intel_Hex, Lines_That_Are_No_Records_Are_Skipped_And_Reading_Goes_On_Past_The_End_Record)
{
    const std::string path = Write("mixed.hex", "\r\n"
                                                "   :0100000011EE\r\n"
                                                "short\r\n"
                                                ":0100000022DD\n"
                                                ":00000001FF\r"
                                                ":0100010033CB\r\n");
    // Blank lines and leading spaces are skipped, "short" is not a record and is ignored, and LF
    // or CR alone also end a line. The record after the end record is still read.
    ASSERT_TRUE(Load_Image_File(State, Panel, Panel, path));
    EXPECT_TRUE(Panel.Messages.empty());
    // The later record at address 0 replaces 11 with 22.
    EXPECT_EQ(State.Code_Buffer.Cell_Text(0), "22");
    EXPECT_EQ(State.Code_Buffer.Cell_Text(1), "33");
    // Cell 2 is not in the file, so the FF blanking shows through.
    EXPECT_EQ(State.Code_Buffer.Cell_Text(2), "FF");
    EXPECT_EQ(State.Last_Address, 1);
}

TEST_F(Intel_Hex, Addresses_Records_And_Digits_Read_As_A_Toolchain_Means_Them)
{
    struct Case {
        const char* what;
        std::string text;
        int32_t address;
        std::string cell;
        int32_t last;
    };
    // A segment record counts in 16-byte paragraphs, so 0x1000*16 + 0x10 is 0x10010, the same
    // address the linear record 0x0001 gives. An empty record at 0x0100 sets Last_Address to 0xFF.
    const Case cases[] = {
        {"lower-case data is stored upper-case", ":01000000ab54\r\n", 0, "AB", 0},
        {"a linear address record moves data past 64 KB", ":020000040001F9\r\n:0100100055 9A\r\n", 0x10010, "55",
         0x10010},
        {"a segment address record counts in paragraphs", ":020000021000EC\r\n:0100100055 9A\r\n", 0x10010, "55",
         0x10010},
        {"a linear address of zero changes nothing", ":020000040000FA\r\n:0100100055 9A\r\n", 0x10, "55", 0x10},
        {"a record of no data raises the bound below its address", ":00010000FF\r\n", 0, "FF", 0xFF},
        {"an empty file loads as a blank chip", "", 0, "FF", 0},
        {"an end record alone loads as a blank chip", ":00000001FF\r\n", 0, "FF", 0},
        {"a byte-order mark before the first record is skipped", "\xEF\xBB\xBF:0100000011EE\r\n", 0, "11", 0},
    };
    for (const Case& c : cases) {
        Buffer_State state;
        state.Max_Address = Buffer_Cells - 1;
        File_Panel panel;
        std::string text = c.text;
        // The spaces only separate data from checksum for the reader of this test. They are
        // removed before the file is written.
        text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
        ASSERT_TRUE(Load_Image_File(state, panel, panel, Write("case.hex", text))) << c.what;
        EXPECT_EQ(state.Code_Buffer.Cell_Text(c.address), c.cell) << c.what;
        EXPECT_EQ(state.Last_Address, c.last) << c.what;
        EXPECT_TRUE(panel.Messages.empty()) << c.what;
    }
}

TEST_F(Intel_Hex, A_Malformed_Record_Leaves_Everything_As_It_Was)
{
    // In "good records, then a bad one", the second record needs DC, since 01+00+01+00+22 is 0x24,
    // so DD is wrong. The records before it are thrown away too.
    const std::pair<const char*, std::string> cases[] = {
        {"bad checksum", ":0100000011EF\r\n"},
        {"bad digit in the data", ":01000000G1EE\r\n"},
        {"bad digit in the address", ":01000X0011EE\r\n"},
        {"shorter than its byte count", ":0400000011EE\r\n"},
        {"checksum missing", ":0100000011\r\n"},
        {"ten characters and no checksum", ":00000001F\r\n"},
        {"past the end of the buffer", ":020000040001F9\r\n:10FFF800000102030405060708090A0B0C0D0E0F71\r\n"},
        {"a linear address record of the wrong length", ":0100000401FA\r\n"},
        {"an empty record past the end of the buffer", ":020000040002F8\r\n:00010000FF\r\n"},
        {"good records, then a bad one", ":0100000011EE\r\n:0100010022DD\r\n"},
        {"a record cut mid-line", ":0100000011EE\r\n:1000100012C018C017C0\r\n:00000001FF\r\n"},
        {"a record cut right after its colon", ":0100000011EE\r\n:\r\n"},
        {"a record cut inside its address", ":0100000011EE\r\n:01000\r\n"},
    };
    for (const auto& [what, text] : cases) {
        Buffer_State state;
        // Known values go in first, so any partial load would show.
        state.Code_Buffer.Set_Cell(0, 0x5A);
        state.Last_Address = 77;
        const Buffer_State before = state;
        File_Panel panel;
        panel.File_Name_Box = "earlier.hex";
        EXPECT_FALSE(Load_Image_File(state, panel, panel, Write("bad.hex", text))) << what;
        EXPECT_EQ(panel.Messages, std::vector<std::string>{"Error to open file."}) << what;
        EXPECT_TRUE(state.Code_Buffer == before.Code_Buffer) << what;
        EXPECT_EQ(state.Last_Address, 77) << what;
        EXPECT_EQ(panel.File_Name_Box, "earlier.hex") << what;
        // A failed load shows no date.
        EXPECT_EQ(panel.File_Date, "--/--/--") << what;
    }
}

TEST_F(Intel_Hex, A_File_That_Cannot_Be_Read_Changes_Nothing)
{
    // An empty name, a missing file and a folder must each fail without touching the state.
    for (const std::string& name : {std::string(), Dir.filePath("missing.hex").toStdString(), Dir.path().toStdString()}) {
        Buffer_State state;
        state.Last_Address = 5;
        File_Panel panel;
        EXPECT_FALSE(Load_Image_File(state, panel, panel, name)) << name;
        EXPECT_EQ(panel.Messages, std::vector<std::string>{"Error to open file."}) << name;
        EXPECT_TRUE(state.Code_Buffer.Cell_Empty(0)) << name;
        EXPECT_EQ(state.Last_Address, 5) << name;
        EXPECT_EQ(panel.File_Name_Box, "") << name;
    }
}

TEST_F(Intel_Hex, Binary_And_Enormous_Files_End_In_A_Message_Not_A_Crash)
{
    std::mt19937 random(1);
    std::string binary_text(1 << 20, '\0');
    for (char& c : binary_text)
        c = char(random());
    // The random bytes get a leading colon followed by FE bytes, so the reader meets what looks
    // like a record start followed by non-digits.
    binary_text.replace(0, 21, ":" + std::string(20, char(0xFE)));
    const std::string& binary = binary_text;
    // Checks that a single huge line ends in the open error, not a crash.
    const std::string long_line = ":" + std::string(50u << 20, 'G'); // one 50 MB line
    for (const std::string* text : {&binary, &long_line}) {
        Buffer_State state;
        File_Panel panel;
        EXPECT_FALSE(Load_Image_File(state, panel, panel, Write("big.hex", *text)));
        EXPECT_EQ(panel.Messages, std::vector<std::string>{"Error to open file."});
        EXPECT_TRUE(state.Code_Buffer.Cell_Empty(0));
    }
}

TEST_F(Intel_Hex, A_File_Larger_Than_The_Part_Loads_And_Says_So_Once)
{
    State.Max_Address = 2047;
    // Both records past the 2047 bound load, but the capacity message appears only once.
    ASSERT_TRUE(Load_Image_File(State, Panel, Panel, Write("big.hex", ":0100000011EE\r\n:01100000AA45\r\n:01100100BB33\r\n")));
    EXPECT_EQ(Panel.Messages, std::vector<std::string>{"Program code over MCU memory capacity."});
    EXPECT_EQ(State.Code_Buffer.Cell_Text(0x1000), "AA");
    EXPECT_EQ(State.Last_Address, 0x1001);
}

TEST_F(Intel_Hex, A_Failed_Save_Says_So_And_Leaves_The_Earlier_File_Untouched)
{
    const std::string path = Write("keep.hex", "earlier contents");
    // A bound past the buffer fails, and the existing file keeps its contents.
    EXPECT_FALSE(Save_Image_File(State.Code_Buffer, Panel, path, Buffer_Cells + 15));
    EXPECT_EQ(Read(path), "earlier contents");
    EXPECT_FALSE(Save_Image_File(State.Code_Buffer, Panel, Dir.filePath("no/such/folder/x.hex").toStdString(), 15));
    EXPECT_FALSE(Save_Image_File(State.Code_Buffer, Panel, "", 15));
    // A missing folder and an empty name fail as well. Each failed save adds one "Error to save
    // config".
    EXPECT_EQ(Panel.Messages, std::vector<std::string>(3, "Error to save config"));
}

TEST_F(Intel_Hex, The_Date_Timer_Follows_The_File_Only_While_Auto_Reload_Is_On)
{
    const std::string path = Write("dated.hex", ":00000001FF\r\n");
    Panel.File_Name_Box = path;
    Panel.Auto_Reload_Ticked = false;
    // With auto reload off, a tick leaves the date as it was.
    File_Timer_Tick(Panel);
    EXPECT_EQ(Panel.File_Date, "--/--/--");
    Panel.Auto_Reload_Ticked = true;
    File_Timer_Tick(Panel);
    EXPECT_EQ(Panel.File_Date, *File_Date_Text(path));
    Panel.File_Date = "kept";
    Panel.File_Name_Box = Dir.filePath("gone.hex").toStdString();
    // A tick on a missing file keeps the date already shown.
    File_Timer_Tick(Panel);
    EXPECT_EQ(Panel.File_Date, "kept");
}

} // namespace
} // namespace kvd
