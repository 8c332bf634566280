#include "board_run.h"

#include "checksums.h"
#include "cli_texts.h"
#include "command_set.h"
#include "dispatcher.h"
#include "fuse_logic.h"
#include "job_file.h"
#include "job_files.h"
#include "link_texts.h"
#include "operation_status.h"
#include "operator_dialogs.h"
#include "port_names.h"
#include "result_text.h"
#include "serial_link.h"

#include <algorithm>
#include <array>
#include <vector>

namespace kvd {

namespace T = Cli_Texts;

namespace {

// The operator on a terminal. The windows' boxes and panel texts are not shown: the
// link's reason for a port and the result line's reason say in kvd738's words what they
// would, and the block walks' progress goes to the output in bytes.
class Terminal_Operator : public Operator_Dialogs, public Operation_Status {
public:
    explicit Terminal_Operator(Run_Output& out) : Out(out) {}

    // The panels' texts are the windows': the result line says in its own words what failed.
    void Set_Status(int, const std::string&) override {}
    void Set_Progress_Max(int32_t maximum) override
    {
        Total = Blocks_Up_To(maximum) * 8;
        Out.Progress(Operation, 0, Total);
    }
    void Set_Progress_Value(int32_t value) override
    {
        // Straight walks give a block's first address, paged ones its last.
        Out.Progress(Operation, std::min(value / 8 * 8 + 8, Total), Total);
    }

    Run_Output& Out;
    Job_Operation Operation = Job_Operation::Id;
    int32_t Total = 0;
};

// What the command line sets up instead of a window's controls. The lock boxes have no
// rules between them: they hold the bits asked for, or read, one by one. The file name
// is the file last loaded, as the window's box is after LOAD, so that PROGRAM and
// VERIFY cover what the window would.
class Plain_Inputs : public Program_Inputs {
public:
    explicit Plain_Inputs(std::string part) : Part(std::move(part)) {}
    std::string Device_Text() const override { return Part; }
    bool Lock_Box(int k) const override { return Boxes.at(size_t(k)); }
    void Set_Lock_Box(int k, bool ticked) override { Boxes.at(size_t(k)) = ticked; }
    std::string File_Name() const override { return File; }
    void Set_File_Name(const std::string& name) override { File = name; }

private:
    std::string Part;
    std::string File;
    std::array<bool, 4> Boxes{}; // 1 to 3 at their numbers
};

// CONFIG as the window runs it: the fuse window's read on opening stands for the window,
// which is then closed.
class Fuse_Reader : public Window_Requests {
public:
    void Show_Fuse_Window(Fuse_Window kind) override { Status = Read_Fuses(Dispatch->Context(), kind); }

    // The dispatcher that opened the window: the fuse read works in its context.
    Dispatcher* Dispatch = nullptr;
    std::string Status;
};

// How a step ended: its tail on the result line (", 2048 bytes" or " at 0x0123: ...")
// and any lines that follow it.
struct Step_Outcome {
    bool Done;
    std::string Tail;
    std::vector<std::string> More = {};
};

// What a step runs with: the job, the board's own file for it and everything the
// board's run set up.
struct Step_Context {
    const kvd::Job& Job;
    const Job_Step& Step;
    const std::string& File;
    Program_State& State;
    Terminal_Operator& Operator;
    Plain_Inputs& Inputs;
    Dispatcher& Dispatch;
    Fuse_Reader& Fuses;
    const std::optional<Chip_Image>& Own;
};

bool Is_Own_Image(const Step_Context& b) { return b.Own && b.File == b.Own->File; }

// Loads the step's file, its notes to the output; the run's image only when it still
// has its CRC-32, and with the chip's serial number in. The load's figures are the
// file's own, before any number goes in; its refusal names the file.
Job_File_Load Load_Chip_Image(const Step_Context& b)
{
    Job_File_Load load = Load_Job_File(b.State, b.Inputs, b.File, *b.Job.Part, b.Step.Format);
    if (!load.Refusal.empty()) {
        load.Refusal = b.File + ": " + load.Refusal;
        return load;
    }
    for (const std::string& note : load.Notes)
        b.Operator.Out.Note(b.File, note);
    if (!Is_Own_Image(b))
        return load;
    if (load.Sums.Crc_32 != b.Own->Crc)
        load.Refusal = Check_Image_Crc(b.File, b.Own->Crc, load.Sums.Crc_32);
    else if (const std::optional<Serial_Field>& field = b.Own->Field) {
        b.State.Code_Buffer = Stamped_Image(b.State.Code_Buffer, *field, b.Own->Serial);
        // Programming and verifying reach the field, wherever it lies past the file's end.
        b.State.Last_Address = std::max(b.State.Last_Address, field->Address + field->Bytes - 1);
    }
    return load;
}

Step_Outcome Run_Step(const Step_Context& b)
{
    Dispatcher& d = b.Dispatch;
    auto failed = [&] {
        const std::string why = Failure_Reason(b.Step.Operation, b.State);
        return Step_Outcome{false, why.empty() ? "" : ", " + why};
    };
    switch (b.Step.Operation) {
    case Job_Operation::Id:
        if (d.Run_Mode(Mode::Detect_ID) != Run_Result::Done)
            return failed();
        return {true, ", " + b.State.Device_ID};
    case Job_Operation::Erase:
        return d.Run_Mode(Mode::Erase) == Run_Result::Done ? Step_Outcome{true, ""} : failed();
    case Job_Operation::Blank:
        return d.Run_Mode(Mode::Blank) == Run_Result::Done ? Step_Outcome{true, ", " + Bytes(b.Operator.Total)} : failed();
    case Job_Operation::Write: {
        const Job_File_Load load = Load_Chip_Image(b);
        if (!load.Refusal.empty())
            return {false, ", " + load.Refusal};
        if (d.Run_Mode(Mode::Program) != Run_Result::Done)
            return failed();
        const bool serial = Is_Own_Image(b) && b.Own->Field;
        // What the walk programs may reach past the file's end (a paged part whole, a
        // part's tail bytes, a serial field): then the line says both.
        const std::string image_bytes = b.Operator.Total == load.Image_Bytes
                                            ? ""
                                            : " (" + T::Image + " " + std::to_string(load.Image_Bytes) + ")";
        return {true, ", " + Bytes(b.Operator.Total) + image_bytes + " " + T::From + " " + b.File + ", " + T::Image
                          + " " + Checksums_Text(load.Sums)
                          + (serial ? ", " + T::Serial + " " + std::to_string(b.Own->Serial) : "")};
    }
    case Job_Operation::Verify: {
        if (const std::string why = Load_Chip_Image(b).Refusal; !why.empty())
            return {false, ", " + why};
        if (d.Run_Mode(Mode::Verify) == Run_Result::Done)
            return {true, ", " + Bytes(b.State.Last_Verify.Compared)};
        const std::string detail = Verify_Detail(b.State.Last_Verify);
        return detail.empty() ? failed() : Step_Outcome{false, " " + detail};
    }
    case Job_Operation::Read: {
        if (d.Run_Mode(Mode::Read) != Run_Result::Done)
            return failed();
        if (const std::string why = Save_Job_File(b.State.Code_Buffer, b.File, b.Step.Format, b.State.Max_Address);
            !why.empty())
            return {false, ", " + b.File + ": " + why};
        return {true, ", " + Bytes(b.State.Max_Address + 1) + " " + T::To + " " + b.File + ", "
                          + Checksums_Text(Image_Checksums(b.State.Code_Buffer, b.State.Max_Address))};
    }
    case Job_Operation::Lock:
        for (int k = 1; k <= 3; ++k)
            b.Inputs.Set_Lock_Box(k, k <= b.Step.Lock_Level);
        if (d.Run_Mode(Mode::Lock) != Run_Result::Done)
            return failed();
        return {true, ", " + T::Lock_Bits_Up_To + " " + std::to_string(b.Step.Lock_Level)};
    case Job_Operation::Read_Lock:
        if (d.Run_Mode(Mode::Read_Lock) != Run_Result::Done)
            return failed();
        return {true, Lock_Bits_Text(b.Inputs)};
    case Job_Operation::Sum: // the job check keeps it from a board's run
        break;
    case Job_Operation::Fuses: {
        b.Fuses.Status.clear();
        if (d.Run_Mode(Mode::Config) != Run_Result::Done)
            return failed();
        if (b.Fuses.Status != Fuse_Texts::Read_Complete)
            return {false, ", " + b.Fuses.Status};
        Step_Outcome outcome{true, ""};
        outcome.Tail = Fuse_Lines(b.State, *b.Job.Part, outcome.More);
        return outcome;
    }
    }
    return {false, ""};
}

} // namespace

Board_Result Run_Board(const Job& job, const Port_Choice& port, const std::atomic<bool>& stop,
                       Watched_Link::Clock::time_point start, Run_Output& out, Chip_Record* record)
{
    const auto begun = Watched_Link::Clock::now();
    Board_Result result;
    auto finish = [&](Exit_Code code, const std::string& step, const std::string& reason) {
        result.Code = code;
        result.Step = step;
        result.Reason = reason;
        result.Seconds = std::chrono::duration<double>(Watched_Link::Clock::now() - begun).count();
        return result;
    };

    Terminal_Operator op(out);
    Plain_Inputs inputs(job.Part->Part_Name);
    Program_State state;
    Apply_Device(state, job.Family->Table, job.Part->Part_Name);

    // The board named once, with the device behind a COM name: "COM1 (/dev/ttyUSB0)".
    const Com_Route route = port.Com ? Port_Route(port.Com) : Com_Route{QString::fromStdString(port.Name)};
    const std::string path = route.Path.toStdString();
    const std::string device = !port.Com ? path : path.empty() ? port.Name : port.Name + " (" + path + ")";
    auto unreachable = [&](const std::string& why) {
        out.Port_Error(device, why);
        return finish(Exit_Unreachable, "", why);
    };
    if (path.empty())
        return unreachable(route.Adapter.isEmpty()
                               ? T::Cannot_Open + ": " + T::No_Device
                               : QString::fromStdString(Link_Texts::Adapter_Missing).arg(route.Adapter).toStdString());
    Serial_Link serial(op, op);
    if (!serial.Open_Device(Cmd::Line_Settings, path)) {
        const QString group = Group_To_Join(QString::fromStdString(path));
        return unreachable(T::Cannot_Open + ": " + serial.Open_Error()
                           + (group.isEmpty() ? "" : " " + QString::fromStdString(T::Join_Group).arg(group).toStdString()));
    }
    std::function<void(const std::string&)> trace;
    if (job.Verbose)
        trace = [&out](const std::string& line) { out.Trace(line); };
    Watched_Link link(serial, stop, start, trace);

    // The window's connection check, before anything else goes out.
    const Board_Identity identity = Identify_Board(link);
    if (stop)
        return finish(Exit_Interrupted, "", T::Interrupted);
    if (!identity.Found)
        return unreachable(T::No_Board + ": "
                           + (identity.Reply.empty() ? T::No_Reply_At_All : T::It_Answered + " \"" + identity.Reply + "\""));

    std::optional<Chip_Image> own;
    std::string log_error, log_note, kept;
    if (record && !record->Begin(own, log_error, log_note)) {
        out.Log_Error(log_error);
        result.Log_Failed = true;
        return finish(Exit_Unreachable, "", log_error);
    }
    if (!log_note.empty())
        out.Log_Note(log_note);
    result.Chip = true;
    // Every begun chip's end is recorded; one that cannot be ends the run.
    auto chip_end = [&](Exit_Code code, const std::string& step, const std::string& reason) {
        finish(code, step, reason);
        if (record && !record->End(result, log_error, kept)) {
            out.Log_Error(log_error);
            if (!kept.empty())
                out.Log_Error(kept);
            result.Log_Failed = true;
            result.Code = Exit_Unreachable;
            result.Reason = log_error;
        }
        return result;
    };
    auto line = [&](const std::string& name, const std::string& text, bool failed) {
        out.Result(name + ": " + text, failed);
        result.Operations.push_back({name, text});
    };

    Fuse_Reader fuses;
    Dispatcher dispatch(*job.Family, state, link, op, op, inputs, &fuses);
    fuses.Dispatch = &dispatch;
    for (size_t index = 0; index < job.Steps.size(); ++index) {
        const Job_Step& step = job.Steps[index];
        const std::string name = Operation_Text(step.Operation);
        if (stop)
            return chip_end(Exit_Interrupted, name, T::Interrupted);
        op.Operation = step.Operation;
        state.Last_Failure = {};
        const int silences = link.Silences();
        const std::string file = Board_File(job, index, port);
        const Step_Outcome outcome = Run_Step({job, step, file, state, op, inputs, dispatch, fuses, own});
        if (stop) {
            line(name, T::Interrupted, true);
            return chip_end(Exit_Interrupted, name, T::Interrupted);
        }
        if (outcome.Done) {
            line(name, T::Ok + outcome.Tail, false);
            for (const std::string& line : outcome.More)
                out.Result(line, false);
            continue;
        }
        // A board that went quiet or a port that went away is unreachable, not a bad chip.
        const bool port_lost = !serial.Port_Open();
        const bool silent = link.Silences() > silences;
        const std::string why = port_lost ? T::Port_Lost : silent ? T::No_Reply : "";
        // Silence or a lost port is the whole story: what the chip routines made of it is not.
        line(name, T::Failed + (why.empty() ? outcome.Tail : " (" + why + ")"), true);
        return chip_end(why.empty() ? Exit_Chip_Failed : Exit_Unreachable, name, why.empty() ? T::Failed : why);
    }
    return chip_end(Exit_Done, "", T::Ok);
}

} // namespace kvd
