#include "gang_run.h"

#include "board_run.h"
#include "checksums.h"
#include "image_loads.h"
#include "job_file.h"
#include "production_board.h"
#include "result_text.h"
#include "saved_job.h"

#include <QThread>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <utility>

namespace kvd {

namespace T = Run_Texts;

namespace {

// Progress comes at every block; a front end redraws no more often than this.
constexpr auto Progress_Interval = std::chrono::milliseconds(100);

} // namespace

// The boards started together take their numbers in site order, so that a tray's chips are
// numbered as they lie: each begins its chip once every board before it has begun its own
// or gone without one (not answering, an empty socket, closed before its chip). A board
// that is slow to answer holds the later ones' numbers that long.
class Gang_Run::Start_Order {
public:
    explicit Start_Order(std::vector<size_t> boards) : Waiting(std::move(boards))
    {
        std::sort(Waiting.begin(), Waiting.end());
    }
    void Wait_Turn(size_t board)
    {
        std::unique_lock<std::mutex> hold(Lock);
        Turn.wait(hold, [&] { return Waiting.empty() || Waiting.front() == board; });
    }
    // The board's turn is over, whether it took it or not; once is enough.
    void Done(size_t board)
    {
        {
            const std::lock_guard<std::mutex> hold(Lock);
            Waiting.erase(std::remove(Waiting.begin(), Waiting.end(), board), Waiting.end());
        }
        Turn.notify_all();
    }

private:
    std::mutex Lock;
    std::condition_variable Turn;
    std::vector<size_t> Waiting; // the boards yet to begin, in site order
};

// A board's record of its chip, begun in its turn among the boards started with it.
class Gang_Run::Ordered_Record final : public Chip_Record {
public:
    Ordered_Record(Chip_Record& record, Start_Order& order, size_t board) : Record(record), Order(order), Board(board) {}
    ~Ordered_Record() override { Order.Done(Board); }
    bool Begin(std::optional<Chip_Image>& image, std::string& why, std::string& note) override
    {
        Order.Wait_Turn(Board);
        const bool begun = Record.Begin(image, why, note);
        Order.Done(Board);
        return begun;
    }
    bool End(Board_Result& result, std::string& why, std::string& kept) override { return Record.End(result, why, kept); }

private:
    Chip_Record& Record;
    Start_Order& Order;
    const size_t Board;
};

// A board: its thread, the gate its thread waits at between chips, and what the owner's
// thread knows of it. Threads, not a process per board: the job is read and its files
// checked once, and the events are plain memory. Boards share nothing they write: each
// builds its link, state and dispatcher inside its own thread.
struct Gang_Run::Slot final : Board_Events {
    Slot(Gang_Run& run, size_t index) : Run(run), Index(index), Port(run.Run_Job.Ports[index]) {}

    void Tell(Run_Event event) override
    {
        event.Board = int(Index);
        event.Port = Port.Name;
        Run.Post(std::move(event));
    }
    void Progress(Job_Operation operation, int32_t done, int32_t total) override
    {
        const Clock::time_point now = Clock::now();
        if (now - Last_Progress < Progress_Interval)
            return;
        Last_Progress = now;
        Run_Event event(Run_Event::Kind::Progress);
        event.Operation = operation;
        event.Done = done;
        event.Total = total;
        Tell(std::move(event));
    }

    // What the board's thread is asked next: a chip (where the port leads for it and who
    // stands at the station), a look whether the lists hold records for a round's chips,
    // or its end.
    struct Request {
        enum class Kind { Chip, Check, Close } What = Kind::Close;
        Com_Route Route;
        std::string Operator;
        std::shared_ptr<Start_Order> Order; // a chip's, among the boards started with it
        int Chips = 0;                      // a check's
    };
    // Blocks until the owner asks for more than the chips taken and the checks made so far.
    Request Wait_For_Request(int& taken, int& checked)
    {
        std::unique_lock<std::mutex> hold(Lock);
        Wake.wait(hold, [&] { return Asked > taken || Checks > checked || Closing; });
        Request request;
        if (Closing) {
            if (Asked > taken && Order) // a chip asked and never begun holds up no later board
                Order->Done(Index);
            return request;
        }
        if (Checks > checked) {
            ++checked;
            request.What = Request::Kind::Check;
            request.Chips = Check_Chips;
            return request;
        }
        ++taken;
        request.What = Request::Kind::Chip;
        request.Route = Route;
        request.Operator = Operator;
        request.Order = Order;
        return request;
    }
    void Ask_Check(int chips)
    {
        Change([&] {
            ++Checks;
            Check_Chips = chips;
        });
    }
    // A chip, or the board's end: its thread leaves the gate once its chip has ended.
    void Ask_Chip(const Com_Routes& routes, const std::string& person, std::shared_ptr<Start_Order> order)
    {
        Change([&] {
            ++Asked;
            Route = Board_Route(Port, routes);
            Operator = person;
            Order = std::move(order);
        });
    }
    void Close() { Change([this] { Closing = true; }); }
    template <typename F> void Change(F&& change)
    {
        {
            const std::lock_guard<std::mutex> hold(Lock);
            change();
        }
        Wake.notify_one();
    }

    Gang_Run& Run;
    const size_t Index;
    const Port_Choice Port;
    std::unique_ptr<QThread> Thread;

    // The gate, shared with the board's thread.
    std::mutex Lock;
    std::condition_variable Wake;
    int Asked = 0;
    int Checks = 0, Check_Chips = 0;
    bool Closing = false;
    Com_Route Route;
    std::string Operator;
    std::shared_ptr<Start_Order> Order;

    // The board's thread alone.
    Clock::time_point Last_Progress{};

    // Who holds the board's port, when another program does: set before the thread starts.
    std::string Held_By;

    // The owner's thread alone.
    bool Opened = false, Ready = false, Busy = false, In_Round = false, Closed = false;
    // Started in the round under way (which sites joining it while it works extend): its
    // end tells this board's result, and no other's.
    bool Round_Member = false;
    Opening Open_Result;
    Board_Result Last, Worst;
};

Gang_Run::Gang_Run(kvd::Job job, Run_Observer& observer, std::shared_ptr<Port_Holds> holds)
    : Run_Job(std::move(job)), Observer(observer), Holds(holds ? std::move(holds) : std::make_shared<Port_Holds>()),
      Receiver(std::make_unique<QObject>())
{
    for (size_t index = 0; index < Run_Job.Ports.size(); ++index)
        Slots.push_back(std::make_unique<Slot>(*this, index));
}

Gang_Run::~Gang_Run()
{
    Stop_Flag = true;
    for (auto& slot : Slots)
        slot->Close();
    if (Opener)
        Opener->wait();
    for (auto& slot : Slots)
        if (slot->Thread)
            slot->Thread->wait();
    // What the threads posted and nobody heard goes with the receiver.
    Receiver.reset();
}

template <typename F> void Gang_Run::Here(F&& work)
{
    QMetaObject::invokeMethod(Receiver.get(), std::forward<F>(work), Qt::QueuedConnection);
}

void Gang_Run::Post(Run_Event event)
{
    Here([this, event = std::move(event)] { Deliver(event); });
}

void Gang_Run::Deliver(Run_Event event)
{
    if (event.What == Run_Event::Kind::Chip_Ended) {
        const bool passed = event.Result.Outcome == Run_Outcome::Done;
        ++(passed ? Count.Passed : Count.Failed);
        if (!passed && Cause_Of(event.Result) == Chip_Cause::Chip)
            ++Count.Chip_Failed;
    }
    event.Counts = Count;
    Observer.On_Event(event);
}

void Gang_Run::Open()
{
    if (State != Phase::Made)
        return;
    State = Phase::Opening;
    Start = Clock::now();
    const Production_Settings& p = Run_Job.Production;
    Run_Event started(Run_Event::Kind::Run_Started);
    started.Job_Name = Job_Name(p.Job_File, p.Image);
    started.Part = Run_Job.Part->Part_Name;
    started.Image = p.Image;
    if (!p.Image.empty())
        started.Image_Crc = p.Image_Crc;
    for (const Port_Choice& port : Run_Job.Ports)
        started.Ports.push_back(port.Name);
    Post(std::move(started));
    if (Needs_No_Board(Run_Job)) {
        Here([this] { Run_Sums(); });
        return;
    }
    // The boards are this process's before anything else is done for them.
    Open_Routes = Routes();
    const std::vector<std::string> held = Holds->Hold(Run_Job.Ports, Open_Routes);
    for (size_t board = 0; board < Slots.size(); ++board)
        Slots[board]->Held_By = held[board];
    if (!p.Log.empty())
        Open_Log();
    else
        Start_Boards();
}

// A job of sums: each file's figures over the whole part, no board.
void Gang_Run::Run_Sums()
{
    for (const Job_Step& step : Run_Job.Steps) {
        const Run_File_Load load = Load_Run_File(step.File, *Run_Job.Part, step.Format);
        for (const std::string& note : load.Notes) {
            Run_Event event(Run_Event::Kind::Note);
            event.File = step.File;
            event.Text = note;
            event.Code = Result_Code::File_Note;
            Deliver(std::move(event));
        }
        Run_Event line(Run_Event::Kind::Operation_Ended);
        line.Operation = Job_Operation::Sum;
        // The job check loaded it a moment ago; only a file changed since fails here.
        if (!load.Refusal.empty()) {
            line.Reason = step.File + ": " + load.Refusal;
            line.Text = T::Failed + ", " + line.Reason;
            line.Code = Result_Code::File_Refused;
            Deliver(std::move(line));
            Outcome = Run_Outcome::Refused;
            break;
        }
        line.Text = T::Ok + ", " + Bytes(Run_Job.Part->Max_Address + 1) + " " + T::Of + " " + step.File + ", " + T::Image
                    + " " + Checksums_Text(load.Sums);
        line.Figures = {Run_Job.Part->Max_Address + 1, load.Image_Bytes, step.File, load.Sums};
        Deliver(std::move(line));
    }
    State = Phase::Finishing;
    End_If_Closed();
}

// The run's first opening of the log gives the counter its start and writes the
// station's journal, before the boards' own, so that one board's new counter is no note
// for the next. A server that does not answer holds it up to its connection time-out:
// it waits in a thread of its own.
void Gang_Run::Open_Log()
{
    Opener.reset(QThread::create([this] {
        std::string why;
        std::vector<std::string> notes, journal;
        Run_Outcome opened;
        Result_Code code;
        {
            Production_Board first(Run_Job, Run_Job.Ports.front(), &Stop_Flag);
            opened = first.Open(why, &notes);
            code = first.Failure();
            journal = first.Journal_Notes();
        }
        Here([this, opened, code, why, notes, journal] {
            Opener->wait();
            Opener.reset();
            const auto note = [this](const std::string& text) {
                Run_Event event(Run_Event::Kind::Note);
                event.Text = text;
                event.Code = Result_Code::Log_Note;
                Deliver(std::move(event));
            };
            if (opened != Run_Outcome::Done) {
                Run_Event event(Run_Event::Kind::Log_Trouble);
                event.Text = why;
                event.Code = code;
                Deliver(std::move(event));
                Worsen(opened);
                State = Phase::Finishing;
                End_If_Closed();
                return;
            }
            for (const std::string& said : journal)
                note(said);
            for (const std::string& said : notes)
                note(said);
            if (State == Phase::Opening)
                Start_Boards();
            else
                End_If_Closed();
        });
    }));
    Opener->start();
}

void Gang_Run::Start_Boards()
{
    if (Slots.empty()) { // nothing to open, nothing to run
        Finish();
        return;
    }
    const Com_Routes routes = Open_Routes;
    for (auto& slot : Slots) {
        Slot& s = *slot;
        s.Thread.reset(QThread::create([this, &s, routes] { Board_Thread(s, routes); }));
        s.Thread->start();
    }
}

void Gang_Run::Board_Thread(Slot& slot, const Com_Routes& routes)
{
    {
        // The log's connection belongs to the thread that opened it: each board has its own.
        Production_Board production(Run_Job, slot.Port, &Stop_Flag);
        Opening opened;
        if (!slot.Held_By.empty()) {
            opened = {Run_Outcome::Unreachable, slot.Held_By, Result_Code::Port_Held,
                      Board_Device(slot.Port, Board_Route(slot.Port, routes))};
        } else if (opened.Outcome = production.Open(opened.Why, nullptr); opened.Outcome != Run_Outcome::Done) {
            opened.Code = production.Failure();
        } else if (Run_Job.Reach_At_Open) {
            opened.Why = Board_Answers(slot.Port, Board_Route(slot.Port, routes), Stop_Flag, opened.Code, opened.Device);
            if (!opened.Why.empty())
                opened.Outcome = Run_Outcome::Unreachable;
        }
        Here([this, &slot, opened] { Board_Opened(slot, opened); });
        int taken = 0, checked = 0;
        for (;;) {
            const Slot::Request request = slot.Wait_For_Request(taken, checked);
            if (request.What == Slot::Request::Kind::Close)
                break;
            if (request.What == Slot::Request::Kind::Check) {
                Opening check;
                check.Outcome = production.Enough_Records(request.Chips, check.Why);
                check.Code = production.Failure();
                Here([this, check] { Round_Checked(check); });
                continue;
            }
            production.Set_Operator(request.Operator);
            const Board_Result result = [&] {
                Ordered_Record record(production, *request.Order, slot.Index);
                return Run_Board(Run_Job, slot.Port, request.Route, Stop_Flag, Start, slot, &record);
            }();
            Here([this, &slot, result] { Board_Done(slot, result); });
        }
    }
    Here([this, &slot] { Board_Closed(slot); });
}

void Gang_Run::Board_Opened(Slot& slot, const Opening& opened)
{
    slot.Opened = true;
    slot.Ready = opened.Outcome == Run_Outcome::Done;
    slot.Open_Result = opened;
    if (!slot.Ready) {
        slot.Worst.Outcome = Run_Outcome::Unreachable;
        slot.Worst.Code = opened.Code;
        slot.Worst.Reason = opened.Why;
    }
    if (++Opened < Slots.size())
        return;
    // No chip is begun unless every board can record it.
    bool ready = true;
    for (auto& s : Slots) {
        const Opening& o = s->Open_Result;
        const bool log_lost = o.Code == Result_Code::Log_Lost;
        Run_Event event(s->Ready   ? Run_Event::Kind::Board_Ready
                        : log_lost ? Run_Event::Kind::Log_Trouble
                                   : Run_Event::Kind::Board_Unreachable);
        if (!s->Ready) {
            event.Text = o.Why;
            event.Code = o.Code;
            event.Device = o.Device;
            Worsen(Run_Outcome::Unreachable);
        }
        ready = ready && s->Ready;
        s->Tell(std::move(event));
    }
    if (State != Phase::Opening)
        return;
    if (ready && !Stopped()) {
        State = Phase::Open;
        Post(Run_Event(Run_Event::Kind::Run_Ready));
    } else {
        Finish();
    }
}

bool Gang_Run::Can_Begin() const { return State == Phase::Open && !Stopped() && !Log_Broken; }

bool Gang_Run::Busy(size_t board) const { return Slots.at(board)->Busy; }

size_t Gang_Run::Boards() const { return Slots.size(); }

bool Gang_Run::Start_Round()
{
    std::vector<size_t> every(Slots.size());
    for (size_t board = 0; board < every.size(); ++board)
        every[board] = board;
    return Start_Round(every);
}

bool Gang_Run::Start_Round(const std::vector<size_t>& boards)
{
    if (!Can_Begin() || boards.empty() || !Checking.empty()
        || std::any_of(boards.begin(), boards.end(), [&](size_t board) { return board >= Slots.size() || Slots[board]->Busy; })
        || !Image_Holds())
        return false;
    const Com_Routes routes = Routes();
    const std::vector<size_t> held = Held_Of(boards, routes);
    if (held.empty())
        return false;
    Round_Left += held.size();
    for (size_t board : held) {
        Slot& slot = *Slots[board];
        slot.Busy = slot.In_Round = slot.Round_Member = true;
    }
    Begin_Chips(held, routes);
    return true;
}

// The boards begin their chips; where a field takes a list's records, once the first of
// them has found the lists hold a free record for each chip (Round_Checked).
void Gang_Run::Begin_Chips(const std::vector<size_t>& boards, const Com_Routes& routes)
{
    const Production_Settings& p = Run_Job.Production;
    if (p.Takes_Records() && !p.Log.empty() && Checking.empty()) {
        Checking = boards;
        Slots[boards.front()]->Ask_Check(int(boards.size()));
        return;
    }
    Ask_Chips(boards, routes);
}

void Gang_Run::Ask_Chips(const std::vector<size_t>& boards, const Com_Routes& routes)
{
    const auto order = std::make_shared<Start_Order>(boards);
    for (size_t board : boards)
        Slots[board]->Ask_Chip(routes, Operator, order);
}

void Gang_Run::Round_Checked(const Opening& check)
{
    const std::vector<size_t> boards = std::move(Checking);
    Checking.clear();
    if (check.Outcome == Run_Outcome::Done && Can_Begin()) {
        Ask_Chips(boards, Routes());
        return;
    }
    // Nothing begins: the boards are free again, and the round is no round.
    Run_Event refused(Run_Event::Kind::Round_Refused);
    for (size_t board : boards) {
        Slot& slot = *Slots[board];
        slot.Busy = false;
        if (slot.In_Round)
            --Round_Left;
        slot.In_Round = slot.Round_Member = false;
        Board_Result result;
        result.Port = slot.Port.Name;
        result.Outcome = Run_Outcome::Unreachable;
        result.Code = check.Code;
        result.Reason = check.Why;
        if (check.Outcome != Run_Outcome::Done)
            slot.Worst = result;
        refused.Boards.push_back(result);
    }
    if (check.Outcome == Run_Outcome::Done) // stopped meanwhile: the stop says it
        return End_If_Closed();
    Worsen(Run_Outcome::Unreachable);
    Log_Broken = Log_Broken || check.Code == Result_Code::Log_Lost;
    refused.Text = check.Why;
    refused.Code = check.Code;
    Deliver(std::move(refused));
    End_If_Closed();
}

// Where the job's COM names lead now, looked at once for the boards that start together.
Com_Routes Gang_Run::Routes() const
{
    const bool com = std::any_of(Run_Job.Ports.begin(), Run_Job.Ports.end(), [](const Port_Choice& p) { return p.Com; });
    return com ? Com_Port_Routes() : Com_Routes{};
}

bool Gang_Run::Start_Board(size_t board)
{
    if (!Can_Begin() || board >= Slots.size() || Slots[board]->Busy || !Checking.empty() || !Image_Holds())
        return false;
    const Com_Routes routes = Routes();
    if (Held_Of({board}, routes).empty())
        return false;
    Slots[board]->Busy = true;
    Begin_Chips({board}, routes);
    return true;
}

// The boards asked that this process holds, where the ports lead now: a board whose device
// went away is held again; one that another program has taken meanwhile is told and left out.
std::vector<size_t> Gang_Run::Held_Of(const std::vector<size_t>& boards, const Com_Routes& routes)
{
    const std::vector<std::string> refusals = Holds->Hold(Run_Job.Ports, routes);
    std::vector<size_t> held;
    for (size_t board : boards) {
        if (refusals[board].empty()) {
            held.push_back(board);
            continue;
        }
        const Port_Choice& port = Run_Job.Ports[board];
        Run_Event event(Run_Event::Kind::Board_Unreachable);
        event.Board = int(board);
        event.Port = port.Name;
        event.Device = Board_Device(port, Board_Route(port, routes));
        event.Text = refusals[board];
        event.Code = Result_Code::Port_Held;
        Deliver(std::move(event));
        Worsen(Run_Outcome::Unreachable);
    }
    return held;
}

// The image is looked at before each start, so that a file changed under the run begins no
// chip: nothing is erased, numbered or recorded.
bool Gang_Run::Image_Holds()
{
    const std::string change = Image_Change(Run_Job);
    if (change.empty())
        return true;
    Run_Event event(Run_Event::Kind::Note);
    event.Text = change;
    event.Code = Result_Code::Image_Changed;
    Deliver(std::move(event));
    Worsen(Run_Outcome::Refused);
    return false;
}

void Gang_Run::Board_Done(Slot& slot, const Board_Result& result)
{
    slot.Busy = false;
    slot.Last = result;
    if (result.Code == Result_Code::Port_Lost || result.Code == Result_Code::Unreachable)
        Holds->Let_Go(slot.Port);
    if (result.Outcome >= slot.Worst.Outcome)
        slot.Worst = result;
    Worsen(result.Outcome);
    Log_Broken = Log_Broken || result.Log_Failed;
    Run_Event idle(Run_Event::Kind::Board_Idle);
    idle.Board = int(slot.Index);
    idle.Port = slot.Port.Name;
    idle.Result = result;
    Deliver(std::move(idle));
    if (!slot.In_Round)
        return;
    slot.In_Round = false;
    if (--Round_Left > 0)
        return;
    ++Count.Round;
    Run_Event event(Run_Event::Kind::Round_Ended);
    for (const auto& s : Slots)
        if (std::exchange(s->Round_Member, false))
            event.Boards.push_back(s->Last);
    Deliver(std::move(event));
}

void Gang_Run::Stop(const std::string& why)
{
    if (!Stop_Flag.exchange(true))
        Stop_Reason = why;
}

void Gang_Run::Finish()
{
    if (State == Phase::Made || State == Phase::Ended)
        return;
    State = Phase::Finishing;
    for (auto& slot : Slots)
        slot->Close();
    End_If_Closed();
}

void Gang_Run::Board_Closed(Slot& slot)
{
    slot.Thread->wait();
    slot.Closed = true;
    End_If_Closed();
}

void Gang_Run::Worsen(Run_Outcome outcome) { Outcome = std::max(Outcome, outcome); }

// Once every board's thread and the log's opening have ended: the run's end, told once.
void Gang_Run::End_If_Closed()
{
    if (State != Phase::Finishing || Opener || !Checking.empty())
        return;
    for (const auto& slot : Slots)
        if (slot->Thread && !slot->Closed)
            return;
    State = Phase::Ended;
    Run_Event event(Run_Event::Kind::Run_Ended);
    event.Outcome = Stopped() ? Run_Outcome::Interrupted : Outcome;
    event.Reason = Stop_Reason;
    for (const auto& slot : Slots) {
        event.Boards.push_back(slot->Worst);
        event.Boards.back().Port = slot->Port.Name;
    }
    // From the event loop: a Finish called in an observer's hands does not tell the end
    // inside the event it was handling.
    Post(std::move(event));
}

} // namespace kvd
