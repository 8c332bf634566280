// The code buffer: one image of a chip's memory, a cell per address, with its bounds.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace kvd {

// Enough for the largest part of the three families (a 128 KB EEPROM).
constexpr int32_t Buffer_Cells = 131072;

// A cell is empty (never loaded) or one byte. Wherever a byte has to be sent,
// saved or compared, an empty cell stands for FF, the blank byte.
class Code_Buffer {
public:
    Code_Buffer();

    static bool In_Range(int32_t address) { return address >= 0 && address < Buffer_Cells; }

    bool Cell_Empty(int32_t address) const;
    // "" for an empty cell, else two upper-case hex digits.
    std::string Cell_Text(int32_t address) const;
    uint8_t Cell_Byte(int32_t address) const;
    void Set_Cell(int32_t address, uint8_t value);
    void Clear_Cell(int32_t address);

    // The 16 hex digits of the 8 cells from address upward, as a block goes on the wire.
    std::string Block_Text(int32_t address) const;

    // False until a cell has been loaded, read or edited: a buffer with nothing to program.
    bool Any_Cell() const;

    bool operator==(const Code_Buffer& other) const { return Cells == other.Cells; }

private:
    std::vector<int16_t> Cells; // -1 = empty
};

// Stores text into every cell from first to last inclusive: "" empties a cell,
// otherwise its first two characters are read as a byte. Addresses outside the
// buffer are left alone.
void Fill_Buffer(Code_Buffer& buffer, const std::string& text, int32_t first, int32_t last);

// The buffer with the bounds that go with it.
struct Buffer_State {
    kvd::Code_Buffer Code_Buffer;
    int32_t Max_Address = 65535; // highest address of the chosen part
    int32_t Last_Address = 0;    // highest address programming and verifying cover
    int32_t Cur_Address = 0;     // running address of the block loops
};

} // namespace kvd
