// A job run on every board it names at once, each board in a thread of its own: rounds
// of all boards together or one board started on its own, the counts, a stop that
// belongs to the run, and every event told to one observer on the thread that owns it.
#pragma once
#include "job.h"
#include "port_holds.h"
#include "port_names.h"
#include "run_event.h"
#include "run_texts.h"

#include <QObject>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

class QThread;

namespace kvd {

// Made, driven and destroyed on one thread, whose event loop must run: the observer
// hears every event there, queued from the boards' threads, and may start, stop or
// finish the run as it hears them (never destroy it). Several runs may live in one
// process, each with its own boards.
class Gang_Run {
public:
    // holds: the boards' holds of a front end that keeps them between runs (a station's,
    // for as long as its job is open); without, the run holds its boards itself while it lasts.
    Gang_Run(Job job, Run_Observer& observer, std::shared_ptr<Port_Holds> holds = nullptr);
    // A run not yet ended is stopped: each board ends the exchange under way, leaves
    // program mode and records its chip before its thread is waited for. The observer
    // hears nothing more.
    ~Gang_Run();
    Gang_Run(const Gang_Run&) = delete;
    Gang_Run& operator=(const Gang_Run&) = delete;

    // Run_Started; then every board's port is held (a board another program holds is
    // Board_Unreachable, code Port_Held, naming the holder), the production log is opened
    // (the run's counter started, the station's journal written) and each board's own
    // connection to it, in the boards' threads: each board's Board_Ready or Log_Trouble, in
    // the job's order, and Run_Ready once every board can record its chips, else Run_Ended.
    // No board is sent anything before Run_Ready. A job of sums works on its files alone
    // and ends at once.
    void Open();
    // Every board begins a chip; Round_Ended once all of them have ended. False, and
    // nothing begun, unless chips may begin and every board is idle. Where the job takes
    // a list's records, the chips begin once the log has said the lists hold a free record
    // for each of them; else Round_Refused says how many are left, and nothing begins.
    bool Start_Round();
    // The same for the boards given (their places among the job's ports): a round of a
    // line's sites, less those it keeps out or that work; the boards join a round under way.
    // False, and nothing begun, for none, or when one of them works. A board whose port
    // another program has taken since the run opened is Board_Unreachable (Port_Held) and
    // left out: Busy says which began.
    bool Start_Round(const std::vector<size_t>& boards);
    // One board begins a chip while the others go on (once the lists are found to hold a
    // record for it, as for a round); false unless chips may begin and that board is idle.
    // Each start of a board, alone or in a round, ends in its Board_Idle: from then on it
    // may start again. A start, alone or in a round, whose image no longer has its pin
    // begins nothing: a Note (code Image_Changed) says why and the run's outcome is Refused.
    bool Start_Board(size_t board);
    // Every board ends the exchange under way, leaves program mode and records its chip;
    // no chip begins after it. why is what Run_Ended says of it: the first stop's. A stop
    // during the opening ends the run once the boards have opened.
    void Stop(const std::string& why = Run_Texts::Interrupted);
    // No chip begins after it: each board's thread ends once its chip has, then Run_Ended.
    void Finish();

    // Who stands at the station from the next chip on: the log records it with each chip.
    void Set_Operator(const std::string& name) { Operator = name; }

    // Whether a chip may begin: the run is open, not stopped or finishing, and every
    // chip so far could be recorded.
    bool Can_Begin() const;
    bool Stopped() const { return Stop_Flag.load(); }
    bool Busy(size_t board) const;
    size_t Boards() const;
    const Run_Counts& Counts() const { return Count; }

private:
    using Clock = std::chrono::steady_clock;
    struct Slot;
    class Start_Order;
    class Ordered_Record;
    enum class Phase { Made, Opening, Open, Finishing, Ended };

    void Post(Run_Event event);
    template <typename F> void Here(F&& work);
    void Deliver(Run_Event event);
    void Run_Sums();
    void Open_Log();
    void Start_Boards();
    void Board_Thread(Slot& slot, const Com_Routes& routes);
    struct Opening {
        Run_Outcome Outcome = Run_Outcome::Done;
        std::string Why;
        Result_Code Code = Result_Code::Ok; // Log_Lost, or why the board did not answer
        std::string Device;
    };
    void Board_Opened(Slot& slot, const Opening& opened);
    void Begin_Chips(const std::vector<size_t>& boards, const Com_Routes& routes);
    void Ask_Chips(const std::vector<size_t>& boards, const Com_Routes& routes);
    void Round_Checked(const Opening& check);
    void Board_Done(Slot& slot, const Board_Result& result);
    void Board_Closed(Slot& slot);
    Com_Routes Routes() const;
    bool Image_Holds();
    std::vector<size_t> Held_Of(const std::vector<size_t>& boards, const Com_Routes& routes);
    void Worsen(Run_Outcome outcome);
    void End_If_Closed();

    kvd::Job Run_Job;
    Run_Observer& Observer;
    std::shared_ptr<Port_Holds> Holds;
    Com_Routes Open_Routes; // where the ports led when the run opened
    std::unique_ptr<QObject> Receiver; // in the owner's thread: what the boards' threads post to
    std::vector<std::unique_ptr<Slot>> Slots;
    std::unique_ptr<QThread> Opener;
    std::atomic<bool> Stop_Flag{false};
    std::string Stop_Reason;
    Clock::time_point Start;
    Phase State = Phase::Made;
    size_t Opened = 0;
    size_t Round_Left = 0;
    std::vector<size_t> Checking; // the boards whose chips wait for the look at the lists
    bool Log_Broken = false;
    Run_Outcome Outcome = Run_Outcome::Done;
    Run_Counts Count;
    std::string Operator;
};

} // namespace kvd
