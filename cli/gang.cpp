#include "gang.h"

#include "board_run.h"
#include "checksums.h"
#include "cli_texts.h"
#include "job_files.h"
#include "production_board.h"
#include "production_text_fill.h"
#include "progress_line.h"
#include "result_text.h"
#include "round_prompt.h"
#include "terminal_output.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>

namespace kvd {

namespace T = Cli_Texts;

namespace {

// Threads, not a process per board: the job is read and its files checked once, and
// progress and the summary are plain memory. Boards share nothing they write: each
// builds its link, state and dispatcher inside its own thread, reads the job, and hands
// its lines to this thread's queue.
std::atomic<bool> Stop_Requested{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler may only touch a lock-free flag");

extern "C" void On_Stop_Signal(int signal)
{
    Stop_Requested.store(true);
    std::signal(signal, SIG_DFL); // a second Ctrl-C ends the program at once
}

struct Board_Slot {
    Port_Choice Port;
    // Written by the board's thread, read by the progress line: one snapshot under
    // the lock, so the line never meets one operation's count with another's total.
    std::mutex Progress_Lock;
    std::optional<Board_Progress> Progress;
    // Written by the board's thread before it reports, read after.
    bool Ready = false; // the board can record its chips
    Board_Result Result;
};

// The rounds of a run: this thread opens each, the boards' threads wait for it.
class Round_Gate {
public:
    // Blocks until a round after the first done has opened (true) or the run ends (false).
    bool Wait(int done)
    {
        std::unique_lock<std::mutex> hold(Lock);
        Changed.wait(hold, [&] { return Opened > done || Ended; });
        return !Ended;
    }
    void Open_Next() { Change([&] { ++Opened; }); }
    void End() { Change([&] { Ended = true; }); }

private:
    template <typename F> void Change(F&& change)
    {
        {
            const std::lock_guard<std::mutex> hold(Lock);
            change();
        }
        Changed.notify_all();
    }
    std::mutex Lock;
    std::condition_variable Changed;
    int Opened = 0;
    bool Ended = false;
};

// A board's reports, queued to the main thread; lines carry the port when there are
// several boards.
class Slot_Output : public Run_Output {
public:
    Slot_Output(Terminal& terminal, Board_Slot& slot, bool several)
        : Term(terminal), Slot(slot), Prefix(several ? slot.Port.Name + ": " : "")
    {
    }
    void Result(const std::string& line, bool failed) override
    {
        Post([this, text = Prefix + line, failed] { Term.Out(text, failed); });
    }
    void Note(const std::string& file, const std::string& note) override
    {
        Post([this, text = Prefix + T::Program + ": " + file + ": " + note] { Term.Err(text); });
    }
    void Port_Error(const std::string& device, const std::string& why) override
    {
        Post([this, text = T::Program + ": " + device + ": " + why] { Term.Err(text); });
    }
    void Log_Error(const std::string& why) override { Log_Line(why); }
    void Log_Note(const std::string& note) override { Log_Line(note); }
    void Trace(const std::string& line) override
    {
        Post([this, text = Prefix + line] { Term.Err(text); });
    }
    void Progress(Job_Operation operation, int32_t done, int32_t total) override
    {
        const std::lock_guard<std::mutex> hold(Slot.Progress_Lock);
        Slot.Progress = Board_Progress{Slot.Port.Name, operation, done, total};
    }

private:
    void Log_Line(const std::string& text)
    {
        Post([this, line = T::Program + ": " + Prefix + text] { Term.Err(line); });
    }
    template <typename F> void Post(F&& work)
    {
        QMetaObject::invokeMethod(QCoreApplication::instance(), std::forward<F>(work), Qt::QueuedConnection);
    }
    Terminal& Term;
    Board_Slot& Slot;
    std::string Prefix;
};

// A job of sums: each file's figures over the whole part, no board.
int Run_Sums(const Job& job, Terminal& terminal)
{
    const std::string name = Operation_Text(Job_Operation::Sum);
    for (const Job_Step& step : job.Steps) {
        const Job_File_Load load = Load_Job_File(step.File, *job.Part, step.Format);
        for (const std::string& note : load.Notes)
            terminal.Err(T::Program + ": " + step.File + ": " + note);
        // The job check loaded it a moment ago; only a file changed since fails here.
        if (!load.Refusal.empty()) {
            terminal.Out(name + ": " + T::Failed + ", " + step.File + ": " + load.Refusal, true);
            return Exit_Usage;
        }
        terminal.Out(name + ": " + T::Ok + ", " + Bytes(job.Part->Max_Address + 1) + " " + T::Of + " " + step.File + ", "
                         + T::Image + " " + Checksums_Text(load.Sums),
                     false);
    }
    return Exit_Done;
}

} // namespace

int Run_Job(const Job& job)
{
    Terminal terminal(job.Quiet, !job.Quiet && Stderr_Is_Terminal());
    if (Needs_No_Board(job))
        return Run_Sums(job, terminal);
    std::signal(SIGINT, On_Stop_Signal);
    std::signal(SIGTERM, On_Stop_Signal);
    const auto start = Watched_Link::Clock::now();
    const bool several = job.Ports.size() > 1;
    {
        std::string why;
        std::vector<std::string> notes;
        if (const Exit_Code refused = Production_Board(job, job.Ports.front()).Open(why, &notes); refused != Exit_Done) {
            terminal.Err(T::Program + ": " + why);
            return refused;
        }
        for (const std::string& note : notes)
            terminal.Err(T::Program + ": " + note);
    }

    std::deque<Board_Slot> boards; // a mutex does not move: a deque keeps the slots in place
    std::vector<std::unique_ptr<Slot_Output>> outputs;
    std::vector<std::unique_ptr<QThread>> threads;
    Round_Gate gate;
    QEventLoop loop;
    size_t reported = 0;
    // A board's thread has set up, or ended its round; posted after the board's lines.
    const auto report = [&] {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [&] {
                if (++reported == boards.size())
                    loop.quit();
            },
            Qt::QueuedConnection);
    };
    for (const Port_Choice& port : job.Ports) {
        Board_Slot& slot = boards.emplace_back();
        slot.Port = port;
        outputs.push_back(std::make_unique<Slot_Output>(terminal, slot, several));
        Slot_Output& out = *outputs.back();
        threads.emplace_back(QThread::create([&job, &slot, &out, &gate, &report, start] {
            // The log's connection belongs to the thread that opened it: each board has its own.
            Production_Board production(job, slot.Port);
            std::string why;
            slot.Ready = production.Open(why, nullptr) == Exit_Done;
            if (!slot.Ready) {
                slot.Result.Code = Exit_Unreachable;
                slot.Result.Reason = why;
            }
            report();
            for (int round = 0; gate.Wait(round); ++round) {
                slot.Result = Run_Board(job, slot.Port, Stop_Requested, start, out, &production);
                report();
            }
        }));
    }
    const auto wait_for_boards = [&] {
        reported = 0;
        loop.exec();
    };
    QTimer redraw;
    QObject::connect(&redraw, &QTimer::timeout, &loop, [&] {
        std::vector<Board_Progress> progress;
        for (Board_Slot& slot : boards) {
            const std::lock_guard<std::mutex> hold(slot.Progress_Lock);
            if (slot.Progress)
                progress.push_back(*slot.Progress);
        }
        terminal.Draw(Progress_Line(progress, !several,
                                    std::chrono::duration<double>(Watched_Link::Clock::now() - start).count()));
    });
    redraw.start(100);
    for (auto& thread : threads)
        thread->start();
    wait_for_boards();

    // No chip is begun unless every board can record it.
    int code = Exit_Done;
    bool go_on = true;
    std::vector<std::string> said;
    for (const Board_Slot& slot : boards) {
        go_on = go_on && slot.Ready;
        code = std::max(code, int(slot.Result.Code));
        const std::string& why = slot.Result.Reason;
        if (!slot.Ready && std::find(said.begin(), said.end(), why) == said.end()) {
            terminal.Err(T::Program + ": " + why);
            said.push_back(why);
        }
    }
    Round_Prompt prompt([&](const std::string& line) {
        terminal.Err(T::Program + ": " + Filled(T::Not_An_Answer, line));
        terminal.Err(T::Next_Round);
    });
    int passed = 0, failed = 0;
    for (int round = 1; go_on; ++round) {
        gate.Open_Next();
        wait_for_boards();
        terminal.Wipe();
        for (Board_Slot& slot : boards) {
            code = std::max(code, int(slot.Result.Code));
            if (slot.Result.Chip)
                ++(slot.Result.Code == Exit_Done ? passed : failed);
            go_on = go_on && !slot.Result.Log_Failed;
            const std::lock_guard<std::mutex> hold(slot.Progress_Lock);
            slot.Progress.reset();
        }
        if (several && !job.Quiet) {
            std::printf("\n%-24s %-40s %s\n", T::Summary_Port.c_str(), T::Summary_Result.c_str(), T::Summary_Time.c_str());
            for (const Board_Slot& slot : boards)
                std::printf("%-24s %-40s %s\n", slot.Port.Name.c_str(), Summary_Result(slot.Result).c_str(),
                            Seconds(slot.Result.Seconds).c_str());
            std::fflush(stdout);
        }
        if (!job.Production.Repeat)
            break;
        const double yield = passed + failed ? 100.0 * passed / (passed + failed) : 0.0;
        terminal.Out(Filled(T::Round_Counts, round, passed, failed, QString::number(yield, 'f', 1)), false);
        if (!go_on || Stop_Requested)
            break;
        redraw.stop();
        terminal.Err(T::Next_Round);
        go_on = prompt.Next_Round(Stop_Requested);
        redraw.start(100);
    }
    gate.End();
    redraw.stop();
    terminal.Wipe();
    for (auto& thread : threads)
        thread->wait();

    if (Stop_Requested) {
        code = Exit_Interrupted;
        terminal.Err(T::Program + ": " + T::Interrupted);
    }
    return code;
}

} // namespace kvd
