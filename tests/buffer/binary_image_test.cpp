// Raw binary images: a file named .bin holds the bytes from address 0 up, nothing else.
#include "disk_files.h"
#include "image_file.h"
#include "recording_dialogs.h"

#include <QProcess>
#include <gtest/gtest.h>

#include <random>

namespace kvd {
namespace {

using test::File_Panel;

// Each test gets the File_Test fixture's folder and its Path, Write and Read helpers.
class Binary_Image : public test::File_Test {};

TEST_F(Binary_Image, Saves_The_Bytes_From_Zero_To_The_Bound_And_Loads_Them_Back)
{
    Code_Buffer buffer;
    // The fixed seed gives the same image on every run.
    std::mt19937 random(5);
    for (int32_t a = 0; a <= 2000; ++a) // the tail stays empty and goes out as FF
        buffer.Set_Cell(a, uint8_t(random()));
    File_Panel panel;
    const std::string path = Path("Dump.BIN");
    // The bound 2047 is inclusive, so the file holds 2048 bytes, and the empty cells 2001 to 2047
    // are written as FF.
    ASSERT_TRUE(Save_Image_File(buffer, panel, path, 2047));
    const std::string bytes = Read(path);
    ASSERT_EQ(bytes.size(), 2048u);
    for (int32_t a = 0; a < 2048; ++a)
        ASSERT_EQ(uint8_t(bytes[size_t(a)]), buffer.Cell_Byte(a)) << a;

    // srecord, reading it as raw binary, finds the same bytes as in our HEX file.
    const std::string hex = Path("dump.hex");
    ASSERT_TRUE(Save_Image_File(buffer, panel, hex, 2047));
    // srec_cmp exits with 0 only when both files hold the same bytes.
    EXPECT_EQ(QProcess::execute("srec_cmp", {QString::fromStdString(path), "-binary", QString::fromStdString(hex), "-intel"}), 0);

    Buffer_State loaded;
    loaded.Max_Address = 2047;
    ASSERT_TRUE(Load_Image_File(loaded, panel, panel, path));
    Code_Buffer expected;
    // A load blanks the whole buffer to FF first, so the expected buffer does the same before
    // taking the 2048 bytes.
    Fill_Buffer(expected, "FF", 0, Buffer_Cells - 1);
    for (int32_t a = 0; a < 2048; ++a)
        expected.Set_Cell(a, buffer.Cell_Byte(a));
    EXPECT_TRUE(loaded.Code_Buffer == expected);
    EXPECT_EQ(loaded.Last_Address, 2047);
    EXPECT_EQ(panel.File_Name_Box, path);
    EXPECT_NE(panel.File_Date, "--/--/--");
    EXPECT_TRUE(panel.Messages.empty());

    // A bound of Buffer_Cells is one past the last cell. The save fails, reports Save_Error and
    // creates no file.
    EXPECT_FALSE(Save_Image_File(buffer, panel, Path("past-the-end.bin"), Buffer_Cells));
    EXPECT_EQ(panel.Messages, std::vector<std::string>{Image_File_Texts::Save_Error});
    EXPECT_FALSE(QFile::exists(QString::fromStdString(Path("past-the-end.bin"))));
}

TEST_F(Binary_Image, Its_Size_Is_Its_Extent_Checked_Against_The_Part_And_The_Buffer)
{
    struct Case {
        const char* What;
        int32_t Size;
        bool Loads;
        std::vector<std::string> Messages;
    };
    // A file larger than Max_Address + 1 still loads, with Over_Capacity, up to the buffer's size.
    // One byte more is refused as an open error, and so is an empty file.
    const Case cases[] = {
        {"a whole 2 KB part", 2048, true, {}},
        {"one byte more than the part", 2049, true, {Image_File_Texts::Over_Capacity}},
        {"as large as the buffer", Buffer_Cells, true, {Image_File_Texts::Over_Capacity}},
        {"one byte more than the buffer", Buffer_Cells + 1, false, {Image_File_Texts::Open_Error}},
        // An empty dump holds no chip's bytes; as a blank image PROG would erase the part.
        {"empty", 0, false, {Image_File_Texts::Open_Error}},
    };
    for (const Case& c : cases) {
        Buffer_State state;
        state.Max_Address = 2047;
        state.Last_Address = 77;
        File_Panel panel;
        // Every byte is 3C, so a successful load shows 3C at the last cell, Size - 1.
        const std::string path = Write("image.bin", std::string(size_t(c.Size), char(0x3C)));
        EXPECT_EQ(Load_Image_File(state, panel, panel, path).has_value(), c.Loads) << c.What;
        EXPECT_EQ(panel.Messages, c.Messages) << c.What;
        EXPECT_EQ(state.Last_Address, c.Loads ? c.Size - 1 : 77) << c.What;
        // In the empty case Size - 1 is -1, which is outside the buffer and reads as "".
        EXPECT_EQ(state.Code_Buffer.Cell_Text(c.Size - 1), c.Loads ? "3C" : "") << c.What;
        EXPECT_EQ(panel.File_Name_Box, c.Loads ? path : "") << c.What;
    }
}

TEST_F(Binary_Image, Only_The_Bin_Extension_Makes_A_File_Binary)
{
    const std::string record = ":0100000011EE\r\n";
    // The record's colon is byte 3A, so a file read as binary starts with 3A, while one read as
    // HEX starts with the data byte 11. The check ignores case, looks only at the last extension
    // and needs the dot.
    const std::pair<std::string, std::string> cases[] = {
        {"image.bin", "3A"}, {"image.Bin", "3A"}, {"image.hex", "11"}, {"image.ihx", "11"},
        {"image.txt", "11"}, {"image", "11"},     {"image.bin.hex", "11"}, {"bin", "11"},
    };
    for (const auto& [name, first_cell] : cases) {
        Buffer_State state;
        File_Panel panel;
        ASSERT_TRUE(Load_Image_File(state, panel, panel, Write(name, record))) << name;
        EXPECT_EQ(state.Code_Buffer.Cell_Text(0), first_cell) << name;
    }
}

} // namespace
} // namespace kvd
