/*
 * Reads, programs and verifies a serial EEPROM page by page, and dispatches the toolbar's keys.
 * Walk_Pages resets the board's address, then sends each page's Page_Table line followed by its
 * 8-byte blocks. Program_State's Cur_Address carries the buffer position and the progress bar
 * across pages. Eeprom_Toolbar_Click handles the file actions without the board. For the board
 * actions it checks the port, enters program mode, runs one walk, reports the outcome and leaves
 * program mode.
 */
#include "eeprom_operations.h"

#include "board_link.h"
#include "command_set.h"
#include "intel_hex.h"
#include "operator_panel.h"

namespace kvd {

namespace {

enum class Block_Step { Read, Write, Verify };

// Reset_Address once, then each page's Select_Page line and its blocks; Cur_Address
// runs on across the pages.
bool Walk_Pages(const Chip_Context& c, Block_Step step)
{
    Program_State& s = c.State;
    // Cur_Address is not reset for each page. On a part with 256-byte pages, page 2 therefore
    // starts at buffer address 256.
    s.Cur_Address = 0;
    c.Link.Send_Command(Cmd::Reset_Address);
    c.Panel.Set_Progress_Max(s.Max_Address);
    for (int page = 0; page < s.Page_Count; ++page) {
        // The page's Page_Table entry is sent as its own command line, with a carriage return
        // appended.
        c.Link.Send_Command(s.Page_Table[page] + "\r");
        // With Page_Size 256 the offsets run 0, 8, … 248, which makes 32 blocks per page.
        for (int32_t offset = 0; offset <= s.Page_Size - 1; offset += 8) {
            const bool done = step == Block_Step::Read    ? Read_Block_Into(c, s.Cur_Address)
                              : step == Block_Step::Write ? Write_Block_From(c, s.Cur_Address)
                                                          : Verify_Block_At(c, s.Cur_Address);
            // The first failing block ends the whole walk. Cur_Address is left at that block, and
            // no later page is selected.
            if (!done)
                return false;
            s.Cur_Address += 8;
            // Progress shows the last address of the block just done: 7 after the first block,
            // measured against Max_Address.
            c.Panel.Set_Progress_Value(s.Cur_Address - 1);
        }
    }
    return true;
}

} // namespace

bool Read_Chip_Paged(const Chip_Context& c)
{
    // The read sends its own Leave_Program_Mode only after a complete walk.
    if (!Walk_Pages(c, Block_Step::Read))
        return false;
    c.Link.Send_Command(Cmd::Leave_Program_Mode);
    return true;
}

bool Program_Chip_Paged(const Chip_Context& c) { return Walk_Pages(c, Block_Step::Write); }

bool Verify_Chip_Paged(const Chip_Context& c) { return Walk_Pages(c, Block_Step::Verify); }

void Eeprom_Toolbar_Click(const Chip_Context& c, const std::string& key)
{
    const bool board = key == "tbrRead" || key == "tbrProgram" || key == "tbrVerify";
    // A key outside the six returns before the guard is taken, so nothing is changed.
    if (!board && key != "tbrLoad" && key != "tbrSave" && key != "tbrViewCode")
        return;
    Operation_Guard guard(c.State, c.Panel);
    // A refused guard ends the click before any state or board traffic.
    if (guard.Refused())
        return;
    Program_State& s = c.State;
    // A zero Last_Address, or no loaded file name, falls back to the whole part, Max_Address.
    if (s.Last_Address == 0 || c.Panel.File_Name().empty())
        s.Last_Address = s.Max_Address;
    if (key == "tbrLoad")
        return Load_File_Action(s, c.Panel);
    if (key == "tbrSave")
        return Save_Operation(s, c.Panel);
    if (key == "tbrViewCode")
        return c.Panel.Show_Viewer();

    if (!c.Link.Port_Open()) {
        // Alert 0 tells the operator that no port is open. Every board action needs one.
        c.Panel.Show_Alert(0);
        return;
    }
    Enter_Program_Mode(c);
    auto outcome = [&](bool done, const std::string& success, const std::string& failure) {
        Report_Outcome(c, done, success, failure);
    };
    if (key == "tbrRead") {
        s.Last_Address = s.Max_Address;
        c.Panel.Set_Status(2, Chip_Texts::Reading);
        outcome(Read_Chip_Paged(c), Chip_Texts::Reading_Complete, Chip_Texts::Read_Data_Error);
    } else if (key == "tbrProgram") {
        const std::string name = c.Panel.File_Name();
        // Programming stale code after a failed reload would write what the operator did not ask for.
        if (!name.empty() && c.Panel.Auto_Reload() && !Load_Hex_File(s, c.Panel, name)) {
            // Program mode was already entered, so it is left before returning.
            c.Link.Send_Command(Cmd::Leave_Program_Mode);
            return;
        }
        c.Panel.Set_Status(2, Chip_Texts::Programming);
        outcome(Program_Chip_Paged(c), Chip_Texts::Program_Complete, Chip_Texts::Program_Fail);
    } else {
        c.Panel.Set_Status(2, Chip_Texts::Verifying);
        outcome(Verify_Chip_Paged(c), Chip_Texts::Verify_Complete, Chip_Texts::Verify_Fail);
    }
    // Reached after every board action, whether it passed or failed.
    c.Link.Send_Command(Cmd::Leave_Program_Mode);
}

} // namespace kvd
