/*
 * Tests the hex text helpers and Code_Buffer's cells. The helpers differ in strictness.
 * Hex2_To_Byte and Hex4_To_Word read a fixed number of leading characters, give -1 when too short
 * and count bad digits as zero. Hex2_At refuses any bad digit. An empty cell reads as "" but
 * counts as byte FF.
 */
#include "code_buffer.h"
#include "hex_text.h"

#include <gtest/gtest.h>

namespace kvd {
namespace {

TEST(Hex_Text, Two_Digit_Texts_Give_Minus_One_When_Short_And_Count_Bad_Digits_As_Zero)
{
    // Only the first two characters count: "ABC" gives AB, which is 171, and "1G" gives 1*16+0,
    // which is 16.
    const std::pair<std::string, int> cases[] = {
        {"", -1}, {"F", -1}, {"ff", 255}, {"1G", 16}, {"G1", 1}, {"ABC", 171}, {"00", 0}, {"7f", 127},
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(Hex2_To_Byte(text), value) << '"' << text << '"';
}

TEST(Hex_Text, Four_Digit_Texts_Have_No_Sign_And_Count_Bad_Digits_As_Zero)
{
    const std::pair<std::string, int> cases[] = {
        {"FFF", -1}, {"FFFF", 65535}, {"8000", 32768}, {"1X34", 0x1034}, {"12345", 0x1234}, {"abcd", 0xABCD},
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(Hex4_To_Word(text), value) << '"' << text << '"';
}

TEST(Hex_Text, A_Digit_Is_One_Character_Or_Nothing)
{
    EXPECT_EQ(Hex_Digit_Value("a"), 10);
    EXPECT_EQ(Hex_Digit_Value("F"), 15);
    EXPECT_EQ(Hex_Digit_Value(""), 0);
    EXPECT_EQ(Hex_Digit_Value("10"), 0);
    EXPECT_EQ(Hex_Digit_Value("g"), 0);
}

TEST(Hex_Text, Every_Byte_Goes_To_Text_And_Back)
{
    for (int v = 0; v < 256; ++v) {
        const std::string text = Byte_To_Hex2(uint8_t(v));
        ASSERT_EQ(text.size(), 2u);
        EXPECT_EQ(Hex2_To_Byte(text), v);
        EXPECT_TRUE(Is_Hex_Value(text));
    }
    EXPECT_EQ(Byte_To_Hex2(10), "0A");
}

TEST(Hex_Text, A_Byte_In_A_Reply_Is_Two_Hex_Digits_At_Its_Place_Or_None)
{
    const struct {
        const char* Reply;
        size_t Position;
        int16_t Byte;
    } cases[] = {{"3E", 0, 0x3E}, {"FFFF6a", 4, 0x6A}, {"FFFFFF", 6, -1}, {"FFFFF", 4, -1},
                 {"Er", 0, -1},   {"ZZ", 0, -1},       {"", 0, -1},       {"1Z", 0, -1}};
    // Hex2_At gives -1 when fewer than two characters remain at the position, as with "FFFFF" at 4
    // or "FFFFFF" at 6, or when either character is not a hex digit.
    for (const auto& c : cases)
        EXPECT_EQ(Hex2_At(c.Reply, c.Position), c.Byte) << c.Reply << " at " << c.Position;
}

TEST(Hex_Text, Words_Are_Written_As_Their_Sixteen_Bit_Pattern)
{
    EXPECT_EQ(Word_To_Hex4(2032), "07F0");
    EXPECT_EQ(Word_To_Hex4(0), "0000");
    // Negative values print their two's-complement pattern, so -1 is FFFF and -32768 is 8000.
    EXPECT_EQ(Word_To_Hex4(-1), "FFFF");
    EXPECT_EQ(Word_To_Hex4(-32768), "8000");
}

TEST(Code_Buffer, Starts_Empty_And_Empty_Cells_Count_As_Blank)
{
    Code_Buffer buffer;
    EXPECT_EQ(buffer.Cell_Text(0), "");
    EXPECT_EQ(Hex2_To_Byte(buffer.Cell_Text(0)), -1);
    EXPECT_EQ(buffer.Cell_Byte(Buffer_Cells - 1), 0xFF);
    // Block_Text covers eight cells, and each empty cell gives FF.
    EXPECT_EQ(buffer.Block_Text(0), "FFFFFFFFFFFFFFFF");
    // Outside the buffer nothing is stored and nothing breaks.
    buffer.Set_Cell(Buffer_Cells, 0);
    // Writes at -1 or at Buffer_Cells are ignored.
    buffer.Set_Cell(-1, 0);
    EXPECT_EQ(buffer.Cell_Text(Buffer_Cells), "");
}

TEST(Code_Buffer, Fill_Covers_Its_Range_Inclusive_And_Nothing_When_Reversed)
{
    Code_Buffer buffer;
    Fill_Buffer(buffer, "A5", 7, 7);
    EXPECT_EQ(buffer.Cell_Text(6), "");
    EXPECT_EQ(buffer.Cell_Text(7), "A5");
    EXPECT_EQ(buffer.Cell_Text(8), "");
    // A start past the end fills nothing.
    Fill_Buffer(buffer, "00", 9, 8);
    EXPECT_TRUE(buffer.Cell_Empty(8));
    EXPECT_TRUE(buffer.Cell_Empty(9));
    // An end past the buffer stops at its last cell, and lower-case text is stored upper-case.
    Fill_Buffer(buffer, "ff", 0, Buffer_Cells + 100);
    EXPECT_EQ(buffer.Cell_Text(Buffer_Cells - 1), "FF");
    EXPECT_EQ(buffer.Cell_Text(0), "FF");
}

} // namespace
} // namespace kvd
