// Serial numbers in chips: the field a number goes in (address, width, form and check
// digit), the checks made before any port opens, and the number's bytes in each form.
#pragma once
#include "code_buffer.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kvd {

// le/be: binary, low or high byte first; bcd: two decimal digits a byte, the high ones
// first; dec/hex: ASCII digits, the high ones first, zero-filled to the field's width;
// raw: a list's value as it is written, hex digits for bytes (no number goes in raw).
enum class Serial_Form { Le, Be, Bcd, Dec, Hex, Raw };

// The digit a dec field may end with, over the digits before it as the field holds them:
// Luhn's, ISO 7064 MOD 11,10 (the hybrid system) and GS1's (weights 3 and 1, modulus 10).
enum class Check_Digit { None, Luhn, Iso_7064, Gs1 };

struct Serial_Field {
    int32_t Address = 0;
    int Bytes = 0; // 1 to 8; raw 1 to Raw_Bytes_Most
    Serial_Form Form = Serial_Form::Le;
    Check_Digit Check = Check_Digit::None; // dec only, within its bytes

    bool operator==(const Serial_Field& other) const
    {
        return Address == other.Address && Bytes == other.Bytes && Form == other.Form && Check == other.Check;
    }
};

// The most bytes a raw field takes: a key or a calibration record, not an image.
constexpr int Raw_Bytes_Most = 64;

// "ADDR:BYTES[:FORM]", ADDR decimal or 0x hex, FORM one of le, be, bcd, dec, hex, or dec
// with its check digit (dec+luhn, dec+iso7064, dec+gs1); on a fault, nothing and the
// refusal in error. raw is taken only where raw says so: a list's value.
std::optional<Serial_Field> Parse_Serial_Field(const std::string& text, std::string& error, bool raw = false);
// The field as Parse_Serial_Field reads it back ("0x07F0:4:le"): a job file's form and a
// counter's name in the log.
std::string Serial_Field_Text(const Serial_Field& field);
// Where the field lies, without its form ("0x07F0:4"): a counter's number space.
std::string Serial_Place_Text(const Serial_Field& field);

// The largest number the field holds (0 for raw). A binary field of 8 bytes stops at
// 2^63 - 1, the largest number the log's integers keep.
uint64_t Largest_Serial(const Serial_Field& field);

// "" when the field, called name ("serial", a list's name, "date"), lies inside the part
// (0 to max_address) and, unless over is given, only on cells the image leaves blank
// (empty or FF); else the refusal.
std::string Check_Serial_Field(const Serial_Field& field, const Code_Buffer& image, int32_t max_address, bool over,
                               const std::string& name = "serial");
// "" when number fits the field; else the refusal, what is called name.
std::string Check_Serial_Number(const Serial_Field& field, uint64_t number, const std::string& name = "serial number");

// The check digit of digits (ASCII '0' to '9', the high ones first).
int Check_Digit_Of(Check_Digit check, const std::string& digits);

// The field's bytes for number, lowest address first; number must fit.
std::vector<uint8_t> Serial_Bytes(const Serial_Field& field, uint64_t number);
// The image with bytes written from address on: a chip's own copy.
Code_Buffer Stamped_Image(const Code_Buffer& image, int32_t address, const std::vector<uint8_t>& bytes);

} // namespace kvd
