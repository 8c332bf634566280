// The signals that stop a run: Ctrl-C, kill, a closed terminal, a reader of the output
// that has gone (| head), a file past ulimit -f. Each is turned into a call on this
// thread's event loop, where the run can be stopped.
#pragma once
#include <QObject>

#include <functional>
#include <memory>
#include <string>

class QSocketNotifier;

namespace kvd {

class Stop_Signals {
public:
    // stop hears the first signal's words ("interrupted: the terminal was closed (SIGHUP)").
    // A signal ignored when the program starts stays ignored: whoever started it chose so
    // (nohup, trap '' XFSZ), and a write past the limit then fails as on a full disk.
    explicit Stop_Signals(std::function<void(const std::string& why)> stop);
    ~Stop_Signals();
    Stop_Signals(const Stop_Signals&) = delete;
    Stop_Signals& operator=(const Stop_Signals&) = delete;

private:
    std::unique_ptr<QSocketNotifier> Notifier;
    std::function<void(const std::string&)> Stop;
};

} // namespace kvd
