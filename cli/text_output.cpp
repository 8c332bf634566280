/*
 * Turns each run event into terminal text through a Terminal. Operation results go to standard
 * output when Results is set; messages and exchanges go to standard error. A progress line is
 * redrawn every 100 ms from the latest Progress event of each board. Progress holds one slot per
 * port, filled by Progress events and emptied at the end of each round. The redraw timer starts
 * with the run unless the job needs no board, pauses from Ask until Asked, and stops with the run.
 */
#include "text_output.h"

#include "cli_texts.h"
#include "exit_codes.h"
#include "production_text_fill.h"
#include "result_text.h"
#include "run_texts.h"

#include <QString>

#include <algorithm>
#include <cstdio>

namespace kvd {

namespace T = Cli_Texts;

namespace {

// A board's result in the summary: "ok", or why and where, with its exit code. A chip that
// passed is not a failure because the log could not take its end: the log's error is said
// where it happened, and the row says what became of the chip.
std::string Summary_Result(const Board_Result& r)
{
    // Done is the only outcome shown as plain ok; every other outcome carries its exit code in
    // brackets.
    if (r.Outcome == Run_Outcome::Done)
        return Run_Texts::Ok;
    const std::string code = " (" + std::to_string(Exit_Code_Of(r.Outcome)) + ")";
    if (r.Passed && r.Log_Failed)
        return T::Passed_Not_Recorded + code;
    // For example, Reason "timeout", Step "erase" and code 4 give "timeout: erase (4)"; with no
    // step it is just "timeout (4)".
    return r.Reason + (r.Step.empty() ? "" : ": " + r.Step) + code;
}

// "   12.345 > 03": an exchange of --verbose.
std::string Exchange_Line(const Run_Event& event)
{
    char stamp[32];
    // %9.3f pads the seconds to nine characters with three decimals, so 12.345 prints as "
    // 12.345", then '>' for sent and '<' for received.
    std::snprintf(stamp, sizeof stamp, "%9.3f %c ", event.Seconds, event.Sent ? '>' : '<');
    return stamp + event.Text;
}

} // namespace

Text_Output::Text_Output(const kvd::Job& job, bool results, bool progress)
    : Job(job), Results(results), Term(job.Quiet, progress), Several(job.Ports.size() > 1), Progress(job.Ports.size())
{
    Since_Start.start();
    QObject::connect(&Redraw_Timer, &QTimer::timeout, [this] { Redraw(); });
}

void Text_Output::Say(const std::string& text) { Term.Err(T::Program + ": " + text); }

void Text_Output::Ask(const std::string& question)
{
    // The timer stops so no redraw lands on the question; Err wipes any drawn line before writing
    // it.
    Redraw_Timer.stop();
    Term.Err(question);
}

// Redrawing resumes at the same 100 ms pace as at the run's start.
void Text_Output::Asked() { Redraw_Timer.start(100); }

void Text_Output::Redraw()
{
    std::vector<Board_Progress> boards;
    for (const std::optional<Board_Progress>& board : Progress)
        if (board)
            boards.push_back(*board);
    // Only boards that have reported progress are passed; the second argument is true for a single
    // board, and elapsed milliseconds become seconds.
    Term.Draw(Progress_Line(boards, !Several, Since_Start.elapsed() / 1000.0));
}

void Text_Output::Summary(const std::vector<Board_Result>& boards)
{
    std::printf("\n%-24s %-40s %s\n", T::Summary_Port.c_str(), T::Summary_Result.c_str(), T::Summary_Time.c_str());
    for (const Board_Result& board : boards)
        std::printf("%-24s %-40s %s\n", board.Port.c_str(), Summary_Result(board).c_str(), Seconds(board.Seconds).c_str());
    std::fflush(stdout);
}

void Text_Output::On_Event(const Run_Event& event)
{
    using Kind = Run_Event::Kind;
    // Lines carry the port when there are several boards.
    const std::string prefix = Several && event.Board >= 0 ? event.Port + ": " : "";
    const auto out = [&](const std::string& line, bool failed) {
        if (Results)
            Term.Out(line, failed);
    };
    switch (event.What) {
    case Kind::Run_Started:
        if (!Needs_No_Board(Job))
            Redraw_Timer.start(100);
        break;
    case Kind::Run_Ready:
        Open = true;
        break;
    case Kind::Board_Unreachable:
        Say(event.Device + ": " + event.Text);
        break;
    case Kind::Log_Trouble:
        // While the boards open the log, each board meets what the others meet: said once.
        if (!Open) {
            // Texts repeated by several boards before Run_Ready are remembered and said once each,
            // without their detail; after that each board's trouble is said with its port,
            // followed by its detail when there is one.
            if (std::find(Said_While_Opening.begin(), Said_While_Opening.end(), event.Text) == Said_While_Opening.end()) {
                Said_While_Opening.push_back(event.Text);
                Say(event.Text);
            }
            break;
        }
        Say(prefix + event.Text);
        if (!event.Detail.empty())
            Say(prefix + event.Detail);
        break;
    case Kind::Note:
        if (event.File.empty())
            Say(prefix + event.Text);
        else
            Term.Err(prefix + T::Program + ": " + event.File + ": " + event.Text);
        break;
    case Kind::Progress:
        // at() throws for a board number out of range instead of writing past the vector.
        Progress.at(size_t(event.Board)) = Board_Progress{event.Port, event.Operation, event.Done, event.Total};
        break;
    case Kind::Operation_Ended:
        // Only the operation's own line counts as failed, when its code is not Ok; its extra lines
        // never do, so quiet drops them.
        out(prefix + Operation_Text(event.Operation) + ": " + event.Text, event.Code != Result_Code::Ok);
        for (const std::string& line : event.More)
            out(prefix + line, false);
        break;
    case Kind::Exchange:
        Term.Err(prefix + Exchange_Line(event));
        break;
    case Kind::Round_Ended:
        // The progress line is wiped and every slot cleared, so the next round starts with no
        // stale board.
        Term.Wipe();
        std::fill(Progress.begin(), Progress.end(), std::nullopt);
        // The summary table appears only with several boards, not under quiet, and not when
        // standard output carries JSON.
        if (Several && !Job.Quiet && Results)
            Summary(event.Boards);
        if (Job.Production.Repeat)
            out(Filled(T::Round_Counts, event.Counts.Round, event.Counts.Passed, event.Counts.Failed,
                       QString::number(event.Counts.Yield(), 'f', 1)),
                false);
        break;
    case Kind::Round_Refused:
        Say(event.Text);
        break;
    case Kind::Run_Ended:
        Redraw_Timer.stop();
        Term.Wipe();
        // Only an interruption says why the run ended; the other outcomes are already in the
        // results.
        if (event.Outcome == Run_Outcome::Interrupted)
            Say(event.Reason);
        break;
    case Kind::Board_Ready:
    case Kind::Chip_Begun:
    case Kind::Operation_Begun:
    case Kind::Chip_Ended:
    case Kind::Board_Idle:
        break;
    }
}

} // namespace kvd
