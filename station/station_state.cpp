/*
 * Keeps a programming station's state for its window: the open job, each site's state, the banners
 * that hold the line, the counts and the latest chips, and passes station events to a watcher.
 * Open_Job reads and checks a job, resets the sites and opens a Gang_Run, whose events come back
 * through an Ear to Heard and On_Event; these move the sites through their states, apply the job's
 * stop rules and raise or clear banners. A run that is given up is kept in Ending_Runs until its
 * Run_Ended is heard, and is destroyed from the event loop, never inside its own event. Calls to
 * the log go through Station_Log, and an answer is dropped once Job_Number or Look_Up_Number has
 * moved on. Changes end by calling Changed.
 */
#include "station_state.h"

#include "checksums.h"
#include "production_text_fill.h"
#include "saved_job.h"
#include "station_log.h"
#include "station_texts.h"

#include <QFileInfo>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace kvd {

namespace T = Station_Texts;

// Hears one run: the station listens only to its current run, and lets a run it gave up
// go once that run has ended.
struct Station::Ear final : Run_Observer {
    explicit Ear(Station& owner) : Owner(owner) {}
    // Each event goes to Heard with the Ear itself, so Heard can tell the current run's events
    // from those of a run still ending.
    void On_Event(const Run_Event& event) override { Owner.Heard(*this, event); }
    Station& Owner;
};

Station_Message State_Word(const Site& site)
{
    // A site taken out is said as such whatever its state; a state outside the enum gives an empty
    // message.
    if (site.Out)
        return Said(T::Taken_Out);
    switch (site.State) {
    case Site_State::Idle: return Said(T::Idle);
    case Site_State::Waiting: return Said(T::Waiting);
    case Site_State::Working: return Said(T::Working);
    case Site_State::Passed: return Said(T::Pass);
    case Site_State::Failed: return Said(T::Fail);
    case Site_State::Unreachable: return Said(T::Unreachable);
    }
    return {};
}

namespace {

// A supervisor as the trail records one with an act: "" when none was asked.
std::string Supervisor_Named(const Supervisor_Answer* approved)
{
    if (!approved)
        return {};
    // With a name, the name and badge fill the Supervisor_Badge template; with no name, the badge
    // alone is recorded.
    return approved->Name.empty() ? approved->Badge : Filled(T::Supervisor_Badge, approved->Name, approved->Badge);
}

} // namespace

Station_Message Refusal_Words(const Supervisor_Answer& answer)
{
    using Kind = Supervisor_Answer::Kind;
    // Each refusal kind has its own text with the badge, and a lock also says for how long and
    // after how many wrong PINs. An approval or an unreadable answer falls through to the answer's
    // own text, said as it is.
    switch (answer.What) {
    case Kind::Unknown_Badge: return Said(T::Badge_Unknown, answer.Badge);
    case Kind::Wrong_Pin: return Said(T::Pin_Wrong, answer.Badge);
    case Kind::Locked:
        return Said(T::Badge_Locked, answer.Badge, answer.Locked_Seconds, Supervisor_Check::Wrong_Pins_To_Lock);
    case Kind::Approved:
    case Kind::Unreadable: break;
    }
    return Station_Message::Value(answer.Text);
}

Station::Station(std::function<void()> changed, Line_Trust trust)
    : Tell_Changed(std::move(changed)), Trust(std::move(trust)), Supervisors(Trust.Supervisors),
      Context(std::make_unique<QObject>()), Log_Calls(std::make_unique<Station_Log>())
{
}

// Closing the station records the open job's close act; Station_Log still writes an act asked
// before it goes.
Station::~Station() { Record_Job_Closed(); }

bool Station::Open_Job(const std::string& path, const Supervisor_Answer* approved)
{
    // No job opens while the station closes, nor without a supervisor's approval when one is
    // asked.
    if (Closing || !Approved(Supervised_Act::Open_Job, approved))
        return false;
    // While any site works, the current job is kept: a Job_Kept banner names the refused file and
    // nothing else changes.
    if (Working()) {
        Raise(Banner::Kind::Job_Kept, 0, Said(T::Job_Kept_Banner, QFileInfo(QString::fromStdString(path)).fileName()));
        Changed();
        return false;
    }
    // The old job records its close before its run is retired and its fields are overwritten, so
    // the close act carries the old job's totals.
    Record_Job_Closed();
    Retire_Run();
    // Loaded is set even for a job that fails to read or check; Job_Error then holds why, and
    // Line_Held_Because reports it.
    Loaded = true;
    Open_Error = {};
    Job job;
    Job_Error.clear();
    Read_Job_File(path, job, Job_Error);
    // A name given to the station replaces the job file's station name.
    if (!Given_Name.empty())
        job.Production.Station = Given_Name;
    // The line's trust comes first: a job it refuses says why, whatever else is wrong with it.
    std::optional<Job_Signer> signer;
    if (std::string refusal = Check_Signed_Job(path, Trust, signer); !refusal.empty())
        Job_Error = std::move(refusal);
    job.Production.Signer = signer;
    // The signed-load check runs only when the signature check found nothing, so only one reason
    // is kept.
    if (Job_Error.empty())
        Job_Error = Signed_Loads_Refusal(job);
    Run_Job = std::move(job);
    Run_Job.Production.Job_File = path;
    Run_Job.Reach_At_Open = true;
    Run_Job.Signature_First = true;
    // Later events and acts carry the station name that this job gives.
    Log_Calls->Record_As(Name());
    // One fresh site per port of the job, named after its port; the operator's site numbers are
    // the index + 1.
    Site_List.assign(Run_Job.Ports.size(), Site{});
    for (size_t i = 0; i < Site_List.size(); ++i)
        Site_List[i].Port = Run_Job.Ports[i].Name;
    // The counts of earlier runs, the alarm's base, the first chip's time and the chip list all
    // start over with the job.
    Earlier = {};
    First_Chip = {};
    Alarm = Lot_Done = false;
    Alarm_From = 0;
    Chips.clear();
    // Every banner shown is dropped, and the watcher is told that each one is cleared.
    for (const Banner& banner : std::exchange(Shown_Banners, {}))
        Tell({Station_Event::Kind::Banner_Cleared, banner.Site, {}, banner.What, {}});
    // Moving both numbers on makes any answer still coming from the log for the old job, or for an
    // old look-up, be ignored.
    ++Job_Number;
    ++Look_Up_Number;
    // An empty Next_Number shows as asking the log until the new counter answers.
    Next_Number.reset();
    Story = {};
    Fill_Panel();
    // Only a job with no error records its opening acts and opens a run; otherwise the panel shows
    // it and the station stays not ready.
    if (Job_Error.empty()) {
        for (const Trail_Act& act : Job_Opened_Acts(Run_Job, Person, Supervisor_Named(approved)))
            Record_Act(act);
        Open_Run();
    }
    Changed();
    // Returns whether the job loaded without error; the window is told of the change either way.
    return Job_Error.empty();
}

void Station::Fill_Panel()
{
    const Production_Settings& p = Run_Job.Production;
    Shown = {};
    Shown.Name = Station_Message::Value(QFileInfo(QString::fromStdString(p.Job_File)).fileName().toStdString());
    // Without a part, only the job's file name is shown; the other fields and the counters stay
    // cleared.
    if (!Run_Job.Part)
        return;
    Shown.Part = Station_Message::Value(Run_Job.Part->Part_Name);
    if (!p.Image.empty()) {
        const std::string name = QFileInfo(QString::fromStdString(p.Image)).fileName().toStdString();
        const std::string pinned = Crc_Digits(p.Image_Crc);
        std::string error;
        const Job_Step* step = Image_Step(Run_Job);
        // The image's CRC is read afresh from the file on each fill. With no image step, or a file
        // that cannot be read, it is said to be unreadable; otherwise it is compared with the
        // pinned CRC.
        const std::optional<uint32_t> now = step ? File_Crc(*step, *Run_Job.Part, error) : std::nullopt;
        Shown.Image = !now                  ? Said(T::Image_Unreadable, name, pinned)
                      : *now == p.Image_Crc ? Said(T::Image_Matches, name, pinned)
                                            : Said(T::Image_Differs, name, pinned, Crc_Digits(*now));
    }
    // As the job file says them, each operation's word in the operator's language.
    Station_Message operations;
    for (const Job_Step& step : Run_Job.Steps) {
        const std::string stored =
            Stored_Operation(step, QFileInfo(QString::fromStdString(step.File)).fileName().toStdString());
        const std::string word = Operation_Text(step.Operation);
        // When the step has no format and the stored text begins with the operation's word, only
        // that word is translated and the rest is kept. For example, with the word "verify" and a
        // stored "verify image.hex", the message says the translated "verify" followed by "
        // image.hex".
        const Station_Message said =
            !step.Format && stored.rfind(word, 0) == 0
                ? Station_Message([word, rest = QString::fromStdString(stored.substr(word.size()))](Station_Message::In in) {
                      return Operation_Words(word, in) + rest;
                  })
                : Station_Message::Value(stored);
        // Operations are joined pair by pair: steps A, B and C give Detail_And(Detail_And(A, B),
        // C), each join said in the language asked for.
        operations = operations.Empty() ? said : Said(T::Detail_And, operations, said);
    }
    Shown.Operations = operations;
    Station_Message fields;
    for (const Chip_Field& field : p.Fields) {
        const Station_Message said = Station_Message::Value(Chip_Field_Text(field));
        fields = fields.Empty() ? said : Said(T::Detail_And, fields, said);
    }
    // No fields, like no log, is said as None.
    Shown.Fields = fields.Empty() ? Said(T::None) : fields;
    Shown.Log = p.Log.empty() ? Said(T::None) : Station_Message::Value(p.Log);
    Shown.Signed = p.Signer ? Said(T::Signed_By, p.Signer->Name, p.Signer->Key_Id, Signed_Time_Text(*p.Signer))
                            : Said(T::Not_Signed);
    Fill_Counters();
}

// What moves with each chip: the counter's next number, asked of the log (the last one
// known is shown meanwhile), and the lot.
void Station::Fill_Counters()
{
    const Production_Settings& p = Run_Job.Production;
    // The last number known is shown at once, and the log's answer replaces it later.
    Show_Next_Serial();
    if (p.Serial)
        Log_Calls->Next_Serial(p.Log, Run_Counter(Run_Job), p.Serial_Start,
                               [this, job = Job_Number](const std::optional<uint64_t>& next) {
                                   // An answer that arrives after another job was opened is
                                   // dropped, because Open_Job moved Job_Number on.
                                   if (job != Job_Number)
                                       return;
                                   Next_Number = next;
                                   Show_Next_Serial();
                                   Changed();
                               });
    // The lot is shown as the passed chips out of its size, for example 40 of 100.
    Shown.Lot = p.Rules.Lot_Size ? Said(T::Lot_Of, Totals().Passed, *p.Rules.Lot_Size) : Said(T::None);
}

void Station::Show_Next_Serial()
{
    const Production_Settings& p = Run_Job.Production;
    if (!p.Serial) {
        Shown.Serial = Said(T::None);
        return;
    }
    // Three cases: no answer yet (asking the log), a number, or an answer of nothing because the
    // log could not be read (unknown).
    const Station_Message next = !Next_Number   ? Said(T::Asking_The_Log)
                                 : *Next_Number ? Message_Part(**Next_Number)
                                                : Said(T::Unknown);
    Shown.Serial = Said(T::Serial_Next, Serial_Field_Text(*p.Serial), next);
}

void Station::Open_Run()
{
    // No new run is opened while the station closes.
    if (Closing)
        return;
    // Any current run is retired first, so only one run is current and the others wait in
    // Ending_Runs.
    Retire_Run();
    Open_Error = {};
    // Each run gets a fresh Ear: Heard compares Ears, so events from older runs do not move the
    // sites.
    Run_Ear = std::make_unique<Ear>(*this);
    Run = std::make_unique<Gang_Run>(Run_Job, *Run_Ear, Holds);
    Run->Set_Operator(Person);
    // Reachable sites go back to idle until Run_Ready moves them, and the unreachable ones, to
    // waiting.
    for (Site& site : Site_List)
        if (site.State != Site_State::Unreachable) {
            site.State = Site_State::Idle;
            site.Reason.clear(); // an idle site's reason is why its last start began no chip
        }
    // The run is opened only after its observer and operator are set, so its first events reach
    // this station.
    Run->Open();
}

// The current run is given up: its counts join the job's, and it goes once it has ended.
void Station::Retire_Run()
{
    Run_Ready = false;
    if (!Run)
        return;
    // Its counts join Earlier before it goes, so Totals keeps them. The run and its Ear live on in
    // Ending_Runs until its Run_Ended is heard.
    Earlier += Run->Counts();
    Run->Finish();
    Ending_Runs.emplace_back(std::move(Run_Ear), std::move(Run));
}

std::string Station::Name() const { return Station_Name(Loaded ? Run_Job.Production.Station : Given_Name); }

void Station::Set_Operator(const std::string& name)
{
    // Whitespace around the name is trimmed; an empty name keeps the station not ready
    // (Operator_First).
    Person = QString::fromStdString(name).trimmed().toStdString();
    if (Run)
        Run->Set_Operator(Person);
    Changed();
}

bool Station::Line_Held() const
{
    // The line is held by an unacknowledged alarm, a completed lot, a lost log or a changed image.
    // Banners for a site out, a board lost or a short list do not hold it.
    return Alarm || Lot_Done || Has(Banner::Kind::Log_Lost) || Has(Banner::Kind::Image_Changed);
}

bool Station::Ready() const { return Not_Ready().Empty(); }

Station_Message Station::Not_Ready() const { return Held_Because(true); }

Station_Message Station::Line_Not_Ready() const { return Line_Held_Because(true); }

Station_Message Station::Held_Because(bool image) const
{
    const Station_Message line = Line_Held_Because(image);
    // The line's own reasons come before a missing operator.
    return !line.Empty() ? line : Person.empty() ? Said(T::Operator_First) : Station_Message();
}

Station_Message Station::Line_Held_Because(bool image) const
{
    // The checks run in order: no job, the job's error, the run's open error, a run stopping, a
    // run not ready, then the holding banners by kind. The first one found is said; with image
    // false, a changed image is skipped.
    if (!Loaded)
        return Said(T::No_Job);
    if (!Job_Error.empty())
        return Station_Message::Value(Job_Error);
    if (!Open_Error.Empty())
        return Open_Error;
    if (Run && Run->Stopped())
        return Said(T::Stopping);
    if (!Run || !Run_Ready)
        return Said(T::Opening);
    for (Banner::Kind kind : {Banner::Kind::Image_Changed, Banner::Kind::Log_Lost, Banner::Kind::Yield_Alarm,
                              Banner::Kind::Lot_Complete})
        for (const Banner& banner : Shown_Banners)
            if (banner.What == kind && (image || kind != Banner::Kind::Image_Changed))
                return banner.Text;
    return {};
}

// A site past the run's boards, or with no run at all, is not busy.
bool Station::Busy(size_t site) const { return Run && site < Run->Boards() && Run->Busy(site); }

size_t Station::Working() const
{
    size_t working = 0;
    for (size_t site = 0; site < Site_List.size(); ++site)
        working += Busy(site);
    return working;
}

bool Station::Can_Start(size_t site) const { return Start_Refusal({site}).Empty(); }

Station_Message Station::Start_Refusal(const std::vector<size_t>& sites) const
{
    if (Closing)
        return Said(T::Stopping);
    // A changed image's banner keeps nothing from starting: each start looks at the image again.
    if (const Station_Message held = Held_Because(false); !held.Empty())
        return held;
    // Run is not null here, because Held_Because says Opening when there is none.
    if (!Run->Can_Begin())
        return Said(T::Opening);
    for (size_t i = 0; i < sites.size(); ++i) {
        const size_t site = sites[i];
        if (site >= Site_List.size())
            return Said(T::No_Such_Site, site + 1, Site_List.size());
        // A site listed twice is refused at its second place, since the count looks only at the
        // sites before i.
        if (std::count(sites.begin(), sites.begin() + long(i), site))
            return Said(T::Site_Twice, site + 1);
        if (Busy(site))
            return Said(T::Site_Working, site + 1);
        if (Site_List[site].Out)
            return Said(T::Site_Is_Out, site + 1);
    }
    if (const std::optional<uint64_t> lot = Lot_Size()) {
        // Working sites are taken from the lot along with the passed chips. For example, with a
        // lot of 100, 95 passed and 3 working, taken is 98, so starting 3 more sites is refused
        // with a room of 2.
        const uint64_t taken = uint64_t(Totals().Passed) + Working();
        if (taken + sites.size() > *lot)
            return Said(T::Lot_Room, *lot > taken ? *lot - taken : 0);
    }
    return {};
}

bool Station::Start_All()
{
    if (Closing)
        return false;
    // A run that could not get ready (even one still ending), or whose log stopped recording,
    // is opened again once no site works: a board plugged back in or let go by another
    // program, a log back (which then takes the chips' ends the journal kept).
    const bool idle = !Working();
    // A run has failed when there is none at all, or when it is not ready and gave an open error.
    const bool failed = !Run || (!Run_Ready && !Open_Error.Empty());
    if (Loaded && Job_Error.empty() && (failed || (Has(Banner::Kind::Log_Lost) && idle))) {
        Open_Run();
        Changed();
        return false;
    }
    // Up to the lot's room, each site that can start, while the others work.
    std::vector<size_t> sites;
    // Each site is tried with those already kept, and one that is refused (out, working or past
    // the lot's room) is popped. With room for 2 and four idle sites, sites 1 and 2 start.
    for (size_t i = 0; i < Site_List.size(); ++i) {
        sites.push_back(i);
        if (!Start_Refusal(sites).Empty())
            sites.pop_back();
    }
    return Begin(sites, true);
}

bool Station::Start_Site(size_t site) { return Begin({site}, false); }

// Together as a round, which ends once they all have, when no other site works.
bool Station::Start_Sites(const std::vector<size_t>& sites)
{
    // The sites start as a round only when there is more than one and no site is working;
    // otherwise each starts on its own.
    return Begin(sites, sites.size() > 1 && !Working());
}

// A round of sites joins one under way; the run leaves out a site whose board another
// program has taken meanwhile (Busy says which began).
bool Station::Begin(const std::vector<size_t>& sites, bool round)
{
    // All the sites are checked together before any starts, so a single refusal starts none.
    if (sites.empty() || !Start_Refusal(sites).Empty())
        return false;
    std::vector<size_t> started;
    if (round) {
        if (!Run->Start_Round(sites))
            return false;
        // After a round, the sites that began are those the run calls busy; a board that another
        // program took is left out.
        std::copy_if(sites.begin(), sites.end(), std::back_inserter(started), [&](size_t site) { return Run->Busy(site); });
    } else {
        for (size_t site : sites)
            if (Run->Start_Board(site))
                started.push_back(site);
    }
    for (size_t site : started)
        Tell({Station_Event::Kind::Site_Busy, int(site) + 1, Site_List[site].Port, {}, {}});
    // Any start that passed the checks clears a Job_Kept banner, even if no board began.
    Clear(Banner::Kind::Job_Kept);
    // The run looked at the image before it started anything: it is the job's again.
    if (!started.empty() && Has(Banner::Kind::Image_Changed)) {
        Clear(Banner::Kind::Image_Changed);
        Fill_Panel();
    }
    Changed();
    return !started.empty();
}

void Station::Stop() { Stop(T::Stop_Reason); }

void Station::Stop(const std::string& why)
{
    if (!Run)
        return;
    // The run is finished but stays current until its Run_Ended is heard, and On_Event then
    // retires it.
    Run->Stop(why);
    Run->Finish();
    Record("", T::Event_Stopped, why);
    Tell({Station_Event::Kind::Line_Stopped, 0, {}, Banner::Kind::Stopped, why});
    Changed();
}

void Station::Shut_Down(std::function<void()> ended)
{
    // Closing keeps new jobs, runs and starts from beginning from here on.
    Closing = true;
    Shut_Heard = std::move(ended);
    if (Run) {
        Run->Stop(T::Closing_Reason);
        Run->Finish();
    }
    // Never inside the caller's own call: the window that asks is still closing.
    QMetaObject::invokeMethod(Context.get(), [this] { Tell_If_Shut(); }, Qt::QueuedConnection);
    Changed();
}

void Station::Tell_If_Shut()
{
    if (!Shut() || !Shut_Heard)
        return;
    // The callback is moved out and cleared before it runs, so a later call finds none and it is
    // told only once.
    const std::function<void()> heard = std::move(Shut_Heard);
    Shut_Heard = nullptr;
    heard();
}

void Station::Put_Back(size_t site, const Supervisor_Answer* approved)
{
    // Only a site that is out is put back, and only with approval when one is asked.
    if (site >= Site_List.size() || !Site_List[site].Out || !Approved(Supervised_Act::Put_Back, approved))
        return;
    Site& s = Site_List[site];
    s.Out = false;
    // Its failures in a row start over, so the next failure does not take it out again at once.
    s.Failures_In_A_Row = 0;
    Clear(Banner::Kind::Site_Out, int(site) + 1);
    Record(s.Port, T::Event_Site_Back, T::Site_Back_Text, approved);
    Changed();
}

void Station::Acknowledge(const Supervisor_Answer* approved)
{
    if (!Alarm || !Approved(Supervised_Act::Acknowledge, approved))
        return;
    Alarm = false;
    const Run_Counts totals = Totals();
    // From here on the alarm counts only new judged chips. For example, with 50 judged now and
    // After 20, it can next sound at 70.
    Alarm_From = totals.Passed + totals.Chip_Failed;
    Clear(Banner::Kind::Yield_Alarm);
    Record("", T::Event_Acknowledged, T::Acknowledged_Text, approved);
    Changed();
}

bool Station::Lot_Open() const
{
    const Run_Counts totals = Totals();
    // A lot is open only in a job with a lot size, once any chip has ended and while the lot is
    // not complete.
    return Loaded && Lot_Size() && !Lot_Done && totals.Passed + totals.Failed > 0;
}

bool Station::Asks_Supervisor(Supervised_Act act) const
{
    // Another job while a lot is open, or once it is complete: the next job begins a new lot.
    return Supervisors.Named() && (act != Supervised_Act::Open_Job || Lot_Open() || (Loaded && Lot_Done));
}

bool Station::Approved(Supervised_Act act, const Supervisor_Answer* approved) const
{
    // When no supervisor is asked, a null approved is enough.
    return !Asks_Supervisor(act) || (approved && approved->Approved());
}

Supervisor_Answer Station::Check_Supervisor(const std::string& badge, std::string& pin, const std::string& act)
{
    Supervisor_Answer answer = Supervisors.Check(badge, pin);
    // Only refusals are recorded here; an approved act names its supervisor when it records
    // itself.
    if (!answer.Approved())
        Record("", T::Event_Supervisor_Refused, Filled(T::Supervisor_Refused_Text, act, answer.Text), &answer);
    return answer;
}

Run_Counts Station::Totals() const
{
    Run_Counts totals = Earlier;
    if (Run)
        totals += Run->Counts();
    return totals;
}

double Station::Chips_Per_Hour(const QDateTime& now) const
{
    const Run_Counts totals = Totals();
    const qint64 ms = First_Chip.isValid() ? First_Chip.msecsTo(now) : 0;
    // For example, 30 chips 900000 ms after the first one began gives 30 × 3600000 / 900000 = 120
    // per hour; before any chip, the rate is 0.
    return ms > 0 ? (totals.Passed + totals.Failed) * 3600000.0 / double(ms) : 0.0;
}

void Station::Heard(Ear& ear, const Run_Event& event)
{
    // Only the current run's events change the station and reach the watcher; a retired run is
    // heard only for its end.
    if (&ear == Run_Ear.get()) {
        On_Event(event);
        if (Watcher)
            Watcher->On_Run_Event(event);
    }
    if (event.What != Run_Event::Kind::Run_Ended)
        return;
    // Not inside its own event: a run that has ended goes from the event loop.
    QMetaObject::invokeMethod(
        Context.get(),
        [this, gone = &ear] {
            // The run and its Ear go together; a shut down that is waiting on the runs may then be
            // told.
            Ending_Runs.erase(std::remove_if(Ending_Runs.begin(), Ending_Runs.end(),
                                             [&](const auto& run) { return run.first.get() == gone; }),
                              Ending_Runs.end());
            Tell_If_Shut();
        },
        Qt::QueuedConnection);
}

void Station::On_Event(const Run_Event& event)
{
    using Kind = Run_Event::Kind;
    // A negative board, or one past the site list, gives no site, and the events that need a site
    // skip it.
    Site* site = event.Board >= 0 && size_t(event.Board) < Site_List.size() ? &Site_List[size_t(event.Board)] : nullptr;
    const int number = event.Board + 1;
    switch (event.What) {
    case Kind::Run_Ready:
        Run_Ready = true;
        for (Site& s : Site_List)
            if (s.State == Site_State::Idle || s.State == Site_State::Unreachable)
                s.State = Site_State::Waiting;
        Clear(Banner::Kind::Stopped);
        Clear(Banner::Kind::Log_Lost);
        Fill_Counters(); // the log may have come back: its counter as it stands
        break;
    case Kind::Board_Unreachable:
        if (!site)
            break;
        site->State = Site_State::Unreachable;
        site->Reason = event.Text;
        // Before the run is ready, a lost board is the run's open error, and Start_All opens the
        // run again; after that, only the site shows it.
        if (!Run_Ready)
            Open_Error = Said(event.Code == Result_Code::Port_Held ? T::Board_Held : T::Board_Banner, number,
                              site->Port, event.Text);
        break;
    case Kind::Note:
        if (event.Code == Result_Code::Image_Changed) {
            Raise(Banner::Kind::Image_Changed, 0, Said(T::Image_Banner, event.Text));
            Fill_Panel(); // the job panel shows the file as it is now
        }
        break;
    case Kind::Log_Trouble: {
        const std::string text = event.Detail.empty() ? event.Text : Filled(T::Log_Kept, event.Text, event.Detail);
        // Log trouble before the run is ready keeps it from being ready; after that, a Log_Lost
        // banner holds the line.
        if (!Run_Ready)
            Open_Error = Said(T::Log_Unchecked, text);
        else
            Raise(Banner::Kind::Log_Lost, 0, Said(T::Log_Banner, text));
        break;
    }
    case Kind::Round_Refused:
        // Nothing began: the sites are free for the next START.
        Raise(event.Code == Result_Code::Log_Lost ? Banner::Kind::Log_Lost : Banner::Kind::List_Short, 0,
              Said(event.Code == Result_Code::Log_Lost ? T::Log_Banner : T::List_Short_Banner, event.Text));
        break;
    case Kind::Chip_Begun:
        Clear(Banner::Kind::List_Short);
        // The first chip of the job starts the clock for Chips_Per_Hour.
        if (!First_Chip.isValid())
            First_Chip = QDateTime::currentDateTime();
        if (site)
            site->Serial = event.Serial;
        break;
    case Kind::Operation_Begun:
        if (!site)
            break;
        // A site already working keeps its serial and reason across its operations.
        if (site->State != Site_State::Working) { // a new start: the last chip's words go
            site->Serial.reset();
            site->Reason.clear();
        }
        site->State = Site_State::Working;
        site->Operation = Operation_Text(event.Operation);
        site->Done = site->Total = 0;
        Clear(Banner::Kind::Board_Lost, number);
        break;
    case Kind::Progress:
        if (site) {
            site->Done = event.Done;
            site->Total = event.Total;
        }
        break;
    case Kind::Operation_Ended:
        if (site && event.Code != Result_Code::Ok) {
            site->Operation = Operation_Text(event.Operation);
            site->Reason = event.Reason.empty() ? event.Text : event.Reason;
        }
        // The banner is raised only once, since an Image_Changed note may already have raised it.
        if (event.Code == Result_Code::Image_Changed && !Has(Banner::Kind::Image_Changed)) {
            Raise(Banner::Kind::Image_Changed, 0, Said(T::Image_Banner, event.Reason));
            Fill_Panel(); // the job panel shows the file as it is now
        }
        break;
    case Kind::Chip_Ended:
        if (site)
            Chip_Ended(*site, number, event);
        break;
    case Kind::Board_Idle:
        if (site)
            Board_Idle(*site, number, event);
        break;
    case Kind::Run_Ended: {
        // Whether the run was stopped is read before Retire_Run moves it away.
        const bool stopped = Run->Stopped();
        Retire_Run();
        // A stopped run, while nothing else holds the line, shows Stopped and gets a new run from
        // the event loop. A held line has no run until Start_All opens one.
        if (stopped && !Line_Held()) {
            Raise(Banner::Kind::Stopped, 0, Said(T::Stopped_Banner));
            // From the event loop: the run that ended is not yet gone from its event.
            QMetaObject::invokeMethod(
                Context.get(),
                [this] {
                    // These are checked again there, because a job opened or a shut down may have
                    // come between.
                    if (!Run && Loaded && Job_Error.empty() && !Closing) {
                        Open_Run();
                        Changed();
                    }
                },
                Qt::QueuedConnection);
        }
        break;
    }
    default:
        break;
    }
    Changed();
}

void Station::Chip_Ended(Site& site, int number, const Run_Event& event)
{
    const Board_Result& result = event.Result;
    const bool passed = result.Outcome == Run_Outcome::Done;
    // Each chip counts on its site as passed or failed.
    ++(passed ? site.Passed : site.Failed);
    // Only the chip's own failures are in a row: a stop, a board's or the log's fault says
    // nothing of the socket (a board that is gone takes its site out by its own rule).
    if (passed)
        site.Failures_In_A_Row = 0;
    else if (Cause_Of(result) == Chip_Cause::Chip)
        ++site.Failures_In_A_Row;
    Chip_Line line{QDateTime::currentDateTime(), number, result.Serial, passed, {}};
    // A failure names the operation it failed at along with the site's reason, or else says the
    // result's own reason.
    if (!passed)
        line.Reason = site.Reason.empty() ? Station_Message::Value(result.Reason)
                                          : Said(T::Failed_At, Operation_Word(result.Step), site.Reason);
    Chips.push_front(line);
    // Only the newest Chips_Kept chips are kept, newest first.
    if (Chips.size() > Chips_Kept)
        Chips.pop_back();
    // The rules run before Fill_Counters, so the lot shown already counts this chip.
    Apply_Rules(site, number);
    Fill_Counters();
}

void Station::Board_Idle(Site& site, int number, const Run_Event& event)
{
    const Board_Result& result = event.Result;
    // The chip of this start passed, though the log may not have taken its end (the log's
    // banner says what to do): PASS is said of that chip alone, never inferred.
    if (result.Passed) {
        site.State = Site_State::Passed;
        return;
    }
    // A start that began no chip (the log refused it, a stop cut its wait) is no FAIL and
    // no PASS: the site is idle, and says why.
    const bool begun = result.Chip || result.Outcome == Run_Outcome::Chip_Failed;
    if (!begun && (result.Code == Result_Code::Log_Lost || result.Outcome == Run_Outcome::Interrupted)) {
        site.State = Site_State::Idle;
        site.Reason = result.Reason;
        return;
    }
    switch (result.Outcome) {
    case Run_Outcome::Done: site.State = Site_State::Passed; break;
    case Run_Outcome::Unreachable:
        if (site.Reason.empty())
            site.Reason = result.Reason;
        // A board unreachable because the log was lost makes the site failed, not a lost board.
        if (result.Code == Result_Code::Log_Lost) {
            site.State = Site_State::Failed;
            break;
        }
        site.State = Site_State::Unreachable;
        Raise(Banner::Kind::Board_Lost, number, Said(T::Board_Banner, number, site.Port, site.Reason));
        break;
    default:
        site.State = Site_State::Failed;
        site.Operation = result.Step;
        // An interrupted start's reason replaces an earlier one; otherwise the first reason heard
        // is kept.
        if (site.Reason.empty() || result.Outcome == Run_Outcome::Interrupted)
            site.Reason = result.Reason;
        break;
    }
}

// The job's stop rules, once a chip has ended.
void Station::Apply_Rules(Site& site, int number)
{
    const Line_Rules& rules = Run_Job.Production.Rules;
    // For example, with Failures_In_A_Row at 3, a third chip failure in a row takes the site out
    // until Put_Back.
    if (rules.Failures_In_A_Row && !site.Out && site.Failures_In_A_Row >= *rules.Failures_In_A_Row) {
        site.Out = true;
        const Station_Message text = Said(T::Site_Out_Banner, number, site.Port, site.Failures_In_A_Row);
        Raise(Banner::Kind::Site_Out, number, text);
        Record(site.Port, T::Event_Site_Out, text.English());
    }
    const Run_Counts totals = Totals();
    const int chips = totals.Passed + totals.Chip_Failed; // those judged: the yield's
    // For example, with After 20, Percent 90 and Alarm_From 0, the alarm sounds at the first end
    // where 20 or more chips are judged and the yield is below 90. It is raised once, until
    // Acknowledge.
    if (rules.Alarm && !Alarm && chips - Alarm_From >= rules.Alarm->After && totals.Yield() < rules.Alarm->Percent) {
        Alarm = true;
        const Station_Message text = Said(T::Yield_Banner, QString::number(totals.Yield(), 'f', 1),
                                          QString::number(rules.Alarm->Percent), chips);
        Raise(Banner::Kind::Yield_Alarm, 0, text);
        Record("", T::Event_Yield_Alarm, text.English());
    }
    // The lot is complete once passed chips reach its size; only opening a job clears Lot_Done.
    if (rules.Lot_Size && !Lot_Done && uint64_t(totals.Passed) >= *rules.Lot_Size) {
        Lot_Done = true;
        const Station_Message text = Said(T::Lot_Banner, totals.Passed);
        Raise(Banner::Kind::Lot_Complete, 0, text);
        Record("", T::Event_Lot_Complete, text.English());
    }
}

void Station::Raise(Banner::Kind kind, int site, const Station_Message& text)
{
    // A banner of the same kind and site is replaced, so there is at most one of each.
    Drop(kind, site);
    Shown_Banners.push_back({kind, site, text});
    const std::string english = text.English();
    Tell({Station_Event::Kind::Banner_Raised, site, Port_Of(site), kind, english});
    // What holds the line until someone acts.
    if (kind == Banner::Kind::Yield_Alarm || kind == Banner::Kind::Lot_Complete || kind == Banner::Kind::Log_Lost
        || kind == Banner::Kind::Image_Changed)
        Tell({Station_Event::Kind::Line_Stopped, 0, {}, kind, english});
}

void Station::Clear(Banner::Kind kind, int site)
{
    // The watcher is told only when a banner was actually dropped.
    if (!Drop(kind, site))
        return;
    Tell({Station_Event::Kind::Banner_Cleared, site, Port_Of(site), kind, {}});
}

std::string Station::Port_Of(int site) const
{
    // Sites are numbered from 1; site 0 stands for the whole line and has no port.
    return site > 0 && size_t(site) <= Site_List.size() ? Site_List[size_t(site - 1)].Port : "";
}

size_t Station::Drop(Banner::Kind kind, int site)
{
    const auto gone = std::remove_if(Shown_Banners.begin(), Shown_Banners.end(),
                                     [&](const Banner& b) { return b.What == kind && b.Site == site; });
    const auto count = size_t(Shown_Banners.end() - gone);
    Shown_Banners.erase(gone, Shown_Banners.end());
    return count;
}

void Station::Tell(const Station_Event& event)
{
    if (Watcher)
        Watcher->On_Station_Event(event);
}

bool Station::Has(Banner::Kind kind) const
{
    return std::any_of(Shown_Banners.begin(), Shown_Banners.end(), [&](const Banner& b) { return b.What == kind; });
}

// A line event or an act goes to the job's log at once, through the station's own
// connection; one the log cannot take holds the line as a lost log does.
std::function<void(const std::string&)> Station::Hold_If_Not_Recorded()
{
    return [this, job = Job_Number](const std::string& error) {
        // Success, or an answer for an older job, changes nothing.
        if (error.empty() || job != Job_Number)
            return;
        Raise(Banner::Kind::Log_Lost, 0, Said(T::Log_Banner, error));
        Changed();
    };
}

void Station::Record(const std::string& port, const std::string& kind, const std::string& text,
                     const Supervisor_Answer* approved)
{
    const std::string& log = Run_Job.Production.Log;
    // A job with no log records nothing.
    if (log.empty())
        return;
    Log_Calls->Record(log, {port, kind, text, Person, Supervisor_Named(approved)}, Hold_If_Not_Recorded());
}

void Station::Record_Job_Closed()
{
    // A job that did not load cleanly recorded no opening, so it records no close either.
    if (!Loaded || !Job_Error.empty())
        return;
    const Run_Counts totals = Totals();
    Record_Act(Job_Closed_Act(Run_Job, Person, totals.Passed, totals.Failed, ""));
}

void Station::Record_Act(const Trail_Act& act)
{
    const std::string& log = Run_Job.Production.Log;
    if (!log.empty())
        Log_Calls->Record_Act(log, act, Hold_If_Not_Recorded());
}

void Station::Look_Up(const std::string& serial)
{
    // Each look-up takes a new number, and an answer that arrives after a newer look-up or a job
    // opening is dropped.
    const int asked = ++Look_Up_Number;
    const std::string& location = Run_Job.Production.Log;
    bool whole = false;
    const QString text = QString::fromStdString(serial).trimmed();
    // The serial must be a whole unsigned number once trimmed. For example, " 42 " looks up 42,
    // while "4x2" is said back as it was typed.
    const qulonglong number = text.toULongLong(&whole);
    if (location.empty()) {
        Story = Said(T::Look_Up_Needs_Log);
    } else if (!whole) {
        Story = Said(T::Look_Up_Number, text);
    } else {
        Story = Said(T::Looking_Up, number);
        Log_Calls->Look_Up(location, number, Run_Job.Production.Counter, [this, asked](const std::string& answer) {
            if (asked != Look_Up_Number)
                return;
            Story = Station_Message::Value(answer);
            Changed();
        });
    }
    Changed();
}

} // namespace kvd
