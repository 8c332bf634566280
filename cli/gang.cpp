#include "gang.h"

#include "board_run.h"
#include "cli_texts.h"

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
#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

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

bool Stderr_Is_Terminal()
{
#ifdef Q_OS_WIN
    return _isatty(_fileno(stderr));
#else
    return ::isatty(STDERR_FILENO);
#endif
}

// The terminal, written from the main thread only. The progress line lives on
// standard error and is wiped before any other line is written.
class Terminal {
public:
    Terminal(bool quiet, bool progress) : Quiet(quiet), Shows_Progress(progress) {}

    void Out(const std::string& line, bool failed)
    {
        if (Quiet && !failed)
            return;
        Wipe();
        std::fprintf(stdout, "%s\n", line.c_str());
        std::fflush(stdout);
    }
    void Err(const std::string& line)
    {
        Wipe();
        std::fprintf(stderr, "%s\n", line.c_str());
        std::fflush(stderr);
    }
    void Draw(const std::string& line)
    {
        if (!Shows_Progress)
            return;
        std::fprintf(stderr, "\r%s\033[K", line.c_str());
        std::fflush(stderr);
        Drawn = true;
    }
    void Wipe()
    {
        if (!Drawn)
            return;
        std::fprintf(stderr, "\r\033[K");
        std::fflush(stderr);
        Drawn = false;
    }

private:
    bool Quiet, Shows_Progress;
    bool Drawn = false;
};

struct Board_Slot {
    Port_Choice Port;
    // Written by the board's thread, read by the progress line.
    std::atomic<int> Word{-1};
    std::atomic<int32_t> Done{0}, Total{0};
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
    void Error(const std::string& line) override
    {
        Post([this, text = T::Program + ": " + Prefix + line] { Term.Err(text); });
    }
    void Trace(const std::string& line) override
    {
        Post([this, text = Prefix + line] { Term.Err(text); });
    }
    void Progress(Job_Word word, int32_t done, int32_t total) override
    {
        Slot.Word = int(word);
        Slot.Total = total;
        Slot.Done = done;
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

std::string Seconds(double s)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", s);
    return text;
}

std::string Progress_Line(const std::deque<Board_Slot>& boards, double elapsed)
{
    std::string line;
    for (const Board_Slot& slot : boards) {
        if (slot.Word < 0)
            continue;
        const int32_t total = slot.Total, done = slot.Done;
        const int percent = total > 0 ? int(int64_t(done) * 100 / total) : 0;
        line += slot.Port.Name + " " + Word_Text(Job_Word(slot.Word.load())) + " " + std::to_string(percent) + "%";
        if (boards.size() == 1) {
            const int filled = percent / 5;
            line += " [" + std::string(size_t(filled), '#') + std::string(size_t(20 - filled), '.') + "] "
                    + std::to_string(done) + "/" + std::to_string(total) + " " + T::Bytes;
        }
        line += "  ";
    }
    return line + Seconds(elapsed);
}

std::string Summary_Result(const Board_Result& r)
{
    if (r.Code == Exit_Done)
        return T::Ok;
    return r.Reason + (r.Step.empty() ? "" : ": " + r.Step) + " (" + std::to_string(r.Code) + ")";
}

} // namespace

int Run_Job(const Job& job)
{
    std::signal(SIGINT, On_Stop_Signal);
    std::signal(SIGTERM, On_Stop_Signal);
    const auto start = Watched_Link::Clock::now();
    Terminal terminal(job.Quiet, !job.Quiet && Stderr_Is_Terminal());
    const bool several = job.Ports.size() > 1;

    std::deque<Board_Slot> boards; // atomics do not move: a deque keeps them in place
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
        terminal.Draw(Progress_Line(boards, std::chrono::duration<double>(Watched_Link::Clock::now() - start).count()));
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

int Cli_Main(const QStringList& arguments)
{
    const Command_Line line = Parse_Command_Line(arguments);
    switch (line.What) {
    case Command_Line::Action::Help:
        std::fputs(Help_Text().c_str(), stdout);
        return Exit_Done;
    case Command_Line::Action::Version:
        std::printf("%s %s\n", T::Program.c_str(), T::Version.c_str());
        return Exit_Done;
    case Command_Line::Action::List_Parts:
        std::fputs(Parts_Listing().c_str(), stdout);
        return Exit_Done;
    case Command_Line::Action::List_Ports:
        std::fputs(Ports_Listing().c_str(), stdout);
        return Exit_Done;
    case Command_Line::Action::Usage_Error:
        std::fprintf(stderr, "%s: %s\n%s\n", T::Program.c_str(), line.Error.c_str(), T::Try_Help.c_str());
        return Exit_Usage;
    case Command_Line::Action::Run:
        break;
    }
    return Run_Job(line.Job);
}

} // namespace kvd
