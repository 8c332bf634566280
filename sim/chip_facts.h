// What the simulated board knows of each of the 27 parts it can hold in its socket.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace kvd::sim {

enum class Chip_Kind { AT90S2313, ATTINY2313, MCS51, EEPROM };

// Where lock bits 1 to 3 show in the lock byte: the bit number, or -1 where the
// chip cannot report it. Active-low bytes read 0 for a programmed bit.
struct Lock_Layout {
    int8_t Bit[3];
    bool Active_Low;
};

struct Chip_Facts {
    const char* Name;
    Chip_Kind Kind;
    int32_t Size;
    const char* Signature; // "" for EEPROMs, which have none
    Lock_Layout Lock;
    int32_t Word_Space; // EEPROMs: 256 with one address byte, 65536 with two
};

const std::vector<Chip_Facts>& All_Chips();
const Chip_Facts* Find_Chip(const std::string& name);

} // namespace kvd::sim
