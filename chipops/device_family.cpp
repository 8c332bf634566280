/*
 * Maps the dispatcher's mode words and toolbar keys to Mode values through one shared table, says
 * which operations need the board, finds a family's operation for a mode, and builds the wide
 * microcontroller window layout. Parse_Mode and Mode_Of_Key give nothing for an unknown word or
 * key.
 */
#include "device_family.h"

#include <algorithm>
#include <iterator>

namespace kvd {

namespace {

// One row per mode, with its dispatcher word and its toolbar key; the key is not always tbr plus
// the word, as READ_LOCK and VIEW show.
struct Mode_Name {
    Mode Word;
    const char* Text;
    const char* Key;
};

const Mode_Name Mode_Names[] = {
    {Mode::Load, "LOAD", "tbrLoad"},          {Mode::Save, "SAVE", "tbrSave"},
    {Mode::Read, "READ", "tbrRead"},          {Mode::Erase, "ERASE", "tbrErase"},
    {Mode::Blank, "BLANK", "tbrBlank"},       {Mode::Program, "PROGRAM", "tbrProgram"},
    {Mode::Verify, "VERIFY", "tbrVerify"},    {Mode::Lock, "LOCK", "tbrLock"},
    {Mode::Read_Lock, "READ_LOCK", "cmdRead_Lock"},
    {Mode::Config, "CONFIG", "tbrConfig"},    {Mode::Detect_ID, "DETECT_ID", "tbrDetect_ID"},
    {Mode::View, "VIEW", "tbrViewCode"},
};

} // namespace

std::optional<Mode> Parse_Mode(std::string_view word)
{
    for (const Mode_Name& m : Mode_Names)
        if (word == m.Text)
            return m.Word;
    return std::nullopt;
}

std::string Mode_Word(Mode mode)
{
    // Each of the twelve Mode values has a row in Mode_Names, so this search always finds one and
    // the dereference below has a row.
    const auto* m = std::find_if(std::begin(Mode_Names), std::end(Mode_Names), [&](const Mode_Name& n) { return n.Word == mode; });
    return m->Text;
}

std::optional<Mode> Mode_Of_Key(std::string_view key)
{
    for (const Mode_Name& m : Mode_Names)
        if (key == m.Key)
            return m.Word;
    return std::nullopt;
}

// Only loading, saving and the viewer run without the board; every other operation falls to the
// default.
bool Needs_Board(Operation op)
{
    switch (op) {
    case Operation::Load_File:
    case Operation::Save_File:
    case Operation::Show_Viewer:
        return false;
    default:
        return true;
    }
}

// A linear search in row order, so with a repeated mode the first row wins.
std::optional<Operation> Operation_Table::Find(Mode mode) const
{
    for (const Mode_Operation& row : *this)
        if (row.Mode == mode)
            return row.Operation;
    return std::nullopt;
}

namespace {

// An empty key is a separator in the toolbar.
const char* const Microcontroller_Toolbar[] = {"tbrLoad",    "tbrSave",   "",        "tbrRead",   "tbrBlank",  "tbrErase",
                                                 "", "tbrProgram", "tbrVerify", "tbrLock", "tbrConfig", "tbrDetect_ID"};

// Seven boxes in toolbar order; only Write_Config is shown disabled.
const std::array<Step_Box, 7> Microcontroller_Steps = {{
    {Auto_Step::Detect_ID, "Detect ID", "chkDetect_ID", true},
    {Auto_Step::Erase_Chip, "Erase Chip", "chkErase_Chip", true},
    {Auto_Step::Blank_Check, "Blank Check", "chkBlank_Check", true},
    {Auto_Step::Program_Code, "Program Code", "chkProgram_Code", true},
    {Auto_Step::Verify_Code, "Verify Code", "chkVerify_Code", true},
    {Auto_Step::Write_Config, "Write Conig", "chkWrite_Config", false},
    {Auto_Step::Lock_Bit, "Lock Bit", "chkLock_Bit", true},
}};

} // namespace

Window_Layout Microcontroller_Layout(bool lock_bit3_enabled)
{
    // Everything is fixed except whether lock box 3 is enabled; the toolbar count is taken from
    // the array itself.
    return {482, 371, " [www.kvd738.example]", 385, Microcontroller_Toolbar, std::size(Microcontroller_Toolbar), 336,
            Microcontroller_Steps, true, 304, lock_bit3_enabled, {328, 352, 153, 18}};
}

} // namespace kvd
