/*
 * Holds the eight serial EEPROM rows and the Harrier family that pairs them with operations,
 * toolbar keys, auto-step boxes and a window layout. Each row differs only in its name, maximum
 * address, memory text, select line, page count, page size and page table; ROW fills in the rest.
 * Harrier_Family builds its parts once in function-local statics and hands back a reference to the
 * same family on every call.
 */
#include "eeprom_table.h"

#include <iterator>

namespace kvd {

namespace {
constexpr const char* Note = "Atmel Manufacture , 8 Pin I2C Serial EEPROM.";

// The variadic tail becomes the row's page table. Its entry count matches the page count in every
// row, for example 4 entries for AT24LC08B. For the first three rows, pages × size = max + 1: for
// AT24LC16B, 8 × 256 = 2048.
#define ROW(name, max, memory, select, pages, size, ...)                                                          \
    Device_Record                                                                                             \
    {                                                                                                         \
        name, "", max, "Serial EEPROM", memory, "Non", Note, "", select, 0, 0, {Never_Set, Never_Set, Never_Set}, \
            Fuse_Window::None, pages, size, { __VA_ARGS__ }                                                   \
    }

// Eeprom_Table builds its Device_Table from Rows' address and its count of 8.
constexpr Device_Record Rows[] = {
    ROW("AT24LC02B", 255, "2 KBit [256 Byte]", "011001000000", 1, 256, "A0"),
    ROW("AT24LC08B", 1023, "8 KBit [1 KByte]", "011001000000", 4, 256, "A0", "A2", "A4", "A6"),
    ROW("AT24LC16B", 2047, "16 KBit [2 KByte]", "011001000000", 8, 256, "A0", "A2", "A4", "A6", "A8", "AA", "AC", "AE"),
    ROW("AT24LC32A", 4095, "32 KBit [4 KByte]", "011101000000", 1, 4095, "A0"),
    ROW("AT24LC64", 8191, "64 KBit [8 KByte]", "011101000000", 1, 8191, "A0"),
    ROW("AT24LC128", 16383, "128 KBit [16 KByte]", "011101000000", 1, 16383, "A0"),
    ROW("AT24LC256", 32767, "256 KBit [32 KByte]", "011101000000", 1, 32767, "A0"),
    ROW("AT24C1024", 131071, "1024 KBit [128 KByte]", "011101000000", 2, 65535, "A0", "A2"),
};
#undef ROW
} // namespace

Device_Table Eeprom_Table() { return {Rows, std::size(Rows)}; }

const Device_Family& Harrier_Family()
{
    static constexpr Mode_Operation Operations[] = {
        {Mode::Load, Operation::Load_File},     {Mode::Save, Operation::Save_File},
        {Mode::View, Operation::Show_Viewer},   {Mode::Read, Operation::Read_Pages},
        {Mode::Program, Operation::Program_Pages}, {Mode::Verify, Operation::Verify_Pages},
    };
    // The two empty entries are counted by std::size, so the layout receives all 8 slots in this
    // order.
    static const char* const Toolbar[] = {"tbrLoad", "tbrSave", "", "tbrRead", "", "tbrProgram", "tbrVerify", "tbrViewCode"};
    // The auto-function group sits past the narrow window's edge, unread: its boxes are
    // numbered, in another order, and none is disabled.
    static const std::array<Step_Box, 7> Steps = {{
        {Auto_Step::Detect_ID, "Detect ID", "Check1", true},
        {Auto_Step::Erase_Chip, "Erase Chip", "Check2", true},
        {Auto_Step::Blank_Check, "Blank Check", "Check3", true},
        {Auto_Step::Program_Code, "Program Code", "Check4", true},
        {Auto_Step::Verify_Code, "Verify Code", "Check5", true},
        {Auto_Step::Lock_Bit, "Lock Bit", "Check6", true},
        {Auto_Step::Write_Config, "Write Conig", "Check7", true},
    }};
    // These statics are initialised on the first call only. The returned reference stays valid for
    // the rest of the program.
    static const Device_Family family{
        "Harrier",
        Eeprom_Table(),
        {Operations, std::size(Operations)},
        Window_Layout{333, 350, "", 241, Toolbar, std::size(Toolbar), 344, Steps, false, 352, true, {8, 304, 321, 18}},
        Settings_Form::Short,
        "config_harrier.vkj",
        {1, 2, 3},
    };
    return family;
}

} // namespace kvd
