#include "run_command.h"

#include "cli_texts.h"
#include "exit_codes.h"
#include "gang_run.h"
#include "json_output.h"
#include "production_text_fill.h"
#include "round_prompt.h"
#include "saved_job.h"
#include "stop_signals.h"
#include "text_output.h"

#include <QEventLoop>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <set>

#include <unistd.h>

namespace kvd {

namespace T = Cli_Texts;

namespace {

// Hands each event to the renderers, and lets the command line wait for the ones it
// drives the run by.
class Run_Waiter : public Run_Observer {
public:
    Run_Waiter(Text_Output& text, Json_Output* json) : Text(text), Json(json) {}

    void On_Event(const Run_Event& event) override
    {
        Text.On_Event(event);
        if (Json)
            Json->On_Event(event);
        Opened = Opened || event.What == Run_Event::Kind::Run_Ready;
        Log_Troubled = Log_Troubled || event.What == Run_Event::Kind::Log_Trouble;
        if (event.What == Run_Event::Kind::Run_Ended) {
            Outcome = event.Outcome;
            if (event.Outcome == Run_Outcome::Interrupted)
                Stopped = event.Reason;
        }
        Refused = Refused || event.What == Run_Event::Kind::Round_Refused;
        Seen.insert(event.What);
        if (Awaited.count(event.What) || Outcome)
            Loop.quit();
    }
    // Runs the event loop until one of kinds, or the run's end, has come since the last wait.
    void Wait_For(std::set<Run_Event::Kind> kinds)
    {
        Awaited = std::move(kinds);
        const auto come = [&] {
            return Outcome || std::any_of(Awaited.begin(), Awaited.end(), [&](Run_Event::Kind kind) { return Seen.count(kind); });
        };
        if (!come())
            Loop.exec();
        Awaited.clear();
        Seen.clear();
    }

    std::optional<Run_Outcome> Outcome; // once the run has ended
    std::string Stopped;                // why it was stopped, when it was
    bool Opened = false;                // every board got ready: the job's opening is in the trail
    bool Log_Troubled = false;          // the log failed a board during the run
    bool Refused = false;               // a round was refused

private:
    Text_Output& Text;
    Json_Output* Json;
    std::set<Run_Event::Kind> Awaited, Seen;
    QEventLoop Loop;
};

// The trail's record of the job's closing, once the run has opened it there; a log that
// cannot take it is said, and the run's outcome stays what it was. A log that failed during
// the run (said then) is not asked again: a server that has stopped answering would hold
// the program's end for its whole connection time-out.
void Record_Job_Closed(const Job& job, const Run_Counts& counts, const std::string& stopped, bool log_troubled,
                       Text_Output& text)
{
    const Production_Settings& p = job.Production;
    if (!p.Trail_Job || p.Log.empty() || log_troubled)
        return;
    std::string error;
    const std::unique_ptr<Production_Log> log = Production_Log::Open(p.Log, error);
    if (log)
        log->Record_As(Station_Name(p.Station));
    if (!log || !log->Record_Act(Job_Closed_Act(job, "", counts.Passed, counts.Failed, stopped)))
        text.Say(log ? log->Error() : error);
}

} // namespace

int Run_Command(const Job& job, bool json)
{
    using Kind = Run_Event::Kind;
    Text_Output text(job, !json, !job.Quiet && Stderr_Is_Terminal());
    std::optional<Json_Output> machine;
    if (json)
        machine.emplace();
    Run_Waiter waiter(text, machine ? &*machine : nullptr);
    Gang_Run run(job, waiter);

    // Until every board has its log open no board has been sent anything and no chip
    // begun, and a server that does not answer a connection cannot be cut short (libpq's
    // connect time-out bounds it): a stop then ends the program at once.
    bool opening = true;
    std::unique_ptr<Stop_Signals> watch;
    if (!Needs_No_Board(job))
        watch = std::make_unique<Stop_Signals>([&](const std::string& why) {
            run.Stop(why);
            if (!opening)
                return;
            text.Say(why);
            if (machine) {
                Run_Event ended;
                ended.What = Kind::Run_Ended;
                ended.Outcome = Run_Outcome::Interrupted;
                ended.Reason = why;
                machine->On_Event(ended);
            }
            std::fflush(nullptr);
            _exit(Exit_Interrupted);
        });
    run.Open();
    waiter.Wait_For({Kind::Run_Ready});
    opening = false;

    Round_Prompt prompt([&](const std::string& line) {
        text.Say(Filled(T::Not_An_Answer, line));
        text.Ask(T::Next_Round);
    });
    while (run.Start_Round()) {
        waiter.Wait_For({Kind::Round_Ended, Kind::Round_Refused});
        // A list short of records ends the run, as a spent counter does: nothing began.
        if (!job.Production.Repeat || !run.Can_Begin() || waiter.Refused)
            break;
        text.Ask(T::Next_Round);
        const bool next = prompt.Next_Round([&] { return run.Stopped(); });
        text.Asked();
        if (!next)
            break;
    }
    run.Finish();
    waiter.Wait_For({});
    if (waiter.Opened)
        Record_Job_Closed(job, run.Counts(), waiter.Stopped, waiter.Log_Troubled, text);
    return Exit_Code_Of(waiter.Outcome.value_or(Run_Outcome::Interrupted));
}

} // namespace kvd
