#include "dispatcher.h"

#include "board_link.h"
#include "command_set.h"
#include "dispatcher_texts.h"
#include "image_file.h"
#include "operation_status.h"
#include "operator_dialogs.h"
#include "program_inputs.h"

namespace kvd {

namespace T = Dispatcher_Texts;
namespace C = Chip_Texts;

namespace {

constexpr int Lock_Tries = 10;

std::string With_Detail(const std::string& text, const std::string& detail)
{
    if (detail.empty())
        return text;
    return text.empty() ? detail : text + " " + detail;
}

// What an operation shows when it fails before it began: the board said nothing.
std::string Failure_Text(Operation op)
{
    switch (op) {
    case Operation::Read_Chip:
    case Operation::Read_Pages: return C::Read_Data_Error;
    case Operation::Erase_Chip: return T::Erase_Fail;
    case Operation::Blank_Check: return T::Not_Blank;
    case Operation::Program_Chip:
    case Operation::Program_Pages: return C::Program_Fail;
    case Operation::Verify_Chip:
    case Operation::Verify_Pages: return C::Verify_Fail;
    case Operation::Write_Lock:
    case Operation::Write_Lock_Read_Back: return T::Lock_Fail;
    case Operation::Read_Lock: return T::Read_Lock_Fail;
    case Operation::Detect_ID: return T::Device_ID_Wrong + "]";
    default: return {};
    }
}

bool Programs(Operation op) { return op == Operation::Program_Chip || op == Operation::Program_Pages; }

} // namespace

Dispatcher::Dispatcher(const Device_Family& family, Program_State& state, Board_Link& link, Operator_Dialogs& dialogs,
                       Operation_Status& status, Program_Inputs& inputs, Window_Requests* windows)
    : Family(family), State(state), Link(link), Dialogs(dialogs), Status(status), Inputs(inputs), Windows(windows)
{
}

void Dispatcher::Toolbar_Click(const std::string& key)
{
    const std::optional<Mode> mode = Mode_Of_Key(key);
    if (mode && Family.Operations.Find(*mode))
        Run_Mode(*mode);
}

std::string Dispatcher::Program_Control(const std::string& Mode)
{
    // The words of the programs' scripts; inside, a result is a Run_Result.
    const std::optional<kvd::Mode> mode = Parse_Mode(Mode);
    return mode && Run_Mode(*mode) == Run_Result::Done ? "OK" : "ERR";
}

Run_Result Dispatcher::Run_Mode(Mode mode)
{
    Operation_Guard guard(State, Status);
    if (guard.Refused())
        return Run_Result::Failed;
    return Run(mode);
}

Run_Result Dispatcher::Run(Mode mode)
{
    const std::optional<Operation> op = Family.Operations.Find(mode);
    if (!op)
        return Run_Result::Failed;
    // Program and verify cover the loaded file up to its last address. Without a file
    // (nothing loaded, or a buffer read from a chip) there is no such end, and a
    // Last_Address of 0 is what the program starts with: either way the whole part is
    // meant. (A file whose only byte is at 0 also ends at 0 and so counts as no file.)
    if (State.Last_Address == 0 || Inputs.File_Name().empty())
        State.Last_Address = State.Max_Address;
    if (!Needs_Board(*op))
        return Branch(*op);
    // A buffer nobody filled would put nothing but FF on the chip. (Without a port the
    // alert says what is missing first.)
    const bool reload_first = *op == Operation::Program_Pages && !Inputs.File_Name().empty() && Inputs.Auto_Reload();
    if (Programs(*op) && !reload_first && Link.Port_Open() && !State.Code_Buffer.Any_Cell()) {
        Status.Set_Status(2, With_Detail(C::Program_Fail, T::Nothing_To_Program));
        return Run_Result::Failed;
    }
    return In_Program_Mode(Failure_Text(*op), [&] { return Branch(*op); });
}

Run_Result Dispatcher::In_Program_Mode(const std::string& failure, const std::function<Run_Result()>& work)
{
    if (!Link.Port_Open()) {
        Dialogs.Show_Alert(0);
        return Run_Result::Failed;
    }
    if (!Enter_Program_Mode(Context())) {
        // One time-out is enough: a board that said nothing to the opening gets no
        // closing. A port that went meanwhile is the alert's to tell.
        const bool port_gone = !Link.Port_Open();
        Status.Set_Status(2, port_gone ? failure : With_Detail(failure, T::No_Answer));
        if (port_gone)
            Dialogs.Show_Alert(0);
        return Run_Result::Failed;
    }
    const Run_Result result = work();
    if (Link.Port_Open())
        Link.Send_Command(Cmd::Leave_Program_Mode);
    else
        Dialogs.Show_Alert(0); // the port went during the work: said once, not per line
    return result;
}

Run_Result Dispatcher::Branch(Operation op)
{
    const Chip_Context c = Context();
    auto outcome = [&](bool done, const std::string& success, const std::string& failure) {
        return Report_Outcome(c, done, success, failure);
    };

    switch (op) {
    case Operation::Load_File:
        Load_File_Action(State, Dialogs, Inputs, Status);
        return Run_Result::Done;
    case Operation::Save_File:
        Save_Operation(State, Dialogs, Status);
        return Run_Result::Done;
    case Operation::Show_Viewer:
        if (Windows)
            Windows->Show_Viewer();
        return Run_Result::Done;
    case Operation::Read_Chip:
        State.Last_Address = State.Max_Address;
        Status.Set_Status(2, C::Reading);
        if (!Read_Chip(c))
            return outcome(false, "", C::Read_Data_Error);
        if (!Show_Lock_Bits(Read_Lock_Bits(c)))
            return outcome(false, "", T::Read_Lock_Fail);
        return outcome(true, C::Reading_Complete, "");
    case Operation::Read_Pages:
        State.Last_Address = State.Max_Address;
        Status.Set_Status(2, C::Reading);
        return outcome(Read_Pages(c), C::Reading_Complete, C::Read_Data_Error);
    case Operation::Erase_Chip:
        Status.Set_Status(2, T::Erasing);
        return outcome(Erase_Chip(c), T::Erase_Complete, T::Erase_Fail);
    case Operation::Blank_Check:
        Status.Set_Status(2, T::Blank_Checking);
        return outcome(Blank_Check_Chip(c), T::Blank, T::Not_Blank);
    case Operation::Program_Chip:
        Status.Set_Status(2, C::Programming);
        return outcome(Program_Chip(c), C::Program_Complete, C::Program_Fail);
    case Operation::Program_Pages: {
        const std::string name = Inputs.File_Name();
        // Programming stale code after a failed reload would write what the operator did not ask for.
        if (!name.empty() && Inputs.Auto_Reload() && !Load_Image_File(State, Dialogs, Inputs, name))
            return Run_Result::Failed;
        Status.Set_Status(2, C::Programming);
        return outcome(Program_Pages(c), C::Program_Complete, C::Program_Fail);
    }
    case Operation::Verify_Chip:
    case Operation::Verify_Pages: {
        Status.Set_Status(2, C::Verifying);
        const bool same = op == Operation::Verify_Chip ? Verify_Chip(c) : Verify_Pages(c);
        return outcome(same, C::Verify_Complete, With_Detail(C::Verify_Fail, Verify_Detail(State.Last_Verify)));
    }
    case Operation::Write_Lock:
        return Lock(false);
    case Operation::Write_Lock_Read_Back:
        return Lock(true);
    case Operation::Read_Lock: {
        // READ LOCK shows what it read without the board's success signal.
        const bool read = Show_Lock_Bits(Read_Lock_Bits(c));
        Status.Set_Status(2, read ? T::Read_Lock_Complete : T::Read_Lock_Fail);
        return read ? Run_Result::Done : Run_Result::Failed;
    }
    case Operation::Open_Fuse_Window: {
        const Device_Record* row = c.Chosen();
        if (row && row->Fuse_Window != Fuse_Window::None && Windows) {
            // The modal fuse window runs its own exchanges; the main window stays shut meanwhile.
            State.Busy = false;
            Windows->Show_Fuse_Window(row->Fuse_Window);
            State.Busy = true;
        }
        return Run_Result::Done;
    }
    case Operation::Detect_ID: {
        // Signal_Success only for the expected part.
        const Signature_Check check = Check_Signature(c);
        return outcome(check.Match, T::Device_ID_Prefix + check.Expected, T::Device_ID_Wrong + check.Read + "]");
    }
    }
    return Run_Result::Failed;
}

Run_Result Dispatcher::Lock(bool read_back)
{
    const Chip_Context c = Context();
    if (!Inputs.Lock_Box(1)) {
        Status.Set_Status(2, T::No_Lock_Bit);
        return Run_Result::Done;
    }
    bool done = false;
    if (!read_back) {
        done = Write_Lock_Bits(c);
    } else {
        // Where the board cannot report the bits, the read-back gives the boxes back
        // and proves nothing: only the board's own "Ok" to the write counts.
        const Device_Record* row = c.Chosen();
        const bool proof_in_reply = row && !Lock_Bits_Readable(*row);
        for (int tries = Lock_Tries; tries > 0 && !done && Link.Port_Open(); --tries) {
            Status.Set_Status(2, T::Lock_Process);
            const bool taken = Write_Lock_Bits(c);
            const std::optional<Lock_Bits> bits = Read_Lock_Bits(c);
            done = (taken || !proof_in_reply) && bits && (*bits)[0] == Inputs.Lock_Box(1)
                   && (*bits)[1] == Inputs.Lock_Box(2) && (*bits)[2] == Inputs.Lock_Box(3);
            if (!done)
                Read_Device_ID(c); // the board wants a signature read between tries
        }
    }
    return Report_Outcome(c, done, T::Lock_Complete, T::Lock_Fail);
}

bool Dispatcher::Show_Lock_Bits(const std::optional<Lock_Bits>& bits)
{
    if (!bits)
        return false;
    for (int k : Family.Lock_Show_Order)
        Inputs.Set_Lock_Box(k, (*bits).at(size_t(k - 1)));
    return true;
}

Run_Result Dispatcher::Auto_Program()
{
    Operation_Guard guard(State, Status);
    if (guard.Refused())
        return Run_Result::Failed;
    Run_Result r = Run_Result::Done;
    auto step = [&](Auto_Step box, Mode mode) {
        if (r == Run_Result::Done && Inputs.Step_Ticked(box))
            r = Run(mode);
    };
    step(Auto_Step::Detect_ID, Mode::Detect_ID);
    step(Auto_Step::Erase_Chip, Mode::Erase);
    step(Auto_Step::Blank_Check, Mode::Blank);
    if (r == Run_Result::Done && Inputs.Step_Ticked(Auto_Step::Program_Code)) {
        const std::string name = Inputs.File_Name();
        // Programming stale code after a failed reload would write what the operator did not ask for.
        if (!name.empty() && Inputs.Auto_Reload() && !Load_Image_File(State, Dialogs, Inputs, name))
            r = Run_Result::Failed;
        else
            r = Run(Mode::Program);
    }
    step(Auto_Step::Verify_Code, Mode::Verify);
    step(Auto_Step::Lock_Bit, Mode::Lock);
    return r;
}

} // namespace kvd
