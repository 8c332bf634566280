// The line's station without its window: the job shown and whether it is ready, each
// site's tile, the totals, the lot, the stop rules, the last chips and the operator, all
// moved by the run's events and the operator's keys.
#pragma once
#include "gang_run.h"
#include "job.h"
#include "job_signature.h"
#include "port_holds.h"
#include "run_event.h"
#include "station_message.h"
#include "supervisors.h"

#include <QDateTime>
#include <QObject>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kvd {

class Station_Log;

enum class Site_State { Idle, Waiting, Working, Passed, Failed, Unreachable };

struct Site {
    std::string Port;
    Site_State State = Site_State::Idle;
    std::string Operation;      // the operation under way, or the one that failed
    int32_t Done = 0, Total = 0; // its progress, in bytes
    std::optional<uint64_t> Serial; // written into the chip that passed, or being programmed
    std::string Reason;             // why it failed, cannot be reached or began no chip, in the run's words
    int Passed = 0, Failed = 0;
    int Failures_In_A_Row = 0;
    bool Out = false; // taken out by its failures in a row until the operator puts it back
};

// The job panel's lines, read-only for the operator.
struct Job_Panel {
    Station_Message Name, Part, Image, Operations, Serial, Fields, Log, Lot;
    Station_Message Signed; // who signed the job and when, or that nobody did
};

// The acts that change what the line does: while the line names supervisors, each asks a
// supervisor's badge and PIN first.
enum class Supervised_Act { Acknowledge, Put_Back, Open_Job };

// A chip in the last chips list.
struct Chip_Line {
    QDateTime Time;
    int Site = 0; // from 1
    std::optional<uint64_t> Serial;
    bool Passed = false;
    Station_Message Reason;
};

// What stops the line or a site, or tells what went wrong, and what to do: shown until it
// is cleared.
struct Banner {
    enum class Kind { Site_Out, Yield_Alarm, Lot_Complete, Log_Lost, Board_Lost, Image_Changed, Stopped, Job_Kept, List_Short };
    Kind What;
    int Site = 0; // from 1; 0 for the line
    Station_Message Text;
};

// What a station tells beside its run's events, for those who watch it from afar (a
// control port's clients): a site started, a banner raised or cleared, the line stopped.
struct Station_Event {
    enum class Kind { Site_Busy, Banner_Raised, Banner_Cleared, Line_Stopped };
    Kind What = Kind::Site_Busy;
    int Site = 0; // from 1; 0 for the line
    std::string Port;
    Banner::Kind Banner_Kind = Banner::Kind::Stopped; // a banner's
    std::string Text; // the banner's, or why the line stopped, in English
};

// One who watches the station as it goes, on the station's thread.
class Station_Watcher {
public:
    virtual ~Station_Watcher() = default;
    // Each event of the station's current run, once the station has taken it in.
    virtual void On_Run_Event(const Run_Event& event) = 0;
    virtual void On_Station_Event(const Station_Event& event) = 0;
};

class Station {
public:
    // changed: told after every change the window shows. trust: the line's trusted keys
    // (a job must be signed by one of them while their folder is there) and supervisors.
    explicit Station(std::function<void()> changed, Line_Trust trust = System_Trust());
    ~Station();
    Station(const Station&) = delete;
    Station& operator=(const Station&) = delete;

    // Reads the job file and shows it; a run is opened for it (the log and every board
    // asked) and the job is ready once it is. False, and Not_Ready says why, when the job
    // cannot run as it stands (under signed jobs, one not signed by a trusted key or changed
    // since); false, and a banner says why, while a site works: the job open stays. While a
    // lot is open and the line names supervisors, approved must be one's approval.
    bool Open_Job(const std::string& path, const Supervisor_Answer* approved = nullptr);
    void Set_Operator(const std::string& name);
    // The station's name as given on its command line (--station), "" for none: it stands
    // before a job's station=, which stands before the configuration file's.
    void Set_Name(const std::string& given) { Given_Name = given; }
    // The name this station's chips, line events and acts carry in the log.
    std::string Name() const;
    // Every site that can start, as a round, also while other sites work; false when none
    // can. The job's image is looked at first: one that has changed begins no chip, and a
    // banner says so until a start finds it back.
    bool Start_All();
    // One site (from 0) on its own, while the others work.
    bool Start_Site(size_t site);
    // The sites given (from 0), each of which must be able to start: as a round when no
    // other site works, else each on its own. False, and nothing started, when one cannot.
    bool Start_Sites(const std::vector<size_t>& sites);
    // Why the sites given cannot start together now, nothing when they can.
    Station_Message Start_Refusal(const std::vector<size_t>& sites) const;
    // The chips in work are finished and recorded and the boards leave program mode; the
    // run is opened again for the next start. why: what the log records of it.
    void Stop();
    void Stop(const std::string& why);
    // For the station's end (the window closed, a stop signal): as Stop, but nothing opens
    // again and nothing starts; ended hears, once, when every run has ended and its chips
    // are recorded (at once when none runs). The boards stay held until the station goes.
    void Shut_Down(std::function<void()> ended);
    bool Shut() const { return Closing && !Run && Ending_Runs.empty(); }
    // A site taken out by its failures in a row comes back. Where the act asks a supervisor,
    // approved must be one's approval, else nothing is done.
    void Put_Back(size_t site, const Supervisor_Answer* approved = nullptr);
    // The yield alarm is acknowledged: the line may start again; approved as for Put_Back.
    void Acknowledge(const Supervisor_Answer* approved = nullptr);
    // Whether act asks a supervisor's badge and PIN now: the line names supervisors (their
    // file is there), and for another job, a lot is open or complete (a new lot begins).
    bool Asks_Supervisor(Supervised_Act act) const;
    // Checks a supervisor's badge and PIN for the act (its words, as the dialog shows them); a
    // refusal is recorded with the badge. The PIN is wiped once checked.
    Supervisor_Answer Check_Supervisor(const std::string& badge, std::string& pin, const std::string& act);
    // Whether a lot is open: the job has a lot size, and its lot has begun and is not complete.
    bool Lot_Open() const;
    // A line event of the station's own into the job's log (nothing without a log).
    void Record_Line_Event(const std::string& kind, const std::string& text) { Record("", kind, text); }
    // The watcher hears every event from now on; nullptr for none.
    void Set_Watcher(Station_Watcher* watcher) { Watcher = watcher; }
    // Asks the log for a chip by its serial number: Chip_Story says that it is asked, then
    // the log's answer.
    void Look_Up(const std::string& serial);
    const Station_Message& Chip_Story() const { return Story; }

    bool Has_Job() const { return Loaded; }
    const Job& Current_Job() const { return Run_Job; }
    const Job_Panel& Panel() const { return Shown; }
    bool Ready() const;
    // Why nothing can start (nothing when something can): the job, the log, the boards, a
    // stop rule, then no operator known.
    Station_Message Not_Ready() const;
    // The same but for the operator: whether the line itself could begin chips.
    Station_Message Line_Not_Ready() const;
    bool Can_Start(size_t site) const;
    const std::string& Operator() const { return Person; }
    const std::vector<Site>& Sites() const { return Site_List; }
    // Whether the site (from 0) works: from its start until its board is idle again, as the
    // run has it.
    bool Busy(size_t site) const;
    // How many sites work.
    size_t Working() const;
    Run_Counts Totals() const;
    // Chips ended per hour, from the first chip begun to now.
    double Chips_Per_Hour(const QDateTime& now) const;
    std::optional<uint64_t> Lot_Size() const { return Run_Job.Production.Rules.Lot_Size; }
    const std::deque<Chip_Line>& Last_Chips() const { return Chips; }
    const std::vector<Banner>& Banners() const { return Shown_Banners; }
    bool Alarm_Raised() const { return Alarm; }

    // How many chips the last chips list keeps.
    static constexpr size_t Chips_Kept = 50;

private:
    struct Ear;
    void Heard(Ear& ear, const Run_Event& event);
    // The sites, each able to start, as a round or each on its own.
    bool Begin(const std::vector<size_t>& sites, bool round);
    void On_Event(const Run_Event& event);
    void Open_Run();
    void Retire_Run();
    void Fill_Panel();
    void Fill_Counters();
    void Chip_Ended(Site& site, int number, const Run_Event& event); // number: the site's, from 1
    void Board_Idle(Site& site, int number, const Run_Event& event);
    void Apply_Rules(Site& site, int number);
    void Raise(Banner::Kind kind, int site, const Station_Message& text);
    void Clear(Banner::Kind kind, int site = 0);
    // Takes the banners of the kind and site away; how many there were.
    size_t Drop(Banner::Kind kind, int site);
    void Tell(const Station_Event& event);
    // The site's port (site from 1), "" for the line.
    std::string Port_Of(int site) const;
    bool Has(Banner::Kind kind) const;
    void Record(const std::string& port, const std::string& kind, const std::string& text,
                const Supervisor_Answer* approved = nullptr);
    // The job's closing in the trail, when it was opened there.
    void Record_Job_Closed();
    void Record_Act(const Trail_Act& act);
    std::function<void(const std::string&)> Hold_If_Not_Recorded();
    bool Approved(Supervised_Act act, const Supervisor_Answer* approved) const;
    bool Line_Held() const;
    // Not_Ready and Line_Not_Ready; image: whether a changed image's banner counts, which
    // a start looks at again itself.
    Station_Message Held_Because(bool image) const;
    Station_Message Line_Held_Because(bool image) const;
    void Tell_If_Shut();
    void Show_Next_Serial();
    void Changed() { Tell_Changed(); }

    std::function<void()> Tell_Changed;
    Line_Trust Trust;
    Supervisor_Check Supervisors;
    Station_Watcher* Watcher = nullptr;
    std::unique_ptr<QObject> Context; // what later work is queued on, gone with the station
    Job Run_Job;
    bool Loaded = false;
    std::string Job_Error;   // why the job as read cannot run
    Station_Message Open_Error; // why the run could not get ready: the log, a board
    std::unique_ptr<Ear> Run_Ear;
    std::unique_ptr<Gang_Run> Run;
    // The job's boards, this station's while its job is open: no other program drives them.
    std::shared_ptr<Port_Holds> Holds = std::make_shared<Port_Holds>();
    bool Closing = false;
    std::function<void()> Shut_Heard;
    // Runs given up (a stop, another job): each ends on its own and goes once it has.
    std::vector<std::pair<std::unique_ptr<Ear>, std::unique_ptr<Gang_Run>>> Ending_Runs;
    // The station's own calls to the log, away from the window's thread: a server that does
    // not answer never holds the window.
    std::unique_ptr<Station_Log> Log_Calls;
    int Job_Number = 0;      // the answers asked for an earlier job are not this one's
    int Look_Up_Number = 0;  // only the last look-up's answer is shown
    // The counter's next number once the log has answered; nothing in it while the log cannot be read.
    std::optional<std::optional<uint64_t>> Next_Number;
    Station_Message Story;
    bool Run_Ready = false;
    Job_Panel Shown;
    std::string Person;
    std::string Given_Name;
    std::vector<Site> Site_List;
    Run_Counts Earlier; // the runs of this job before the current one
    QDateTime First_Chip;
    int Alarm_From = 0; // chips judged (passed or failed of themselves) when the alarm was last acknowledged
    bool Alarm = false;
    bool Lot_Done = false;
    std::deque<Chip_Line> Chips;
    std::vector<Banner> Shown_Banners;
};

Station_Message State_Word(const Site& site);
// Why a supervisor's badge and PIN were refused, as the supervisor reads it.
Station_Message Refusal_Words(const Supervisor_Answer& answer);

} // namespace kvd
