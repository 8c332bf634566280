// The station's own calls to its production log (a line event, a chip looked up, the
// counter's next number) in a thread of their own: a server that stops answering holds
// that thread up to its time-outs, never the window. Each answer comes back on the
// owner's thread, in the order asked.
#pragma once
#include "production_log.h"

#include <QObject>
#include <QThread>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace kvd {

class Station_Log {
public:
    // Made on the thread that hears the answers, whose event loop must run.
    Station_Log();
    // A call under way is cut shortly (a server that does not answer) and the thread waited
    // for; the answers not yet heard are never told.
    ~Station_Log();
    Station_Log(const Station_Log&) = delete;
    Station_Log& operator=(const Station_Log&) = delete;

    // The station's name that the events and acts recorded from now on carry.
    void Record_As(const std::string& station);
    // Records the event in the log at location; done hears "" or why it could not.
    void Record(const std::string& location, const Line_Event& event, std::function<void(const std::string&)> done);
    // Records the act in the log's trail the same way; asked before the station goes, it is
    // still written (a server that does not answer is cut shortly).
    void Record_Act(const std::string& location, const Trail_Act& act, std::function<void(const std::string&)> done);
    // The number the key's counter hands out next, as the log at location holds it (only
    // looked at), or the one it begins at (start, else 1) while it is not begun; done hears
    // it, or nothing while the log cannot be read.
    void Next_Serial(const std::string& location, const Counter_Key& key, std::optional<uint64_t> start,
                     std::function<void(const std::optional<uint64_t>&)> done);
    // The log's story of every chip that carried serial (of the counters of that name, with
    // one), or why there is none; done hears it.
    void Look_Up(const std::string& location, uint64_t serial, const std::optional<std::string>& counter,
                 std::function<void(const std::string&)> done);

private:
    // work runs on the log's thread; its answer is told to done on the owner's.
    // even_stopping: the work runs when asked before the station goes, as a record of its closing.
    template <typename Answer>
    void Ask(std::function<Answer()> work, std::function<void(const Answer&)> done, bool even_stopping = false);
    // write on the events' connection, opened when there is none; "" or why not.
    std::string Write(const std::string& location, const std::function<bool(Production_Log&)>& write);
    std::unique_ptr<Production_Log> Open(const std::string& location, std::string& error,
                                         Production_Log::Access access);

    std::atomic<bool> Stopping{false};
    QObject Here; // on the owner's thread: where answers are told
    QThread Thread;
    std::unique_ptr<QObject> There; // on the log's thread: where calls run
    // The line events' connection, kept between events; used on the log's thread only.
    std::unique_ptr<Production_Log> Event_Log;
    std::string Event_Location;
    std::string Station; // used on the log's thread only
};

} // namespace kvd
