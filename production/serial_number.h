// Serial numbers in chips: the field a number goes in (address, width, form), the checks
// made before any port opens, and the chip's own copy of the image with its number in.
#pragma once
#include "code_buffer.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kvd {

// le/be: binary, low or high byte first; bcd: two decimal digits a byte, the high ones
// first; dec/hex: ASCII digits, the high ones first, zero-filled to the field's width.
enum class Serial_Form { Le, Be, Bcd, Dec, Hex };

struct Serial_Field {
    int32_t Address = 0;
    int Bytes = 0; // 1 to 8
    Serial_Form Form = Serial_Form::Le;

    bool operator==(const Serial_Field& other) const
    {
        return Address == other.Address && Bytes == other.Bytes && Form == other.Form;
    }
};

// "ADDR:BYTES[:FORM]", ADDR decimal or 0x hex; on a fault, nothing and the refusal in error.
std::optional<Serial_Field> Parse_Serial_Field(const std::string& text, std::string& error);
// The field as Parse_Serial_Field reads it back ("0x07F0:4:le"): a job file's form and a
// counter's name in the log.
std::string Serial_Field_Text(const Serial_Field& field);
// Where the field lies, without its form ("0x07F0:4"): a counter's number space.
std::string Serial_Place_Text(const Serial_Field& field);

// The largest number the field holds. A binary field of 8 bytes stops at 2^63 - 1, the
// largest number the log's integers keep.
uint64_t Largest_Serial(const Serial_Field& field);

// "" when the field lies inside the part (0 to max_address) and, unless over is given,
// only on cells the image leaves blank (empty or FF); else the refusal.
std::string Check_Serial_Field(const Serial_Field& field, const Code_Buffer& image, int32_t max_address, bool over);
// "" when number fits the field; else the refusal.
std::string Check_Serial_Number(const Serial_Field& field, uint64_t number);

// The field's bytes for number, lowest address first; number must fit.
std::vector<uint8_t> Serial_Bytes(const Serial_Field& field, uint64_t number);
// The chip's own image: image with number written into the field; number must fit.
Code_Buffer Stamped_Image(const Code_Buffer& image, const Serial_Field& field, uint64_t number);

} // namespace kvd
