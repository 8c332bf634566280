/*
 * Tests the serial-number helpers. A field text ADDR:BYTES[:FORM] is parsed and printed back, a
 * number is checked against the largest its field holds and turned into bytes, lowest address
 * first, and a field is checked against a part's size and the cells an image already holds. Field
 * parses each text and fails the test on a refusal, so every case starts from a parsed
 * Serial_Field. The image tests share a fixture whose buffer has written cells below 0x100 and
 * near the top of a 0x800-byte part.
 */
#include "serial_number.h"

#include "production_texts.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace kvd {
namespace {

// Returns a default Serial_Field on refusal only so the case can go on; the EXPECT has already
// failed the test with the parser's error.
Serial_Field Field(const std::string& text)
{
    std::string error;
    const auto field = Parse_Serial_Field(text, error);
    EXPECT_TRUE(field) << text << ": " << error;
    return field.value_or(Serial_Field{});
}

// One stamping case: the field text, the number, and the bytes expected from the lowest address
// up.
struct Form_Case {
    std::string Field;
    uint64_t Number;
    std::vector<uint8_t> Bytes;
};

TEST(Serial_Number, Each_Form_Writes_The_Number_Lowest_Address_First)
{
    // With no form the field is le, so 100042 (0x000186CA) gives CA 86 01 00. bcd puts two decimal
    // digits in each byte, so 123456 in three bytes is 12 34 56. dec and hex write ASCII digits
    // padded with '0' to the field's width.
    const std::vector<Form_Case> cases{
        {"0x100:4", 0x12345678, {0x78, 0x56, 0x34, 0x12}},
        {"0x100:4:le", 100042, {0xCA, 0x86, 0x01, 0x00}},
        {"0x100:1:le", 0xAB, {0xAB}},
        {"0x100:8:le", 0x0102030405060708, {8, 7, 6, 5, 4, 3, 2, 1}},
        {"0x100:3:be", 0x123456, {0x12, 0x34, 0x56}},
        {"0x100:2:BE", 7, {0x00, 0x07}},
        {"0x100:3:bcd", 123456, {0x12, 0x34, 0x56}},
        {"0x100:4:bcd", 100042, {0x00, 0x10, 0x00, 0x42}},
        {"0x100:1:bcd", 99, {0x99}},
        {"0x100:6:dec", 100042, {'1', '0', '0', '0', '4', '2'}},
        {"0x100:3:dec", 7, {'0', '0', '7'}},
        {"0x100:4:hex", 0xBEEF, {'B', 'E', 'E', 'F'}},
        {"0x100:5:hex", 0x2A, {'0', '0', '0', '2', 'A'}},
    };
    for (const Form_Case& c : cases) {
        const Serial_Field field = Field(c.Field);
        EXPECT_EQ(Check_Serial_Number(field, c.Number), "") << c.Field;
        EXPECT_EQ(Serial_Bytes(field, c.Number), c.Bytes) << c.Field << " " << c.Number;
    }
}

TEST(Serial_Number, A_Number_Past_The_Largest_The_Field_Holds_Is_Refused)
{
    // Each field is paired with its largest number: 1-byte le holds 255, 2-byte bcd holds 9999 and
    // 3-byte dec holds 999. The 19-byte dec, 16-byte hex and 20-byte dec+luhn fields all stop at
    // INT64_MAX.
    const std::vector<std::pair<std::string, uint64_t>> cases{
        {"0x100:1:le", 255},          {"0x100:2:be", 65535},        {"0x100:4:le", 0xFFFFFFFF},
        {"0x100:8:be", INT64_MAX},    {"0x100:2:bcd", 9999},        {"0x100:8:bcd", 9999999999999999},
        {"0x100:3:dec", 999},         {"0x100:8:dec", 99999999},    {"0x100:2:hex", 0xFF},
        {"0x100:8:hex", 0xFFFFFFFF},  {"0x100:19:dec", INT64_MAX}, {"0x100:16:hex", INT64_MAX},
        {"0x100:20:dec+luhn", INT64_MAX},
    };
    for (const auto& [text, largest] : cases) {
        const Serial_Field field = Field(text);
        EXPECT_EQ(Largest_Serial(field), largest) << text;
        EXPECT_EQ(Check_Serial_Number(field, largest), "") << text;
        // One past the largest is refused, and the message names the number, the field as
        // Serial_Field_Text prints it, and the largest.
        EXPECT_EQ(Check_Serial_Number(field, largest + 1),
                  "serial number " + std::to_string(largest + 1) + " does not fit the field " + Serial_Field_Text(field)
                      + " (largest " + std::to_string(largest) + ")")
            << text;
    }
}

TEST(Serial_Number, Field_Texts_Read_Back_Or_Are_Refused_With_The_Syntax)
{
    // Each text is paired with its printed form: the address as four upper-case hex digits (2032
    // is 0x07F0), the form in lower case with le filled in, and surrounding spaces dropped.
    const std::vector<std::pair<std::string, std::string>> good{
        {"0x7F0:4", "0x07F0:4:le"}, {"2032:2:bcd", "0x07F0:2:bcd"}, {"0X1fff:8:Hex", "0x1FFF:8:hex"}, {" 0:1:dec ", "0x0000:1:dec"}};
    for (const auto& [text, shown] : good) {
        EXPECT_EQ(Serial_Field_Text(Field(text)), shown);
        // The printed form must parse back to the same field as the text it came from.
        EXPECT_EQ(Field(shown), Field(text));
    }
    // These texts have missing parts, zero or too many bytes, unknown forms, extra parts, bad
    // numbers, an address too high, or a check-digit form on a field that is not dec or is too
    // short. Each one gets the same syntax message.
    for (const std::string text : {"", "0x100", "0x100:0", "0x100:9", "0x100:4:xx", "-1:2", "0x100:4:le:1", "zz:2", "0x:2",
                                   "0x100:two", "0x20000:1", "0x100:6:raw", "0x100:1:dec+luhn", "0x100:4:hex+luhn", "0x100:20:dec",
                                   "0x100:17:hex"}) {
        std::string error;
        EXPECT_FALSE(Parse_Serial_Field(text, error)) << text;
        EXPECT_EQ(error, "serial field \"" + text
                             + "\": ADDR:BYTES[:FORM] expected, ADDR decimal or 0x hex, BYTES 1 to 8 (dec up to 19, hex "
                               "up to 16), FORM le, be, bcd, dec or hex, or dec+luhn, dec+iso7064 or dec+gs1 for dec "
                               "ending with its check digit");
    }
}

class Serial_Image : public ::testing::Test {
protected:
    Code_Buffer Image;
    void SetUp() override
    {
        // Cells 0 to 0xFF hold their own address, so any field placed there lies over written
        // data.
        for (int32_t address = 0; address < 0x100; ++address)
            Image.Set_Cell(address, uint8_t(address));
        Image.Set_Cell(0x7F8, 0xFF); // written, but blank: a field may lie on it
        Image.Set_Cell(0x7FA, 0x3C);
    }
};

TEST_F(Serial_Image, The_Field_Must_Lie_Inside_The_Part_And_On_Blank_Cells)
{
    const int32_t max_address = 0x7FF;
    // With the last address at 0x7FF, 0x7F0:8 ends at 0x7F7 on unwritten cells and 0x7FC:4 ends
    // exactly at 0x7FF, so both pass.
    EXPECT_EQ(Check_Serial_Field(Field("0x7F0:8"), Image, max_address, false), "");
    EXPECT_EQ(Check_Serial_Field(Field("0x7FC:4"), Image, max_address, false), "");
    EXPECT_EQ(Check_Serial_Field(Field("0x7FD:4"), Image, max_address, false),
              "serial field 0x07FD to 0x0800 lies outside the part (0x0000 to 0x07FF)");
    // 0x7FD:4 would end at 0x800, past the part, and the flag that allows written cells does not
    // excuse this.
    EXPECT_EQ(Check_Serial_Field(Field("0x7FD:4"), Image, max_address, true),
              "serial field 0x07FD to 0x0800 lies outside the part (0x0000 to 0x07FF)");
    // The 0xFF at 0x7F8 counts as blank, but 0x7FA holds 3C, and the message names that cell; with
    // the flag set, the same field passes.
    EXPECT_EQ(Check_Serial_Field(Field("0x7F8:4"), Image, max_address, false),
              "serial field 0x07F8 to 0x07FB lies over written data (0x07FA holds 3C); --serial-over writes it anyway");
    EXPECT_EQ(Check_Serial_Field(Field("0xFE:2"), Image, max_address, false),
              "serial field 0x00FE to 0x00FF lies over written data (0x00FE holds FE); --serial-over writes it anyway");
    EXPECT_EQ(Check_Serial_Field(Field("0x7F8:4"), Image, max_address, true), "");
}

TEST_F(Serial_Image, The_Chips_Copy_Differs_From_The_Image_Only_In_The_Field)
{
    const Code_Buffer before = Image;
    // Stamped_Image leaves its input as it was and returns a copy that differs only in the three
    // be bytes A1 B2 C3 at 0x7F0 to 0x7F2.
    const Code_Buffer stamped = Stamped_Image(Image, 0x7F0, Serial_Bytes(Field("0x7F0:3:be"), 0xA1B2C3));
    EXPECT_EQ(Image, before);
    Code_Buffer expected = Image;
    expected.Set_Cell(0x7F0, 0xA1);
    expected.Set_Cell(0x7F1, 0xB2);
    expected.Set_Cell(0x7F2, 0xC3);
    EXPECT_EQ(stamped, expected);
}

} // namespace
} // namespace kvd
