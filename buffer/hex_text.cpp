/*
 * Converts between hex text and bytes or words. The parsing helpers read a non-hex character as 0
 * rather than failing, and only Hex2_At first checks that both characters are hex digits.
 */
#include "hex_text.h"

#include <cstdio>

namespace kvd {

namespace {
const char Digits[] = "0123456789ABCDEF";
}

bool Is_Hex_Char(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// Anything but exactly one hex character yields 0, so an empty string or "G" counts as zero.
uint8_t Hex_Digit_Value(std::string_view text)
{
    if (text.size() != 1)
        return 0;
    const char c = text[0];
    if (c >= '0' && c <= '9')
        return uint8_t(c - '0');
    if (c >= 'A' && c <= 'F')
        return uint8_t(c - 'A' + 10);
    if (c >= 'a' && c <= 'f')
        return uint8_t(c - 'a' + 10);
    return 0;
}

int16_t Hex2_To_Byte(std::string_view text)
{
    if (text.size() < 2)
        return -1;
    // Only the first two characters count: "A5xyz" gives 165, and "Z1" gives 1.
    return int16_t(16 * Hex_Digit_Value(text.substr(0, 1)) + Hex_Digit_Value(text.substr(1, 1)));
}

int32_t Hex4_To_Word(std::string_view text)
{
    if (text.size() < 4)
        return -1;
    int32_t sum = 0;
    for (int i = 0; i < 4; ++i)
        sum = sum * 16 + Hex_Digit_Value(text.substr(size_t(i), 1));
    return sum;
}

std::string Byte_To_Hex2(uint8_t value)
{
    return {Digits[value >> 4], Digits[value & 15]};
}

std::string Word_To_Hex4(int16_t value)
{
    // The value is reinterpreted as unsigned 16 bits, so -1 prints as FFFF.
    const auto bits = uint16_t(value);
    return Byte_To_Hex2(uint8_t(bits >> 8)) + Byte_To_Hex2(uint8_t(bits & 0xFF));
}

std::string Address_To_Hex(int32_t address)
{
    char text[16];
    // Prints at least four zero-padded digits; a wider address such as 0x1FFFF prints in full.
    std::snprintf(text, sizeof text, "0x%04X", unsigned(address));
    return text;
}

bool Is_Hex_Value(std::string_view text)
{
    return text.size() >= 2 && Is_Hex_Char(text[0]) && Is_Hex_Char(text[1]);
}

int16_t Hex2_At(std::string_view text, size_t position)
{
    if (position >= text.size() || !Is_Hex_Value(text.substr(position)))
        return -1;
    return Hex2_To_Byte(text.substr(position, 2));
}

} // namespace kvd
