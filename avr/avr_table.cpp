/*
 * Gives Kestrel its device table and family. Each table row describes one part, and its
 * Fuse_Window value names the window that CONFIG opens for it. Kestrel_Family pairs every toolbar
 * mode with its operation. It also supplies the screen layout, the settings form, the settings
 * file name and a three-number list. The family is built on first call and the same object is
 * returned every time after.
 */
#include "avr_table.h"

#include <iterator>

namespace kvd {

namespace {
constexpr const char* Avr_Package = "Atmel Manufacture , 20 Pin AVR Microcontroller.";

// The rows live in an anonymous namespace, so only Avr_Table reaches them. Adding a part means
// adding a row here; the count comes from std::size, so nothing else needs to change.
constexpr Device_Record Rows[] = {
    {"AT90S2313", "1E9101", 2047, "AVR", "2 KB", "Non", Avr_Package, "There are 15 I/O pin.", "010201000000", 32,
     1, {Bit_Clear(7), Bit_Clear(6), Never_Set}, Fuse_Window::frmConfig_AT90S2313, 0, 0, {}},
    {"ATTINY2313", "1E910A", 2047, "AVR", "2 KB", "Non", Avr_Package, "There are 18 I/O pin.", "010214000000", 32,
     7, {Bit_Clear(0), Bit_Clear(1), Never_Set}, Fuse_Window::frmConfig_ATTINY2313, 0, 0, {}},
};
} // namespace

// The table is a pointer to Rows and its element count; Rows is static storage, so the table never
// dangles.
Device_Table Avr_Table() { return {Rows, std::size(Rows)}; }

const Device_Family& Kestrel_Family()
{
    // Each mode listed here gets its operation; a mode left out has no operation in this family.
    static constexpr Mode_Operation Operations[] = {
        {Mode::Load, Operation::Load_File},       {Mode::Save, Operation::Save_File},
        {Mode::Read, Operation::Read_Chip},       {Mode::Erase, Operation::Erase_Chip},
        {Mode::Blank, Operation::Blank_Check},    {Mode::Program, Operation::Program_Chip},
        {Mode::Verify, Operation::Verify_Chip},   {Mode::Lock, Operation::Write_Lock},
        {Mode::Config, Operation::Open_Fuse_Window}, {Mode::Detect_ID, Operation::Detect_ID},
    };
    // A function-local static, built once and thread-safely on the first call. Later calls return
    // the same family, so callers may keep the reference.
    static const Device_Family family{
        "Kestrel",
        Avr_Table(),
        {Operations, std::size(Operations)},
        Microcontroller_Layout(false),
        Settings_Form::Full,
        "config_kestrel.vkj",
        {1, 2, 3},
    };
    return family;
}

} // namespace kvd
