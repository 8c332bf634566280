// Files straight from the toolchains: ELF, S-records and the other load-file formats
// load as the same image as the fixture's Intel HEX; saving picks the format by the
// name; the checksums agree with srecord's own.
#include "checksums.h"
#include "disk_files.h"
#include "fixture_files.h"
#include "image_file.h"
#include "recording_dialogs.h"

#include <QProcess>
#include <gtest/gtest.h>

#include <random>
#include <tuple>

namespace kvd {
namespace {

using test::File_Panel;

class Image_Formats : public test::File_Test {
protected:
    // Loads with the whole buffer as the bound. A refusal fails the test with its reason and
    // returns an empty image, so the caller can go on.
    static Loaded_Image Loaded(const QString& path)
    {
        Image_Load load = Load_Image(path.toStdString(), Buffer_Cells - 1);
        EXPECT_TRUE(load.Image) << path.toStdString() << " " << load.Refusal;
        return load.Image ? std::move(*load.Image) : Loaded_Image{};
    }
    // Runs srec_cat, waits up to 30 seconds and returns what it wrote to standard output. A
    // nonzero exit fails the test with srec_cat's error text.
    static QByteArray Srec_Cat(const QStringList& arguments)
    {
        QProcess srec;
        srec.start("srec_cat", arguments);
        EXPECT_TRUE(srec.waitForFinished(30000));
        EXPECT_EQ(srec.exitCode(), 0) << srec.readAllStandardError().toStdString();
        return srec.readAllStandardOutput();
    }
};

TEST_F(Image_Formats, Every_Format_Of_A_Fixture_Loads_As_Its_Intel_Hex_Does)
{
    // Each Intel HEX fixture is paired with the same image in other formats. Every one must load
    // to an equal buffer with the same Last_Address.
    const std::pair<const char*, std::vector<const char*>> images[] = {
        {"blink_avr.hex",
         {"blink_avr.s19", "blink_avr.s28", "blink_avr.s37", "blink_avr.tek", "blink_avr.tex", "blink_avr.ti-txt",
          "blink_avr.mos", "blink_avr.ascii-hex", "blink_avr.ti-tagged", "blink_avr.elf"}},
        {"blink_51.ihx", {"blink_51.s19", "blink_51.s28", "blink_51.s37"}},
        {"eeprom_24lc.hex", {"eeprom_24lc.s19", "eeprom_24lc.s28", "eeprom_24lc.s37"}},
    };
    for (const auto& [hex, others] : images) {
        const Loaded_Image expected = Loaded(test::Fixture(hex));
        for (const char* other : others) {
            const Loaded_Image image = Loaded(test::Fixture(other));
            EXPECT_TRUE(image.Code_Buffer == expected.Code_Buffer) << other;
            EXPECT_EQ(image.Last_Address, expected.Last_Address) << other;
        }
    }
}

TEST_F(Image_Formats, An_Avr_Elf_Gives_Its_Flash_And_Names_What_The_Board_Leaves_Out)
{
    Buffer_State state;
    state.Max_Address = 2047;
    File_Panel panel;
    // Load_File_Action takes the file name from the queued Open_Names answer.
    panel.Open_Names.push_back(test::Fixture("blink_avr.elf").toStdString());
    Load_File_Action(state, panel, panel, panel);
    EXPECT_TRUE(panel.Messages.empty());
    EXPECT_EQ(state.Code_Buffer.Cell_Text(0), "12"); // rjmp at the reset vector, as in the HEX file
    EXPECT_EQ(panel.File_Name_Box, test::Fixture("blink_avr.elf").toStdString());
    // The status line ends with the checksums over the part's 2048 bytes, then one note for each
    // ELF section the board does not program.
    const std::string crc = Crc_Text(Image_Checksums(state.Code_Buffer, 2047));
    EXPECT_EQ(panel.Status[2], "Load file complete, " + crc
                                   + "; ignored: .eeprom, 12 bytes — this board programs flash only"
                                     "; ignored: .fuse, 3 bytes — this board programs flash only");
}

TEST_F(Image_Formats, Data_Without_An_End_Record_Loads_With_A_Note)
{
    // The file has two data records and no end record, so the data loads but carries a note.
    const std::string cut = Write("cut.hex", ":0100000011EE\r\n:0100010022DC\r\n");
    const Image_Load load = Load_Image(cut, 2047);
    ASSERT_TRUE(load.Image);
    EXPECT_EQ(load.Image->Notes, std::vector<std::string>{"no end record: the file may be cut short"});
    EXPECT_EQ(load.Image->Code_Buffer.Cell_Text(1), "22");

    Buffer_State state;
    File_Panel panel;
    panel.Open_Names.push_back(cut);
    Load_File_Action(state, panel, panel, panel);
    // The note reaches the status line after a semicolon.
    EXPECT_NE(panel.Status[2].find("; no end record: the file may be cut short"), std::string::npos) << panel.Status[2];

    const std::string whole = Write("whole.hex", ":0100000011EE\r\n:00000001FF\r\n");
    // With the end record present there is no note.
    EXPECT_TRUE(Load_Image(whole, 2047).Image->Notes.empty());
}

TEST_F(Image_Formats, Saving_Picks_The_Format_By_The_Name_And_Loads_Back_Equal)
{
    Code_Buffer buffer;
    std::mt19937 random(3);
    for (int32_t a = 0; a < Buffer_Cells; ++a)
        buffer.Set_Cell(a, uint8_t(random()));
    struct Case {
        const char* Name;
        int32_t Bound;
        const char* Srec_Format;
        char Data_Record; // the S-record type that carries the data
    };
    // The S-record data type follows the bound, not the name. .s37 with bound 2047 still uses S1,
    // while .mot with bound 0x1FFFF uses S2 because those addresses need three bytes.
    const Case cases[] = {
        {"part.s19", 2047, "-motorola", '1'},   {"part.SREC", 0xFFFF, "-motorola", '1'},
        {"eeprom.s28", 0x1FFFF, "-motorola", '2'}, {"eeprom.mot", 0x1FFFF, "-motorola", '2'},
        {"part.s37", 2047, "-motorola", '1'},   {"part.ihx", 2047, "-intel", 0},
        {"part.bin", 2047, "-binary", 0},
    };
    File_Panel panel;
    for (const Case& c : cases) {
        // Each image is also saved as HEX, which is the reference srec_cmp compares against.
        const std::string path = Path(c.Name), hex = Path(std::string(c.Name) + ".hex");
        ASSERT_TRUE(Save_Image_File(buffer, panel, path, c.Bound)) << c.Name;
        ASSERT_TRUE(Save_Image_File(buffer, panel, hex, c.Bound)) << c.Name;
        if (c.Data_Record) {
            // The search starts at a line break, so it matches a record type at the start of a
            // line.
            EXPECT_NE(Read(path).find(std::string("\nS") + c.Data_Record), std::string::npos) << c.Name;
        }
        // srecord reads what we wrote as the same bytes as our HEX file.
        EXPECT_EQ(QProcess::execute("srec_cmp", {QString::fromStdString(path), c.Srec_Format,
                                                 QString::fromStdString(hex), "-intel"}),
                  0)
            << c.Name;
        const Loaded_Image back = Loaded(QString::fromStdString(path));
        // Each cell up to the bound must load back as saved. Last_Address equals the bound because
        // every cell was written.
        for (int32_t a = 0; a <= c.Bound; ++a)
            ASSERT_EQ(back.Code_Buffer.Cell_Byte(a), buffer.Cell_Byte(a)) << c.Name << " at " << a;
        EXPECT_EQ(back.Last_Address, c.Bound) << c.Name;
    }
    EXPECT_TRUE(panel.Messages.empty());
}

TEST_F(Image_Formats, The_Checksums_Agree_With_Srecords_Own_Over_The_Padded_Part)
{
    const std::pair<const char*, int32_t> cases[] = {
        {"blink_avr.hex", 2047}, {"blink_51.ihx", 4095}, {"eeprom_24lc.hex", 0x7FFF}};
    for (const auto& [fixture, max_address] : cases) {
        const Loaded_Image image = Loaded(test::Fixture(fixture));
        const Checksums sums = Image_Checksums(image.Code_Buffer, max_address);
        // srecord pads the fixture to max_address + 1 bytes, the same range the checksums cover.
        const test::Srecord_Figures srecord = test::Srecord_Figures_Of(test::Fixture(fixture), "-intel", max_address + 1);
        EXPECT_EQ(sums.Crc_32, srecord.Crc_32) << fixture;
        EXPECT_EQ(sums.Sum, srecord.Sum) << fixture;
    }
    Code_Buffer blank; // nothing written: every cell counts as FF
    // A bound of 0 covers one blank cell, so the sum is 00FF.
    EXPECT_EQ(Checksums_Text(Image_Checksums(blank, 0)), "CRC-32 FF000000, sum 00FF");
}

// The bounds the HEX reader keeps hold for every format: data past the part loads and
// says so, data past the buffer is refused.
TEST_F(Image_Formats, Data_Past_The_Part_Or_The_Buffer_Meets_The_Same_Bounds_In_Every_Format)
{
    // Writes srec_cat's output for constant 55 bytes from one address up to, but not including,
    // the other, in the given format.
    const auto generated = [&](const char* name, const char* from, const char* to, const char* format) {
        return Write(name, Srec_Cat({"-generate", from, to, "-constant", "0x55", "-o", "-", format}).toStdString());
    };
    // 0x7FC to 0x804 runs past a 2 KB part but stays in the buffer. 0x1FFFC to 0x20004 crosses the
    // end of the 128 KB buffer.
    const std::tuple<std::string, const char*, bool> cases[] = {
        {generated("past-part.s19", "0x7FC", "0x804", "-motorola"), "S-records past a 2 KB part", true},
        {generated("past-part.tex", "0x7FC", "0x804", "-tektronix-extended"), "Tektronix past a 2 KB part", true},
        {generated("past-buffer.s37", "0x1FFFC", "0x20004", "-motorola"), "S-records past the buffer", false},
        {generated("past-buffer.tex", "0x1FFFC", "0x20004", "-tektronix-extended"), "Tektronix past the buffer",
         false},
    };
    for (const auto& [path, what, loads] : cases) {
        Buffer_State state;
        state.Max_Address = 2047;
        File_Panel panel;
        EXPECT_EQ(Load_Image_File(state, panel, panel, path).has_value(), loads) << what;
        EXPECT_EQ(panel.Messages,
                  std::vector<std::string>{loads ? Image_File_Texts::Over_Capacity : Image_File_Texts::Open_Error})
            << what;
        if (loads) {
            // The last generated byte is 0x803, one below srec_cat's end address.
            EXPECT_EQ(state.Last_Address, 0x803) << what;
        }
    }
}

} // namespace
} // namespace kvd
