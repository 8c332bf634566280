// The signals that stop a run: Ctrl-C, kill, a closed terminal, a reader of the output
// that has gone (| head), a file past ulimit -f. They are taken from a program's first
// moment: until a run listens, one ends the program at once with its words; once a run
// listens, each is turned into a call on this thread's event loop, where the run can be
// stopped and its chips recorded.
#pragma once
#include <QObject>

#include <functional>
#include <memory>
#include <string>

class QSocketNotifier;

namespace kvd {

class Stop_Signals {
public:
    // From now until a Stop_Signals listens, a stopping signal ends the program at once
    // with exit_code, its words after program's name on standard error: nothing has begun
    // that a stop would have to finish. A signal ignored when the program starts stays
    // ignored: whoever started it chose so (nohup, trap '' XFSZ).
    static void Take_Early(const std::string& program, int exit_code);
    // The signals as they were before Take_Early, for a program that has nothing to stop.
    static void Give_Back();

    // stop hears the first signal's words ("interrupted: the terminal was closed (SIGHUP)").
    // A write past the limit then fails as on a full disk.
    explicit Stop_Signals(std::function<void(const std::string& why)> stop);
    ~Stop_Signals();
    Stop_Signals(const Stop_Signals&) = delete;
    Stop_Signals& operator=(const Stop_Signals&) = delete;

private:
    std::unique_ptr<QSocketNotifier> Notifier;
    std::function<void(const std::string&)> Stop;
};

} // namespace kvd
