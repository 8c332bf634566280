#include "stop_signals.h"

#include "cli_texts.h"
#include "run_texts.h"

#include <QSocketNotifier>

#include <array>
#include <atomic>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace kvd {

namespace {

constexpr std::array<int, 5> Stopping{SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGXFSZ};

// A handler may only write to a pipe and touch lock-free atomics: the pipe wakes the
// event loop, which does the rest.
int Wake_Pipe[2] = {-1, -1};
std::atomic<int> First_Signal{0};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler may only touch lock-free atomics");

extern "C" void On_Stop_Signal(int signal)
{
    int none = 0;
    First_Signal.compare_exchange_strong(none, signal);
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(Wake_Pipe[1], &byte, 1);
    // A second Ctrl-C or SIGTERM ends the program at once. A hang-up may come again from
    // the shell, and a closed pipe or a full file with every write: no operator asked twice.
    std::signal(signal, signal == SIGINT || signal == SIGTERM ? SIG_DFL : SIG_IGN);
}

std::string Stop_Text(int signal)
{
    switch (signal) {
    case SIGHUP: return Cli_Texts::Interrupted_By_Hangup;
    case SIGPIPE: return Cli_Texts::Interrupted_By_Pipe;
    case SIGXFSZ: return Cli_Texts::Interrupted_By_File_Size;
    default: return Run_Texts::Interrupted;
    }
}

} // namespace

Stop_Signals::Stop_Signals(std::function<void(const std::string& why)> stop) : Stop(std::move(stop))
{
    if (::pipe2(Wake_Pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    Notifier = std::make_unique<QSocketNotifier>(Wake_Pipe[0], QSocketNotifier::Read);
    QObject::connect(Notifier.get(), &QSocketNotifier::activated, [this] {
        char bytes[16];
        while (::read(Wake_Pipe[0], bytes, sizeof bytes) > 0) {
        }
        Stop(Stop_Text(First_Signal.load()));
    });
    for (int signal : Stopping) {
        struct sigaction was{};
        if (sigaction(signal, nullptr, &was) == 0 && was.sa_handler != SIG_IGN)
            std::signal(signal, On_Stop_Signal);
    }
}

// The handler stays: a signal that comes as the program ends (its last line written to
// a reader gone) must not end it before its exit code; it has nothing left to stop.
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
