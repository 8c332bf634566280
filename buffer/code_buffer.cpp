/*
 * Keeps the buffer as a vector of int16 cells, with -1 marking an empty one, so that every byte
 * value from 0 to 255 stays distinct from empty. Readers treat an out-of-range address as an empty
 * cell, and writers ignore it.
 */
#include "code_buffer.h"

#include "hex_text.h"

#include <algorithm>

namespace kvd {

Code_Buffer::Code_Buffer() : Cells(size_t(Buffer_Cells), int16_t(-1)) {}

bool Code_Buffer::Cell_Empty(int32_t address) const
{
    // In_Range is tested first so that an out-of-range address never indexes Cells.
    return !In_Range(address) || Cells[size_t(address)] < 0;
}

std::string Code_Buffer::Cell_Text(int32_t address) const
{
    if (Cell_Empty(address))
        return {};
    return Byte_To_Hex2(uint8_t(Cells[size_t(address)]));
}

uint8_t Code_Buffer::Cell_Byte(int32_t address) const
{
    return Cell_Empty(address) ? 0xFF : uint8_t(Cells[size_t(address)]);
}

void Code_Buffer::Set_Cell(int32_t address, uint8_t value)
{
    if (In_Range(address))
        Cells[size_t(address)] = value;
}

void Code_Buffer::Clear_Cell(int32_t address)
{
    if (In_Range(address))
        Cells[size_t(address)] = -1;
}

bool Code_Buffer::Any_Cell() const
{
    return std::any_of(Cells.begin(), Cells.end(), [](int16_t cell) { return cell >= 0; });
}

std::string Code_Buffer::Block_Text(int32_t address) const
{
    std::string text;
    text.reserve(16);
    for (int32_t i = 0; i < 8; ++i)
        text += Byte_To_Hex2(Cell_Byte(address + i));
    return text;
}

void Fill_Buffer(Code_Buffer& buffer, const std::string& text, int32_t first, int32_t last)
{
    first = std::max(first, int32_t(0));
    last = std::min(last, Buffer_Cells - 1);
    // The text is parsed once, before the loop. Text shorter than two characters gives -1, which
    // clears every cell in the range, and a non-hex character counts as a zero digit.
    const int16_t value = Hex2_To_Byte(text);
    for (int32_t a = first; a <= last; ++a) {
        if (value < 0)
            buffer.Clear_Cell(a);
        else
            buffer.Set_Cell(a, uint8_t(value));
    }
}

} // namespace kvd
