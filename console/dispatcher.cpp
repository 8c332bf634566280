/*
 * Maps toolbar keys and mode words to chip operations for one device family. Program_Control and
 * Auto_Program hold an Operation_Guard for the whole call, so a request made while one runs is
 * refused. Run checks the mode and enters program mode for every mode except LOAD and SAVE. It
 * dispatches in Branch and then sends Leave_Program_Mode. Results are the chip texts OK or ERR;
 * the status panel and alerts carry the detail.
 */
#include "dispatcher.h"

#include "board_link.h"
#include "command_set.h"
#include "console_texts.h"
#include "intel_hex.h"
#include "operator_panel.h"

#include <algorithm>

namespace kvd {

namespace T = Console_Texts;
namespace C = Chip_Texts;

namespace {
// How many write-and-read-back rounds LOCK tries on a family that reads its lock bits back.
constexpr int Lock_Tries = 10;

// The toolbar's keys and the mode words they send.
const std::pair<const char*, const char*> Modes[] = {
    {"tbrLoad", "LOAD"},     {"tbrSave", "SAVE"},       {"tbrRead", "READ"},     {"tbrBlank", "BLANK"},
    {"tbrErase", "ERASE"},   {"tbrProgram", "PROGRAM"}, {"tbrVerify", "VERIFY"}, {"tbrLock", "LOCK"},
    {"tbrConfig", "CONFIG"}, {"tbrDetect_ID", "DETECT_ID"},
};
} // namespace

bool Dispatcher::Offers(const std::string& Mode) const
{
    const bool known = std::any_of(std::begin(Modes), std::end(Modes), [&](const auto& m) { return Mode == m.second; });
    // CONFIG is offered only by families with Has_Config; any word not in the table is refused.
    return known && (Mode != "CONFIG" || Family.Has_Config);
}

Dispatcher::Dispatcher(const Device_Family& family, Program_State& state, Board_Link& link, Operator_Panel& panel)
    : Family(family), State(state), Link(link), Panel(panel)
{
}

std::string Dispatcher::Mode_Of_Key(const std::string& key) const
{
    for (const auto& [button, mode] : Modes)
        if (key == button)
            return Offers(mode) ? mode : std::string();
    return {};
}

void Dispatcher::Toolbar_Click(const std::string& key)
{
    const std::string mode = Mode_Of_Key(key);
    if (!mode.empty())
        Program_Control(mode);
}

std::string Dispatcher::Program_Control(const std::string& Mode)
{
    // The guard is held until the call returns, covering the whole exchange in Run.
    Operation_Guard guard(State, Panel);
    if (guard.Refused())
        return C::ERR;
    return Run(Mode);
}

std::string Dispatcher::Run(const std::string& Mode)
{
    if (!Offers(Mode))
        return C::ERR;
    // With no last address or no file name, the operation covers the whole part, up to
    // Max_Address.
    if (State.Last_Address == 0 || Panel.File_Name().empty())
        State.Last_Address = State.Max_Address;
    const bool program_mode = Mode != "LOAD" && Mode != "SAVE";
    if (program_mode) {
        if (!Link.Port_Open()) {
            // Without an open port nothing is sent and the alert numbered 0 is shown.
            Panel.Show_Alert(0);
            return C::ERR;
        }
        Enter_Program_Mode(Context());
    }
    const std::string result = Branch(Mode);
    // Leaving program mode follows every program-mode branch whatever its result, so a failed
    // operation does not leave the board in program mode.
    if (program_mode)
        Link.Send_Command(Cmd::Leave_Program_Mode);
    return result;
}

std::string Dispatcher::Branch(const std::string& Mode)
{
    const Chip_Context c = Context();
    auto outcome = [&](bool done, const std::string& success, const std::string& failure) {
        return Report_Outcome(c, done, success, failure);
    };

    if (Mode == "LOAD") {
        Load_File_Action(State, Panel);
        return C::OK;
    }
    if (Mode == "SAVE") {
        Save_Operation(State, Panel);
        return C::OK;
    }
    if (Mode == "READ") {
        // READ widens the range to the whole part before reading.
        State.Last_Address = State.Max_Address;
        Panel.Set_Status(2, C::Reading);
        if (!Read_Chip(c))
            return outcome(false, "", Chip_Texts::Read_Data_Error);
        Show_Lock_Bits(Read_Lock_Bits(c));
        return outcome(true, C::Reading_Complete, "");
    }
    if (Mode == "ERASE") {
        Panel.Set_Status(2, T::Erasing);
        return outcome(Erase_Chip(c), T::Erase_Complete, T::Erase_Fail);
    }
    if (Mode == "BLANK") {
        Panel.Set_Status(2, T::Blank_Checking);
        return outcome(Blank_Check_Chip(c), T::Blank, T::Not_Blank);
    }
    if (Mode == "PROGRAM") {
        Panel.Set_Status(2, C::Programming);
        return outcome(Program_Chip(c), C::Program_Complete, C::Program_Fail);
    }
    if (Mode == "VERIFY") {
        Panel.Set_Status(2, C::Verifying);
        return outcome(Verify_Chip(c), C::Verify_Complete, C::Verify_Fail);
    }
    if (Mode == "LOCK")
        return Lock();
    if (Mode == "CONFIG") {
        const Device_Record* row = c.Chosen();
        // Only the two known fuse windows open; a part with no row, or one with another window,
        // opens nothing and still returns OK.
        const Fuse_Window_Kind kind = !row ? Fuse_Window_Kind::None
                                      : row->Fuse_Window == Fuse_Window::frmConfig_AT90S2313 ? Fuse_Window_Kind::AT90S2313
                                      : row->Fuse_Window == Fuse_Window::frmConfig_ATTINY2313
                                          ? Fuse_Window_Kind::ATTINY2313
                                          : Fuse_Window_Kind::None;
        if (kind != Fuse_Window_Kind::None) {
            // The modal fuse window runs its own exchanges; the main window stays shut meanwhile.
            State.Busy = false;
            Panel.Show_Fuse_Window(kind);
            State.Busy = true;
        }
        return C::OK;
    }
    // DETECT_ID: Signal_Success only for the expected part.
    const Signature_Check check = Check_Signature(c);
    // The failure text adds the signature that was read and closes the bracket.
    return outcome(check.Match, T::Device_ID_Prefix + check.Expected, T::Device_ID_Wrong + check.Read + "]");
}

std::string Dispatcher::Lock()
{
    const Chip_Context c = Context();
    // With lock bit 1 unticked nothing is written, and the result is still OK.
    if (!Panel.Lock_Box(1)) {
        Panel.Set_Status(2, T::No_Lock_Bit);
        return C::OK;
    }
    bool done = false;
    // A family that cannot read the bits back relies on the single write's result.
    if (!Family.Lock_Read_Back) {
        done = Write_Lock_Bits(c);
    } else {
        for (int tries = Lock_Tries; tries > 0 && !done; --tries) {
            Panel.Set_Status(2, T::Lock_Process);
            Write_Lock_Bits(c);
            const Lock_Bits bits = Read_Lock_Bits(c);
            // Success needs all three read bits to equal the three boxes; after ten misses done
            // stays false and LOCK fails.
            done = bits[0] == Panel.Lock_Box(1) && bits[1] == Panel.Lock_Box(2) && bits[2] == Panel.Lock_Box(3);
            if (!done)
                Read_Device_ID(c); // the board wants a signature read between tries
        }
    }
    return Report_Outcome(c, done, T::Lock_Complete, T::Lock_Fail);
}

void Dispatcher::Show_Lock_Bits(const Lock_Bits& bits)
{
    // Lock_Show_Order holds box numbers from 1, while bits is indexed from 0, so box k shows
    // bits[k-1].
    for (int k : Family.Lock_Show_Order)
        Panel.Set_Lock_Box(k, bits[size_t(k - 1)]);
}

void Dispatcher::Read_Lock()
{
    Operation_Guard guard(State, Panel);
    if (guard.Refused())
        return;
    if (!Link.Port_Open()) {
        Panel.Show_Alert(0);
        return;
    }
    // READ LOCK enters and leaves program mode itself, since it does not go through Run.
    Enter_Program_Mode(Context());
    Show_Lock_Bits(Read_Lock_Bits(Context()));
    Panel.Set_Status(2, T::Read_Lock_Complete);
    Link.Send_Command(Cmd::Leave_Program_Mode);
}

std::string Dispatcher::Auto_Program()
{
    Operation_Guard guard(State, Panel);
    if (guard.Refused())
        return C::ERR;
    std::string r = C::OK;
    // Each step runs only while every earlier one returned OK and its box is ticked; the first ERR
    // skips all that follow.
    auto step = [&](Auto_Step box, const std::string& mode) {
        if (r == C::OK && Panel.Step_Ticked(box))
            r = Run(mode);
    };
    step(Auto_Step::Detect_ID, "DETECT_ID");
    step(Auto_Step::Erase_Chip, "ERASE");
    step(Auto_Step::Blank_Check, "BLANK");
    // When a file name is given and auto reload is on, the file is loaded again just before
    // programming.
    if (r == C::OK && Panel.Step_Ticked(Auto_Step::Program_Code)) {
        const std::string name = Panel.File_Name();
        // Programming stale code after a failed reload would write what the operator did not ask for.
        if (!name.empty() && Panel.Auto_Reload() && !Load_Hex_File(State, Panel, name))
            r = C::ERR;
        else
            r = Run("PROGRAM");
    }
    step(Auto_Step::Verify_Code, "VERIFY");
    step(Auto_Step::Lock_Bit, "LOCK");
    return r;
}

} // namespace kvd
