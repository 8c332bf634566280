/*
 * Holds the fixed table of parts the simulated board can take, built once on the first call to
 * All_Chips as a function-local static. Find_Chip walks that table for an exact, case-sensitive
 * name match. The pointer it returns therefore stays valid for the rest of the program, because
 * the vector is never changed. Board_Model copies an entry on Insert and reads the Lock layout and
 * the EEPROM Word_Space from it.
 */
#include "chip_facts.h"

namespace kvd::sim {

namespace {
// All three bits are -1, so Lock_Byte reports FF whatever locks are set.
constexpr Lock_Layout Unreadable{{-1, -1, -1}, true};
constexpr Lock_Layout Low_0_1{{0, 1, -1}, true};
// Active high: a programmed bit reads 1.
constexpr Lock_Layout High_2_3_4{{2, 3, 4}, false};
// Lock bit 1 sits in bit 2, in reverse order.
constexpr Lock_Layout Low_2_1_0{{2, 1, 0}, true};
constexpr Lock_Layout Low_0_1_2{{0, 1, 2}, true};
} // namespace

const std::vector<Chip_Facts>& All_Chips()
{
    // The fields are Name, Kind, Size, Signature, Lock and Word_Space. Word_Space is 0 for parts
    // other than EEPROMs, because Effective_Address uses it only for EEPROMs. An EEPROM larger
    // than its word space has several blocks, which Page selects. Where the word space is larger
    // than Size, the address wraps modulo Size.
    static const std::vector<Chip_Facts> chips = {
        {"AT90S2313", Chip_Kind::AT90S2313, 2048, "1E9101", {{7, 6, -1}, true}, 0},
        {"ATTINY2313", Chip_Kind::ATTINY2313, 2048, "1E910A", Low_0_1, 0},
        {"AT89C1051", Chip_Kind::MCS51, 1024, "1E11", Unreadable, 0},
        {"AT89C2051", Chip_Kind::MCS51, 2048, "1E21", Unreadable, 0},
        {"AT89C4051", Chip_Kind::MCS51, 4096, "1E41", Unreadable, 0},
        {"AT89S2051", Chip_Kind::MCS51, 2048, "1E23FF", Low_0_1, 0},
        {"AT89S4051", Chip_Kind::MCS51, 4096, "1E43FF", Low_0_1, 0},
        {"AT89LP2052", Chip_Kind::MCS51, 2048, "1E25FF", Low_0_1, 0},
        {"AT89LP4052", Chip_Kind::MCS51, 4096, "1E45FF", Low_0_1, 0},
        {"AT89C51", Chip_Kind::MCS51, 4096, "1E51FF", Unreadable, 0},
        {"AT89C52", Chip_Kind::MCS51, 8192, "1E52FF", Unreadable, 0},
        {"AT89C55", Chip_Kind::MCS51, 20480, "1E55FF", Unreadable, 0},
        {"AT89C55WD", Chip_Kind::MCS51, 20480, "1E5506", High_2_3_4, 0},
        {"AT89C51RC", Chip_Kind::MCS51, 32768, "1E5107", High_2_3_4, 0},
        {"AT89S51", Chip_Kind::MCS51, 4096, "1E5106", High_2_3_4, 0},
        {"AT89S52", Chip_Kind::MCS51, 8192, "1E5206", High_2_3_4, 0},
        {"AT89S53", Chip_Kind::MCS51, 12288, "1E53", Low_2_1_0, 0},
        {"AT89S8252", Chip_Kind::MCS51, 8192, "1E72", Low_2_1_0, 0},
        {"AT89S8253", Chip_Kind::MCS51, 12288, "1E73", Low_0_1_2, 0},
        {"AT24LC02B", Chip_Kind::EEPROM, 256, "", Unreadable, 256},
        {"AT24LC08B", Chip_Kind::EEPROM, 1024, "", Unreadable, 256},
        {"AT24LC16B", Chip_Kind::EEPROM, 2048, "", Unreadable, 256},
        {"AT24LC32A", Chip_Kind::EEPROM, 4096, "", Unreadable, 65536},
        {"AT24LC64", Chip_Kind::EEPROM, 8192, "", Unreadable, 65536},
        {"AT24LC128", Chip_Kind::EEPROM, 16384, "", Unreadable, 65536},
        {"AT24LC256", Chip_Kind::EEPROM, 32768, "", Unreadable, 65536},
        {"AT24C1024", Chip_Kind::EEPROM, 131072, "", Unreadable, 65536},
    };
    return chips;
}

const Chip_Facts* Find_Chip(const std::string& name)
{
    for (const auto& chip : All_Chips())
        if (name == chip.Name)
            return &chip;
    return nullptr;
}

} // namespace kvd::sim
