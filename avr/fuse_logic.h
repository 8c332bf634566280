// Reading and writing the fuse bytes of Kestrel's two parts. Each read and each write
// is its own exchange: "03", a 0.2 s pause, the fuse command, "04".
#pragma once
#include "chip_operations.h"

#include <array>
#include <string>

namespace kvd {

namespace Fuse_Texts {
inline const std::string Read_Complete = "Fuse bit reading complete";
inline const std::string Read_Fail = "Fuse bit reading fail!!!";
inline const std::string Write_Complete = "Write fuse bit complete";
inline const std::string Write_Fail = "Write fuse bit fail!!!";
inline const std::string Confirm_Lockout =
    "These fuse settings end serial programming: the chip cannot be programmed in this "
    "board again. Write them anyway?";
} // namespace Fuse_Texts

// The fuse bits each part names, as its window and the command line show them.
struct Fuse_Bit_Name {
    int Bit;
    const char* Name;
    const char* Caption;
};
// The AT90S2313's two, in the byte that also carries its lock bits.
inline constexpr std::array<Fuse_Bit_Name, 2> AT90S2313_Fuse_Bits = {{
    {0, "SPIEN", "SPIEN [Serial Programming Enable]"},
    {5, "FSTRT", "FSTRT [Fast Start-up Time]"},
}};

// One of the ATTINY2313's three bytes: the name of bit i at index i, "-" where it has none.
struct Fuse_Byte_Names {
    const char* Title;
    std::array<const char*, 8> Bits;
};
inline constexpr std::array<Fuse_Byte_Names, 3> ATTINY2313_Fuse_Bytes = {{
    {"Fuse Low Byte", {"CKSEL0", "CKSEL1", "CKSEL2", "CKSEL3", "SUT0", "SUT1", "CKOUT", "CKDIV8"}},
    {"Fuse High Byte", {"RSTDISBL", "BODLEVEL0", "BODLEVEL1", "BODLEVEL2", "WDTON", "SPIEN", "EESAVE", "DWEN"}},
    {"Fuse Extended Byte", {"SELFPRGEN", "-", "-", "-", "-", "-", "-", "-"}},
}};

// A ticked box is a programmed fuse bit, which reads 0.
struct Fuses_AT90S2313 {
    bool SPIEN = true;
    bool FSTRT = false;
};

// Index i of each row stands for bit i.
struct Fuses_ATTINY2313 {
    std::array<bool, 8> Low{}, High{}, Extend{};
};

enum class Fuse_Write_Result { Complete, Fail, Cancelled };

std::string Hex_Code(uint8_t Ascii_Code);

// Both give the status label's text; a reply without the byte leaves boxes and globals alone.
std::string Read_Fuse_AVR(const Chip_Context& c, Fuses_AT90S2313& boxes);
std::string Read_Fuse_ATTINY2313(const Chip_Context& c, Fuses_ATTINY2313& boxes);
// The read a part's fuse window makes on opening, chosen by the window's kind, for a
// caller without the window: the fuse bytes go into the state. The status label's
// text; "" for a part without a fuse window, or while another operation runs.
std::string Read_Fuses(const Chip_Context& c, Fuse_Window kind);
// Settings that would end serial programming are first put to the operator.
Fuse_Write_Result Write_Fuse_AVR(const Chip_Context& c, const Fuses_AT90S2313& boxes);
Fuse_Write_Result Write_Fuse_ATTINY2313(const Chip_Context& c, const Fuses_ATTINY2313& boxes);
// The status label's text after a write, or "" when the operator cancelled it.
std::string Write_Status(Fuse_Write_Result result);

} // namespace kvd
