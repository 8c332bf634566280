#include "board_run.h"

#include "checksums.h"
#include "command_set.h"
#include "dispatcher.h"
#include "fuse_logic.h"
#include "image_loads.h"
#include "job_file.h"
#include "link_texts.h"
#include "operation_status.h"
#include "operator_dialogs.h"
#include "port_names.h"
#include "production_text_fill.h"
#include "result_text.h"
#include "run_texts.h"
#include "serial_link.h"

#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <vector>

namespace kvd {

namespace T = Run_Texts;

namespace {

// The operator of a board in a run. The windows' boxes and panel texts are not shown:
// the link's reason for a port and the result line's reason say in kvd738's words what
// they would, and the block walks' progress is told in bytes.
class Run_Operator : public Operator_Dialogs, public Operation_Status {
public:
    explicit Run_Operator(Board_Events& out) : Out(out) {}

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

    Board_Events& Out;
    Job_Operation Operation = Job_Operation::Id;
    int32_t Total = 0;
};

// What a run sets up instead of a window's controls. The lock boxes have no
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

// How a step ended: its tail on the result line (", 2048 bytes" or " at 0x0123: ..."),
// any lines that follow it, and for a machine its code, its reason and its figures.
struct Step_Outcome {
    bool Done;
    std::string Tail;
    std::vector<std::string> More = {};
    Result_Code Code = Result_Code::Ok;
    std::string Reason = {};
    Operation_Figures Figures = {};
};

Step_Outcome Refused(Result_Code code, const std::string& reason, const char* between = ", ")
{
    return {false, between + reason, {}, code, reason};
}

// What a step runs with: the job, the board's own file for it and everything the
// board's run set up.
struct Step_Context {
    const kvd::Job& Job;
    const Job_Step& Step;
    const std::string& File;
    Program_State& State;
    Run_Operator& Operator;
    Plain_Inputs& Inputs;
    Dispatcher& Dispatch;
    Fuse_Reader& Fuses;
    const std::optional<Chip_Image>& Own;
};

bool Is_Own_Image(const Step_Context& b) { return b.Own && b.File == b.Own->File; }

// Loads the step's file, its notes told; the run's image only when it still has its
// CRC-32 (else Image_Changed), and with the chip's serial number in. The load's figures
// are the file's own, before any number goes in; its refusal names the file.
Run_File_Load Load_Chip_Image(const Step_Context& b, Result_Code& code)
{
    Run_File_Load load = Load_Run_File(b.State, b.Inputs, b.File, *b.Job.Part, b.Step.Format);
    code = Result_Code::File_Refused;
    if (!load.Refusal.empty()) {
        load.Refusal = b.File + ": " + load.Refusal;
        return load;
    }
    for (const std::string& note : load.Notes) {
        Run_Event event(Run_Event::Kind::Note);
        event.File = b.File;
        event.Text = note;
        event.Code = Result_Code::File_Note;
        b.Operator.Out.Tell(std::move(event));
    }
    if (!Is_Own_Image(b))
        return load;
    if (load.Sums.Crc_32 != b.Own->Crc) {
        load.Refusal = Check_Image_Crc(b.File, b.Own->Crc, load.Sums.Crc_32);
        code = Result_Code::Image_Changed;
        return load;
    }
    for (const Field_Stamp& stamp : b.Own->Stamps) {
        b.State.Code_Buffer = Stamped_Image(b.State.Code_Buffer, stamp.Address, stamp.Bytes);
        // Programming and verifying reach the field, wherever it lies past the file's end.
        b.State.Last_Address = std::max(b.State.Last_Address, stamp.Address + int32_t(stamp.Bytes.size()) - 1);
    }
    return load;
}

// ", serial 100042, mac 00:11:22:33:44:55 (line 17 of macs.csv), date 2431": what went
// into the chip's own copy, the serial number first, as it always stood at the line's end.
std::string Fields_Written(const Chip_Image& own)
{
    std::string text = own.Serial ? ", " + T::Serial + " " + std::to_string(*own.Serial) : "";
    for (const Field_Value& field : own.Fields)
        if (field.Name != T::Serial)
            text += ", " + field.Name + " " + Field_Value_Text(field);
    return text;
}

// A verify that differs inside a secret field names the address, never the byte.
void Hide_Secret_Bytes(const Chip_Image& own, Verify_Report& report)
{
    for (const Field_Stamp& stamp : own.Stamps)
        if (stamp.Secret && report.First_Difference >= stamp.Address
            && report.First_Difference < stamp.Address + int32_t(stamp.Bytes.size())) {
            report.File_Byte = T::Secret_Byte;
            report.Chip_Byte = T::Secret_Byte;
        }
}

Step_Outcome Run_Step(const Step_Context& b)
{
    Dispatcher& d = b.Dispatch;
    auto failed = [&] {
        const Failure why = Failure_Reason(b.Step.Operation, b.State);
        return Step_Outcome{false, why.Text.empty() ? "" : ", " + why.Text, {}, why.Code, why.Text};
    };
    Result_Code code = Result_Code::Ok;
    switch (b.Step.Operation) {
    case Job_Operation::Id:
        if (d.Run_Mode(Mode::Detect_ID) != Run_Result::Done)
            return failed();
        return {true, ", " + b.State.Device_ID};
    case Job_Operation::Erase:
        return d.Run_Mode(Mode::Erase) == Run_Result::Done ? Step_Outcome{true, ""} : failed();
    case Job_Operation::Blank: {
        if (d.Run_Mode(Mode::Blank) != Run_Result::Done)
            return failed();
        Step_Outcome outcome{true, ", " + Bytes(b.Operator.Total)};
        outcome.Figures.Bytes = b.Operator.Total;
        return outcome;
    }
    case Job_Operation::Write: {
        const Run_File_Load load = Load_Chip_Image(b, code);
        if (!load.Refusal.empty())
            return Refused(code, load.Refusal);
        if (d.Run_Mode(Mode::Program) != Run_Result::Done)
            return failed();
        // What the walk programs may reach past the file's end (a paged part whole, a
        // part's tail bytes, a serial field): then the line says both.
        const std::string image_bytes = b.Operator.Total == load.Image_Bytes
                                            ? ""
                                            : " (" + T::Image + " " + std::to_string(load.Image_Bytes) + ")";
        Step_Outcome outcome{true, ", " + Bytes(b.Operator.Total) + image_bytes + " " + T::From + " " + b.File + ", "
                                       + T::Image + " " + Checksums_Text(load.Sums)
                                       + (Is_Own_Image(b) ? Fields_Written(*b.Own) : "")};
        outcome.Figures = {b.Operator.Total, load.Image_Bytes, b.File, load.Sums};
        return outcome;
    }
    case Job_Operation::Verify: {
        if (const std::string why = Load_Chip_Image(b, code).Refusal; !why.empty())
            return Refused(code, why);
        if (d.Run_Mode(Mode::Verify) == Run_Result::Done) {
            Step_Outcome outcome{true, ", " + Bytes(b.State.Last_Verify.Compared)};
            outcome.Figures.Bytes = b.State.Last_Verify.Compared;
            return outcome;
        }
        if (Is_Own_Image(b))
            Hide_Secret_Bytes(*b.Own, b.State.Last_Verify);
        const std::string detail = Verify_Detail(b.State.Last_Verify);
        return detail.empty() ? failed() : Refused(Result_Code::Verify_Mismatch, detail, " ");
    }
    case Job_Operation::Read: {
        if (d.Run_Mode(Mode::Read) != Run_Result::Done)
            return failed();
        if (const std::string why = Save_Run_File(b.State.Code_Buffer, b.File, b.Step.Format, b.State.Max_Address);
            !why.empty())
            return Refused(Result_Code::File_Unwritable, b.File + ": " + why);
        const Checksums sums = Image_Checksums(b.State.Code_Buffer, b.State.Max_Address);
        Step_Outcome outcome{true, ", " + Bytes(b.State.Max_Address + 1) + " " + T::To + " " + b.File + ", "
                                       + Checksums_Text(sums)};
        outcome.Figures = {b.State.Max_Address + 1, std::nullopt, b.File, sums};
        return outcome;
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
            return Refused(Result_Code::Fuses_Unread, b.Fuses.Status);
        Step_Outcome outcome{true, ""};
        outcome.Tail = Fuse_Lines(b.State, *b.Job.Part, outcome.More);
        return outcome;
    }
    }
    return {false, "", {}, Result_Code::Failed};
}

// What a chip's operations run on: the window's controls and state as a run sets them up,
// and the dispatcher over the board's link.
struct Chip_Bench {
    Chip_Bench(const kvd::Job& job, Watched_Link& link, Run_Operator& op)
        : Operator(op), Inputs(job.Part->Part_Name), Dispatch(*job.Family, Prepared(State, job), link, op, op, Inputs, &Fuses)
    {
        Fuses.Dispatch = &Dispatch;
    }
    static Program_State& Prepared(Program_State& state, const kvd::Job& job)
    {
        Apply_Device(state, job.Family->Table, job.Part->Part_Name);
        return state;
    }

    Run_Operator& Operator;
    Plain_Inputs Inputs;
    Program_State State;
    Fuse_Reader Fuses;
    Dispatcher Dispatch;
};

// Whether the job's part tells its signature: its family reads one and the part has one.
bool Tells_Signature(const kvd::Job& job)
{
    return job.Family->Operations.Find(Mode::Detect_ID) && job.Part->Device_ID && *job.Part->Device_ID;
}

// How a board's start ended, short of its time.
struct Ending {
    Run_Outcome Outcome;
    Result_Code Code;
    std::string Step, Reason;
};

// A chip on a board that answers: its record begun, its operations in order, its record
// ended, each told as it happens.
class Chip_Run {
public:
    Chip_Run(const kvd::Job& job, const Port_Choice& port, Board_Events& out, Chip_Record* record, Board_Result& result)
        : Job(job), Port(port), Out(out), Record(record), Result(result)
    {
    }

    // False when the log cannot record the chip (Log_Error says why): nothing is sent to it.
    // A log whose wait was cut by a stop is no trouble of the log's.
    bool Begin(const std::atomic<bool>& stop)
    {
        std::string note;
        if (Record && !Record->Begin(Own, Log_Error, note)) {
            if (!stop)
                Log_Trouble("");
            return false;
        }
        Result.Chip = true;
        if (Own) {
            Result.Serial = Own->Serial;
            Result.Fields = Own->Fields;
            Hide_Data = std::any_of(Own->Stamps.begin(), Own->Stamps.end(), [](const Field_Stamp& s) { return s.Secret; });
        }
        Run_Event begun(Run_Event::Kind::Chip_Begun);
        begun.Serial = Result.Serial;
        begun.Result.Fields = Result.Fields;
        Out.Tell(std::move(begun));
        if (!note.empty()) {
            Run_Event event(Run_Event::Kind::Note);
            event.Text = note;
            event.Code = Result_Code::Log_Note;
            Out.Tell(std::move(event));
        }
        return true;
    }

    // Whether the chip's signature is read before anything is done to it: the job asks for
    // it and the part tells one. A job that begins with id has that id for it.
    bool Checks_Socket() const { return Job.Signature_First && Tells_Signature(Job) && !Job.Steps.empty(); }

    // The socket's check, before the chip is begun: the signature read in a program mode
    // of its own, which the board has left before the log is asked for the chip, so that
    // a slow log never holds a board in program mode. An empty socket or another chip is
    // said in plain words, as the id's line, and is no chip: nothing is begun, numbered or
    // counted. Nothing when the chip is the job's part.
    std::optional<Ending> Check_Socket(Chip_Bench& b, const std::atomic<bool>& stop, Serial_Link& serial,
                                       Watched_Link& link)
    {
        const std::string name = Operation_Text(Job_Operation::Id);
        Run_Event begun(Run_Event::Kind::Operation_Begun);
        begun.Operation = Job_Operation::Id;
        Out.Tell(std::move(begun));
        b.Operator.Operation = Job_Operation::Id;
        const int silences = link.Silences();
        b.State.Last_Failure = {};
        const bool match = b.Dispatch.Run_Mode(Mode::Detect_ID) == Run_Result::Done;
        if (stop) {
            Line(Job_Operation::Id, T::Interrupted, {false, "", {}, Result_Code::Interrupted, T::Interrupted});
            return Ending{Run_Outcome::Interrupted, Result_Code::Interrupted, name, T::Interrupted};
        }
        if (!serial.Port_Open() || link.Silences() > silences) {
            const Step_Outcome lost{false, "", {}, serial.Port_Open() ? Result_Code::No_Reply : Result_Code::Port_Lost,
                                    serial.Port_Open() ? T::No_Reply : T::Port_Lost};
            Line(Job_Operation::Id, T::Failed + " (" + lost.Reason + ")", lost);
            return Ending{Run_Outcome::Unreachable, lost.Code, name, lost.Reason};
        }
        const std::string& read = b.State.Last_Failure.Signature;
        if (!match) {
            const std::string why = read.find_first_not_of('F') == std::string::npos
                                        ? T::No_Chip
                                        : Filled(T::Wrong_Chip, read, Job.Part->Part_Name, b.State.Device_ID);
            Line(Job_Operation::Id, T::Failed + ", " + why, Refused(Result_Code::Wrong_Signature, why));
            return Ending{Run_Outcome::Chip_Failed, Result_Code::Wrong_Signature, name, why};
        }
        Line(Job_Operation::Id, T::Ok + ", " + read, {true, ""});
        Result.Signature = read;
        return std::nullopt;
    }

    // The job's operations through the dispatcher from step first on, up to the first that
    // fails or a stop.
    Ending Operations(Chip_Bench& b, size_t first, const std::atomic<bool>& stop, Serial_Link& serial, Watched_Link& link)
    {
        Plain_Inputs& inputs = b.Inputs;
        Program_State& state = b.State;
        Fuse_Reader& fuses = b.Fuses;
        Dispatcher& dispatch = b.Dispatch;
        Run_Operator& op = b.Operator;
        for (size_t index = first; index < Job.Steps.size(); ++index) {
            const Job_Step& step = Job.Steps[index];
            const std::string name = Operation_Text(step.Operation);
            if (stop)
                return {Run_Outcome::Interrupted, Result_Code::Interrupted, name, T::Interrupted};
            Run_Event begun(Run_Event::Kind::Operation_Begun);
            begun.Operation = step.Operation;
            Out.Tell(std::move(begun));
            op.Operation = step.Operation;
            const std::string file = Board_File(Job, index, Port);
            const Step_Context context{Job, step, file, state, op, inputs, dispatch, fuses, Own};
            state.Last_Failure = {};
            const int silences = link.Silences();
            Step_Outcome outcome = Run_Step(context);
            if (step.Operation == Job_Operation::Id && !state.Last_Failure.Signature.empty())
                Result.Signature = state.Last_Failure.Signature;
            if (stop) {
                Line(step.Operation, T::Interrupted, {false, "", {}, Result_Code::Interrupted, T::Interrupted});
                return {Run_Outcome::Interrupted, Result_Code::Interrupted, name, T::Interrupted};
            }
            if (outcome.Done) {
                Line(step.Operation, T::Ok + outcome.Tail, outcome);
                continue;
            }
            // A board that went quiet or a port that went away is unreachable, not a bad
            // chip; silence or a lost port is the whole story, not what the chip routines
            // made of it.
            if (!serial.Port_Open())
                outcome = {false, "", {}, Result_Code::Port_Lost, T::Port_Lost};
            else if (link.Silences() > silences)
                outcome = {false, "", {}, Result_Code::No_Reply, T::No_Reply};
            const bool board_lost = outcome.Code == Result_Code::Port_Lost || outcome.Code == Result_Code::No_Reply;
            Line(step.Operation, T::Failed + (board_lost ? " (" + outcome.Reason + ")" : outcome.Tail), outcome);
            if (board_lost)
                return {Run_Outcome::Unreachable, outcome.Code, name, outcome.Reason};
            return {Run_Outcome::Chip_Failed, outcome.Code, name, T::Failed};
        }
        return {Run_Outcome::Done, Result_Code::Ok, "", T::Ok};
    }

    // Every begun chip's end is recorded; one that cannot be ends the run. The chip is
    // still what its operations made it: one that passed and waits in the journal passed,
    // and is counted so, though its board takes no chip after it.
    void End()
    {
        Result.Passed = Result.Outcome == Run_Outcome::Done;
        std::string kept;
        const bool recorded = !Record || Record->End(Result, Log_Error, kept);
        if (!recorded)
            Log_Trouble(kept);
        Run_Event event(Run_Event::Kind::Chip_Ended);
        event.Result = Result;
        Out.Tell(std::move(event));
        if (!recorded) {
            Result.Outcome = Run_Outcome::Unreachable;
            Result.Code = Result_Code::Log_Lost;
            Result.Reason = Log_Error;
        }
    }

    std::string Log_Error;
    // The chip carries a secret: --verbose shows no block's data.
    bool Hide_Data = false;

private:
    void Log_Trouble(const std::string& kept)
    {
        Run_Event event(Run_Event::Kind::Log_Trouble);
        event.Text = Log_Error;
        event.Detail = kept;
        event.Code = Result_Code::Log_Lost;
        Out.Tell(std::move(event));
        Result.Log_Failed = true;
    }

    // An operation's result line, told and kept for the chip's record.
    void Line(Job_Operation operation, const std::string& text, const Step_Outcome& outcome)
    {
        Run_Event event(Run_Event::Kind::Operation_Ended);
        event.Operation = operation;
        event.Text = text;
        event.More = outcome.More;
        event.Code = outcome.Code;
        event.Reason = outcome.Reason;
        event.Figures = outcome.Figures;
        if (operation == Job_Operation::Write && outcome.Done && Own && Own->File == event.Figures.File)
            event.Serial = Own->Serial;
        Out.Tell(std::move(event));
        Result.Operations.push_back({Operation_Text(operation), text});
    }

    const kvd::Job& Job;
    const Port_Choice& Port;
    Board_Events& Out;
    Chip_Record* Record;
    Board_Result& Result;
    std::optional<Chip_Image> Own;
};

// --verbose: each exchange told with its time. A chip that carries a secret has each
// block's data told as stars (hide is read at each exchange): a written block's 16 digits
// after its command, a block read back.
Watched_Link::Trace Exchanges_Told(const kvd::Job& job, Board_Events& out, const bool& hide)
{
    if (!job.Verbose)
        return {};
    return [&out, &hide](double seconds, bool sent, const std::string& line) {
        Run_Event event(Run_Event::Kind::Exchange);
        event.Seconds = seconds;
        event.Sent = sent;
        event.Text = line;
        if (hide) {
            static const QRegularExpression block("^(11)?[0-9A-Fa-f]{16}");
            const QString text = QString::fromStdString(line);
            if (const QRegularExpressionMatch match = block.match(text); match.hasMatch())
                event.Text = (match.captured(1) + QString(16, '*') + text.mid(match.capturedEnd())).toStdString();
        }
        out.Tell(std::move(event));
    };
}

// Opens the board's port and makes sure a KVD-738 answers, as the window's connection
// check does before anything else goes out: "" when it does, else why not, with code
// No_Board once the board was asked (its answer means nothing after a stop).
std::string Reach_Board(const Port_Choice& port, const Com_Route& route, Serial_Link& serial, Watched_Link& link,
                        Result_Code& code, std::string& device)
{
    const std::string path = route.Path.toStdString();
    device = Board_Device(port, route);
    code = Result_Code::Unreachable;
    if (path.empty())
        return route.Adapter.isEmpty()
                   ? T::Cannot_Open + ": " + T::No_Device
                   : QString::fromStdString(Link_Texts::Adapter_Missing).arg(route.Adapter).toStdString();
    if (!serial.Open_Device(Cmd::Line_Settings, path)) {
        const QString group = Group_To_Join(QString::fromStdString(path));
        return T::Cannot_Open + ": " + serial.Open_Error()
               + (group.isEmpty() ? "" : " " + QString::fromStdString(T::Join_Group).arg(group).toStdString());
    }
    const Board_Identity identity = Identify_Board(link);
    code = Result_Code::No_Board;
    if (identity.Found)
        return {};
    return T::No_Board + ": " + (identity.Reply.empty() ? T::No_Reply_At_All : T::It_Answered + " \"" + identity.Reply + "\"");
}

} // namespace

std::string Board_Device(const Port_Choice& port, const Com_Route& route)
{
    const std::string path = route.Path.toStdString();
    return !port.Com ? path : path.empty() ? port.Name : port.Name + " (" + path + ")";
}

Com_Route Board_Route(const Port_Choice& port, const Com_Routes& routes)
{
    return port.Com ? routes.at(size_t(port.Com - 1)) : Com_Route{QString::fromStdString(port.Name)};
}

std::string Board_Answers(const Port_Choice& port, const Com_Route& route, const std::atomic<bool>& stop,
                          Result_Code& code, std::string& device)
{
    struct Unheard : Board_Events {
        void Tell(Run_Event) override {}
        void Progress(Job_Operation, int32_t, int32_t) override {}
    } unheard;
    Run_Operator op(unheard);
    Serial_Link serial(op, op);
    Watched_Link link(serial, stop, Watched_Link::Clock::now(), {});
    return Reach_Board(port, route, serial, link, code, device);
}

Board_Result Run_Board(const Job& job, const Port_Choice& port, const Com_Route& route, const std::atomic<bool>& stop,
                       Watched_Link::Clock::time_point start, Board_Events& out, Chip_Record* record)
{
    const auto begun = Watched_Link::Clock::now();
    Board_Result result;
    result.Port = port.Name;
    auto finish = [&](const Ending& ending) {
        result.Outcome = ending.Outcome;
        result.Code = ending.Code;
        result.Step = ending.Step;
        result.Reason = ending.Reason;
        result.Seconds = std::chrono::duration<double>(Watched_Link::Clock::now() - begun).count();
        return result;
    };

    Run_Operator op(out);
    Serial_Link serial(op, op);
    Chip_Run chip(job, port, out, record, result);
    Watched_Link link(serial, stop, start, Exchanges_Told(job, out, chip.Hide_Data));
    Result_Code unreachable = Result_Code::Unreachable;
    std::string device;
    const std::string why = Reach_Board(port, route, serial, link, unreachable, device);
    if (stop && (why.empty() || unreachable == Result_Code::No_Board))
        return finish({Run_Outcome::Interrupted, Result_Code::Interrupted, "", T::Interrupted});
    if (!why.empty()) {
        Run_Event event(Run_Event::Kind::Board_Unreachable);
        event.Device = device;
        event.Text = why;
        event.Code = unreachable;
        out.Tell(std::move(event));
        return finish({Run_Outcome::Unreachable, unreachable, "", why});
    }
    Chip_Bench bench(job, link, op);
    // The socket's check comes before the chip is begun: no chip, or not the job's, is
    // never begun, recorded or counted. A job that begins with id has had its id.
    size_t first = 0;
    if (chip.Checks_Socket()) {
        if (const std::optional<Ending> refused = chip.Check_Socket(bench, stop, serial, link))
            return finish(*refused);
        if (job.Steps.front().Operation == Job_Operation::Id)
            first = 1;
    }
    // A log that gave up its wait because the run stopped is a stop, not a lost log.
    if (!chip.Begin(stop))
        return finish(stop ? Ending{Run_Outcome::Interrupted, Result_Code::Interrupted, "", T::Interrupted}
                           : Ending{Run_Outcome::Unreachable, Result_Code::Log_Lost, "", chip.Log_Error});
    finish(chip.Operations(bench, first, stop, serial, link));
    if (result.Chip)
        chip.End();
    return result;
}

} // namespace kvd
