#include "stop_signals.h"

#include "run_texts.h"

#include <QSocketNotifier>

#include <array>
#include <atomic>
#include <csignal>

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

namespace kvd {

namespace {

constexpr std::array<int, 5> Stopping{SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGXFSZ};

// A handler may only write to a descriptor, end the process and touch lock-free atomics:
// the pipe wakes the event loop, which does the rest. What it writes before a run listens
// is put together before the handlers go in.
int Wake_Pipe[2] = {-1, -1};
std::atomic<int> First_Signal{0};
std::array<std::atomic<long long>, Stopping.size()> First_Of_Kind{}; // each kind's first, in the monotonic clock's ns
std::atomic<bool> Listening{false};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler may only touch lock-free atomics");
static_assert(std::atomic<long long>::is_always_lock_free, "the signal handler may only touch lock-free atomics");
static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler may only touch lock-free atomics");
// A signal within this long of the first of its kind is the same request: a program such as
// timeout signals a process and then its group, so that the process has it twice at once.
constexpr long long Same_Request_Nanoseconds = 500'000'000;
std::array<std::string, Stopping.size()> Early_Words;
int Early_Exit = 1;
std::array<struct sigaction, Stopping.size()> Before{}; // each signal's action before Take_Early
bool Taken_Early = false;

size_t Index_Of(int signal)
{
    size_t i = 0;
    while (i + 1 < Stopping.size() && Stopping[i] != signal)
        ++i;
    return i;
}

extern "C" void On_Stop_Signal(int signal)
{
    if (!Listening.load()) {
        const std::string& words = Early_Words[Index_Of(signal)];
        [[maybe_unused]] const ssize_t said = ::write(STDERR_FILENO, words.data(), words.size());
        ::_exit(Early_Exit);
    }
    struct timespec now {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    const long long at = now.tv_sec * 1'000'000'000LL + now.tv_nsec;
    std::atomic<long long>& first = First_Of_Kind[Index_Of(signal)];
    long long never = 0;
    if (first.compare_exchange_strong(never, at)) {
        int none = 0;
        First_Signal.compare_exchange_strong(none, signal);
        const char byte = 1;
        [[maybe_unused]] const ssize_t written = ::write(Wake_Pipe[1], &byte, 1);
        return;
    }
    // A second Ctrl-C or SIGTERM ends the program at once. A hang-up may come again from
    // the shell, and a closed pipe or a full file with every write: no operator asked twice.
    if ((signal == SIGINT || signal == SIGTERM) && at - first.load() >= Same_Request_Nanoseconds) {
        std::signal(signal, SIG_DFL);
        ::raise(signal);
    }
}

std::string Stop_Text(int signal)
{
    switch (signal) {
    case SIGHUP: return Run_Texts::Interrupted_By_Hangup;
    case SIGPIPE: return Run_Texts::Interrupted_By_Pipe;
    case SIGXFSZ: return Run_Texts::Interrupted_By_File_Size;
    default: return Run_Texts::Interrupted;
    }
}

// Whether the program was started with the signal ignored.
bool Ignored_From_The_Start(size_t index)
{
    if (Taken_Early)
        return Before[index].sa_handler == SIG_IGN;
    struct sigaction now{};
    return sigaction(Stopping[index], nullptr, &now) != 0 || now.sa_handler == SIG_IGN;
}

void Handle_Stopping_Signals()
{
    for (size_t i = 0; i < Stopping.size(); ++i)
        if (!Ignored_From_The_Start(i))
            std::signal(Stopping[i], On_Stop_Signal);
}

} // namespace

void Stop_Signals::Take_Early(const std::string& program, int exit_code)
{
    for (size_t i = 0; i < Stopping.size(); ++i) {
        Early_Words[i] = program + ": " + Stop_Text(Stopping[i]) + "\n";
        sigaction(Stopping[i], nullptr, &Before[i]);
    }
    Early_Exit = exit_code;
    Taken_Early = true;
    Handle_Stopping_Signals();
}

void Stop_Signals::Give_Back()
{
    if (!Taken_Early)
        return;
    for (size_t i = 0; i < Stopping.size(); ++i)
        sigaction(Stopping[i], &Before[i], nullptr);
    Taken_Early = false;
}

Stop_Signals::Stop_Signals(std::function<void(const std::string& why)> stop) : Stop(std::move(stop))
{
    if (::pipe2(Wake_Pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    First_Signal = 0;
    for (std::atomic<long long>& first : First_Of_Kind)
        first = 0;
    Notifier = std::make_unique<QSocketNotifier>(Wake_Pipe[0], QSocketNotifier::Read);
    QObject::connect(Notifier.get(), &QSocketNotifier::activated, [this] {
        char bytes[16];
        while (::read(Wake_Pipe[0], bytes, sizeof bytes) > 0) {
        }
        Stop(Stop_Text(First_Signal.load()));
    });
    Listening = true;
    Handle_Stopping_Signals();
}

// The handler stays, and goes on listening: a signal that comes as the program ends (its
// last line written to a reader gone) must not end it before its exit code; it has nothing
// left to stop.
Stop_Signals::~Stop_Signals()
{
    Notifier.reset();
    for (int& end : Wake_Pipe)
        if (end >= 0) {
            ::close(end);
            end = -1;
        }
}

} // namespace kvd
