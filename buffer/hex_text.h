// Conversions between hex text and numbers; none of them ever fails.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace kvd {

// 0..15 for one hex digit in either case; 0 for anything else.
uint8_t Hex_Digit_Value(std::string_view text);
// -1 when fewer than 2 characters; otherwise the first two digits.
int16_t Hex2_To_Byte(std::string_view text);
// -1 when fewer than 4 characters; otherwise the first four digits.
int32_t Hex4_To_Word(std::string_view text);
std::string Byte_To_Hex2(uint8_t value);
// The 16-bit pattern, so -1 gives FFFF.
std::string Word_To_Hex4(int16_t value);
// An address as the operator reads it: "0x0123", more digits past 0xFFFF.
std::string Address_To_Hex(int32_t address);

bool Is_Hex_Char(char c);
// True when the first two characters are hex digits in either case.
bool Is_Hex_Value(std::string_view text);
// The byte of the two hex digits at position in a reply, or -1 when they are missing
// or not hex: a reading made up from garbage would show what the chip does not hold.
int16_t Hex2_At(std::string_view text, size_t position);

} // namespace kvd
