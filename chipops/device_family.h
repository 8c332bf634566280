// One program as data: its parts, what each mode word does for it, how its window is
// laid out and which settings form it keeps. The dispatcher and the window read only this.
#pragma once
#include "device_record.h"
#include "program_inputs.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace kvd {

// The dispatcher's mode words; VIEW is Harrier's viewer button.
// READ_LOCK is the READ LOCK button beside the lock boxes.
enum class Mode { Load, Save, Read, Erase, Blank, Program, Verify, Lock, Read_Lock, Config, Detect_ID, View };

// "READ" to Mode::Read; nothing for a word that is not one, so a misspelt mode is refused.
std::optional<Mode> Parse_Mode(std::string_view word);
std::string Mode_Word(Mode mode);
// The toolbar: a button's key to its mode word ("tbrRead" to READ).
std::optional<Mode> Mode_Of_Key(std::string_view key);

// What a family does for a mode word.
enum class Operation {
    Load_File,
    Save_File,
    Show_Viewer,
    Read_Chip,      // the blocks up to the part's end, then the lock bits into the boxes
    Read_Pages,     // page by page, the whole part
    Erase_Chip,
    Blank_Check,
    Program_Chip,   // up to the file's end and the part's tail
    Program_Pages,  // the whole part, page by page, after the auto reload
    Verify_Chip,
    Verify_Pages,
    Write_Lock,
    Write_Lock_Read_Back, // write, read back and compare, up to ten times
    Read_Lock,            // the lock bits into the boxes
    Open_Fuse_Window,
    Detect_ID,
};

// Whether the operation works on the board, inside program mode.
bool Needs_Board(Operation op);

struct Mode_Operation {
    kvd::Mode Mode;
    kvd::Operation Operation;
};

struct Operation_Table {
    const Mode_Operation* Rows;
    size_t Count;
    const Mode_Operation* begin() const { return Rows; }
    const Mode_Operation* end() const { return Rows + Count; }
    // What mode does in this family; nothing when the family does not offer it.
    std::optional<Operation> Find(Mode mode) const;
};

// One check box of the auto-function group.
struct Step_Box {
    Auto_Step Step;
    const char* Caption;
    const char* Name;
    bool Enabled;
};

struct Box_Geometry {
    int X, Y, Width, Height;
};

// Where the main window's controls go and which of them do anything.
struct Window_Layout {
    int Client_Width, Client_Height;
    const char* Title_Suffix;
    int File_Box_Width;
    // Toolbar keys left to right, "" for a separator.
    const char* const* Toolbar;
    size_t Toolbar_Count;
    // The auto-function group and its button; placed past the client area's edge they
    // are out of sight.
    int Auto_Group_X;
    std::array<Step_Box, 7> Steps;
    bool Auto_Program_Runs;
    int Lock_Group_Y;
    bool Lock_Bit3_Enabled;
    Box_Geometry Progress;
};

enum class Settings_Form { Full, Short }; // fifteen lines; Harrier's five

struct Device_Family {
    const char* Program_Name;
    Device_Table Table;
    Operation_Table Operations;
    Window_Layout Layout;
    Settings_Form Settings;
    const char* Settings_File;
    // The order in which read-back lock bits go into the boxes; the box rules make
    // the end values differ.
    std::array<int, 3> Lock_Show_Order;
};

// The wide window Kestrel and Osprey share: the full toolbar and the auto-program steps;
// they differ in Lock Bit3. (The READ LOCK button is there for a family whose table has READ_LOCK.)
Window_Layout Microcontroller_Layout(bool lock_bit3_enabled);

} // namespace kvd
