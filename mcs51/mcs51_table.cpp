/*
 * Lists the MCS-51 parts that the Osprey family programs, and builds that family once. Each entry
 * of Rows comes from the ROW macro. The macro fixes the "MCS-51" text, the "Non" entry, the 1 and
 * the closing fuse values, so a row names only what differs between parts. Mcs51_Table hands out
 * the whole array. Osprey_Family wraps that table with its operations and settings into one static
 * object, which callers share by reference.
 */
#include "mcs51_table.h"

#include <iterator>

namespace kvd {

namespace {
// Descriptions shared between rows. Each row takes the one that matches its pin count and its
// timer count, so a new part in the same package can reuse one.
constexpr const char* P20 = "Atmel Manufacture , 20 Pin MCS-51 Microcontroller.";
constexpr const char* P40 = "Atmel Manufacture , 40 Pin MCS-51 Microcontroller.";
constexpr const char* T1_20 = "There are 15 I/O pin and 1 timer.";
constexpr const char* T2_20 = "There are 15 I/O pin and 2 timer.";
constexpr const char* T2_40 = "There are 32 I/O pin and 2 timer.";
constexpr const char* T3_40 = "There are 32 I/O pin and 3 timer.";
// Three identical Keep_Box rules. Rows that keep every lock place as Keep_Box pass these three.
constexpr Lock_Rule Kept[3] = {Keep_Box, Keep_Box, Keep_Box};

// The three lock rules go into braces in the order given. The fuse members that follow are fixed
// to Fuse_Window::None with zero and empty values, because no part in this table has a fuse
// window.
#define ROW(name, id, max, memory, package, pins, select, tail, r1, r2, r3)                                     \
    Device_Record                                                                                            \
    {                                                                                                        \
        name, id, max, "MCS-51", memory, "Non", package, pins, select, tail, 1, {r1, r2, r3}, \
            Fuse_Window::None, 0, 0, {}                                                                      \
    }

// The max column is the highest byte address, one less than the size in the memory column: "1 KB"
// gives 1023, and "20 KB" gives 20 × 1024 − 1 = 20479. Change both columns together when adding a
// part.
constexpr Device_Record Rows[] = {
    ROW("AT89C1051", "1E11", 1023, "1 KB", P20, T1_20, "010102000000", 0, Kept[0], Kept[1], Kept[2]),
    ROW("AT89C2051", "1E21", 2047, "2 KB", P20, T2_20, "010102000000", 0, Kept[0], Kept[1], Kept[2]),
    ROW("AT89C4051", "1E41", 4095, "4 KB", P20, T2_20, "010102000000", 0, Kept[0], Kept[1], Kept[2]),
    ROW("AT89S2051", "1E23FF", 2047, "2 KB", P20, T2_20, "010104000000", 32, Bit_Clear(0), Bit_Clear(1), Never_Set),
    ROW("AT89S4051", "1E43FF", 4095, "4 KB", P20, T2_20, "010104000000", 32, Bit_Clear(0), Bit_Clear(1), Never_Set),
    ROW("AT89LP2052", "1E25FF", 2047, "2 KB", P20, T2_20, "010106000000", 32, Bit_Clear(0), Bit_Clear(1), Never_Set),
    ROW("AT89LP4052", "1E45FF", 4095, "4 KB", P20, T2_20, "010106000000", 32, Bit_Clear(0), Bit_Clear(1), Never_Set),
    ROW("AT89C51", "1E51FF", 4095, "4 KB", P40, T2_40, "010110000000", 0, Kept[0], Kept[1], Kept[2]),
    ROW("AT89C52", "1E52FF", 8191, "8 KB", P40, T3_40, "010110000000", 0, Kept[0], Kept[1], Kept[2]),
    ROW("AT89C55", "1E55FF", 20479, "20 KB", P40, T2_40, "010110000000", 0, Kept[0], Kept[1], Kept[2]),
    ROW("AT89C55WD", "1E5506", 20479, "20 KB", P40, T3_40, "010113000000", 0, Bit_Set(2), Bit_Set(3), Bit_Set(4)),
    ROW("AT89C51RC", "1E5107", 32767, "32 KB", P40, T3_40, "010113000000", 0, Bit_Set(2), Bit_Set(3), Bit_Set(4)),
    ROW("AT89S51", "1E5106", 4095, "4 KB", P40, T3_40, "010121000000", 0, Bit_Set(2), Bit_Set(3), Bit_Set(4)),
    ROW("AT89S52", "1E5206", 8191, "8 KB", P40, T3_40, "010121000000", 0, Bit_Set(2), Bit_Set(3), Bit_Set(4)),
    ROW("AT89S53", "1E53", 12287, "12 KB", P40, T3_40, "010123000000", 0, Bit_Clear(2), Bit_Clear(1), Bit_Clear(0)),
    ROW("AT89S8252", "1E72", 8191, "8 KB", P40, T3_40, "010123000000", 0, Bit_Clear(2), Bit_Clear(1), Bit_Clear(0)),
    ROW("AT89S8253", "1E73", 12287, "12 KB", P40, T3_40, "010124000000", 0, Bit_Clear(0), Bit_Clear(1), Bit_Clear(2)),
};
#undef ROW
} // namespace

// Returns a pointer and a count for a static constexpr array, so the table stays valid for the
// whole run. std::size keeps the count right when rows are added.
Device_Table Mcs51_Table() { return {Rows, std::size(Rows)}; }

// The family is built on the first call as a function-local static and returned by reference after
// that. Operations is static too, so the span the family holds outlives every caller.
const Device_Family& Osprey_Family()
{
    // CONFIG is on the toolbar but Osprey's parts have no fuse window: the button does nothing.
    static constexpr Mode_Operation Operations[] = {
        {Mode::Load, Operation::Load_File},     {Mode::Save, Operation::Save_File},
        {Mode::Read, Operation::Read_Chip},     {Mode::Erase, Operation::Erase_Chip},
        {Mode::Blank, Operation::Blank_Check},  {Mode::Program, Operation::Program_Chip},
        {Mode::Verify, Operation::Verify_Chip}, {Mode::Lock, Operation::Write_Lock_Read_Back},
        {Mode::Read_Lock, Operation::Read_Lock}, {Mode::Detect_ID, Operation::Detect_ID},
    };
    static const Device_Family family{
        "Osprey",
        Mcs51_Table(),
        {Operations, std::size(Operations)},
        Microcontroller_Layout(true),
        Settings_Form::Full,
        "config_osprey.vkj",
        {3, 2, 1},
    };
    return family;
}

} // namespace kvd
