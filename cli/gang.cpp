#include "gang.h"

#include "board_run.h"
#include "checksums.h"
#include "cli_texts.h"
#include "job_files.h"
#include "progress_line.h"
#include "result_text.h"
#include "terminal_output.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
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
    // Written by the board's thread before it ends, read after.
    Board_Result Result;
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
        Buffer_State state;
        state.Max_Address = job.Part->Max_Address;
        File_Inputs files;
        const Job_File_Load load = Load_Job_File(state, files, step.File, *job.Part, step.Format);
        for (const std::string& note : load.Notes)
            terminal.Err(T::Program + ": " + step.File + ": " + note);
        // The job check loaded it a moment ago; only a file changed since fails here.
        if (!load.Refusal.empty()) {
            terminal.Out(name + ": " + T::Failed + ", " + step.File + ": " + load.Refusal, true);
            return Exit_Usage;
        }
        terminal.Out(name + ": " + T::Ok + ", " + Bytes(state.Max_Address + 1) + " " + T::Of + " " + step.File + ", "
                         + T::Image + " " + Checksums_Text(Image_Checksums(state.Code_Buffer, state.Max_Address)),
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

    std::deque<Board_Slot> boards; // a mutex does not move: a deque keeps the slots in place
    std::vector<std::unique_ptr<Slot_Output>> outputs;
    std::vector<std::unique_ptr<QThread>> threads;
    QEventLoop loop;
    size_t finished = 0;
    for (const Port_Choice& port : job.Ports) {
        Board_Slot& slot = boards.emplace_back();
        slot.Port = port;
        outputs.push_back(std::make_unique<Slot_Output>(terminal, slot, several));
        Slot_Output& out = *outputs.back();
        threads.emplace_back(QThread::create([&job, &slot, &out, start] {
            slot.Result = Run_Board(job, slot.Port, Stop_Requested, start, out);
        }));
        QObject::connect(threads.back().get(), &QThread::finished, &loop, [&] {
            if (++finished == threads.size())
                loop.quit();
        });
    }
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
    loop.exec();
    redraw.stop();
    terminal.Wipe();
    for (auto& thread : threads)
        thread->wait();

    int code = Exit_Done;
    for (const Board_Slot& slot : boards)
        code = std::max(code, int(slot.Result.Code));
    if (Stop_Requested)
        code = Exit_Interrupted;
    if (several && !job.Quiet) {
        std::printf("\n%-24s %-40s %s\n", T::Summary_Port.c_str(), T::Summary_Result.c_str(), T::Summary_Time.c_str());
        for (const Board_Slot& slot : boards)
            std::printf("%-24s %-40s %s\n", slot.Port.Name.c_str(), Summary_Result(slot.Result).c_str(),
                        Seconds(slot.Result.Seconds).c_str());
        std::fflush(stdout);
    }
    if (Stop_Requested)
        terminal.Err(T::Program + ": " + T::Interrupted);
    return code;
}

} // namespace kvd
