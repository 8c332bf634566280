#include "avr_table.h"

#include <iterator>

namespace kvd {

namespace {
constexpr const char* Avr_Package = "Atmel Manufacture , 20 Pin AVR Microcontroller.";

constexpr Device_Record Rows[] = {
    {"AT90S2313", "1E9101", 6, 2047, "AVR", "2 KB", "Non", Avr_Package, "There are 15 I/O pin.", "010201000000", 32,
     1, {Bit_Clear(7), Bit_Clear(6), Never_Set}, Fuse_Window::frmConfig_AT90S2313, 0, 0, {}},
    {"ATTINY2313", "1E910A", 6, 2047, "AVR", "2 KB", "Non", Avr_Package, "There are 18 I/O pin.", "010214000000", 32,
     7, {Bit_Clear(0), Bit_Clear(1), Never_Set}, Fuse_Window::frmConfig_ATTINY2313, 0, 0, {}},
};
} // namespace

Device_Table Avr_Table() { return {Rows, std::size(Rows)}; }

const Device_Family& Kestrel_Family()
{
    static const Device_Family family{"Kestrel", Avr_Table(), "config_kestrel.vkj", {1, 2, 3}, false, true, false, false};
    return family;
}

} // namespace kvd
