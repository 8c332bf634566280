/*
 * Runs all production-log work on a private worker thread. Each public call goes through Ask,
 * which queues a lambda onto There, an object living on that thread, and queues the result back
 * through Here to the done callback. The cached event-log connection is touched only on the
 * worker. Stopping, set by the destructor and passed to Production_Log::Open, makes pending
 * ordinary calls skip their work; acts are still written. The destructor's lambda, queued after
 * earlier requests, drops the connection and quits the thread before wait returns.
 */
#include "station_log.h"

#include "chip_lookup.h"
#include "production_text_fill.h"
#include "station_texts.h"

#include <QFileInfo>

namespace kvd {

Station_Log::Station_Log() : There(std::make_unique<QObject>())
{
    // There must live on Thread before anything is queued to it, so that its lambdas run there.
    There->moveToThread(&Thread);
    Thread.start();
}

Station_Log::~Station_Log()
{
    Stopping = true;
    // The connection goes on the thread that made it, once the calls asked before have
    // given up.
    QMetaObject::invokeMethod(
        There.get(),
        [this] {
            Event_Log.reset();
            Thread.quit();
        },
        Qt::QueuedConnection);
    Thread.wait();
}

template <typename Answer>
void Station_Log::Ask(std::function<Answer()> work, std::function<void(const Answer&)> done, bool even_stopping)
{
    QMetaObject::invokeMethod(
        There.get(),
        [this, work = std::move(work), done = std::move(done), even_stopping] {
            // Skipped work never calls done.
            if (Stopping && !even_stopping)
                return;
            Answer answer = work();
            // answer is moved into the reply lambda, so the result outlives this worker call.
            QMetaObject::invokeMethod(
                &Here, [done, answer = std::move(answer)] { done(answer); }, Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

std::unique_ptr<Production_Log> Station_Log::Open(const std::string& location, std::string& error,
                                                  Production_Log::Access access)
{
    return Production_Log::Open(location, error, access, &Stopping);
}

std::string Station_Log::Write(const std::string& location, const std::function<bool(Production_Log&)>& write)
{
    std::string error;
    // A new location discards the cached log; switching from file A to file B reopens on B.
    if (Event_Location != location)
        Event_Log.reset();
    Event_Location = location;
    if (!Event_Log) {
        Event_Log = Open(location, error, Production_Log::Access::Create);
        // A fresh connection is told the station name, since Record_As may have run before it
        // existed.
        if (Event_Log)
            Event_Log->Record_As(Station);
    }
    if (Event_Log && write(*Event_Log))
        return std::string();
    if (Event_Log) // with where an event was kept for the log
        error = Event_Log->Kept().empty() ? Event_Log->Error()
                                          : Filled(Station_Texts::Log_Kept, Event_Log->Error(), Event_Log->Kept());
    Event_Log.reset(); // opened again for the next event: the log may be back by then
    return error;
}

void Station_Log::Record_As(const std::string& station)
{
    Ask<bool>(
        [this, station] {
            Station = station;
            if (Event_Log)
                Event_Log->Record_As(Station);
            return true;
        },
        [](const bool&) {});
}

void Station_Log::Record(const std::string& location, const Line_Event& event,
                         std::function<void(const std::string&)> done)
{
    Ask<std::string>([this, location, event] { return Write(location, [&](Production_Log& log) { return log.Record_Line_Event(event); }); },
                     std::move(done));
}

void Station_Log::Record_Act(const std::string& location, const Trail_Act& act,
                             std::function<void(const std::string&)> done)
{
    // even_stopping is true, so acts queued before destruction are still written.
    Ask<std::string>([this, location, act] { return Write(location, [&](Production_Log& log) { return log.Record_Act(act); }); },
                     std::move(done), true);
}

void Station_Log::Next_Serial(const std::string& location, const Counter_Key& key, std::optional<uint64_t> start,
                              std::function<void(const std::optional<uint64_t>&)> done)
{
    Ask<std::optional<uint64_t>>(
        [this, location, key, start]() -> std::optional<uint64_t> {
            std::string unread;
            // Open failure yields a start only for a location that is neither a server log nor an
            // existing file; otherwise it yields nothing.
            const std::unique_ptr<Production_Log> log = Open(location, unread, Production_Log::Access::Read_Only);
            // A log file not made yet holds no counter: the first run makes both.
            if (!log)
                return Is_Server_Log(location) || QFileInfo::exists(QString::fromStdString(location))
                           ? std::nullopt
                           : std::optional<uint64_t>(start.value_or(1));
            std::optional<uint64_t> next;
            if (!log->Counter_Next(key, next))
                return std::nullopt;
            // With no stored counter, start 500 gives 500 and no start gives 1.
            return next ? next : start.value_or(1);
        },
        std::move(done));
}

void Station_Log::Look_Up(const std::string& location, uint64_t serial, const std::optional<std::string>& counter,
                          std::function<void(const std::string&)> done)
{
    Ask<std::string>(
        [this, location, serial, counter] {
            std::string error;
            const std::unique_ptr<Production_Log> log = Open(location, error, Production_Log::Access::Read_Only);
            if (!log)
                return error;
            const std::optional<std::vector<Logged_Chip>> chips = Find_Serial(*log, serial, counter);
            // Nullopt means the search failed, while an empty list means the serial was never
            // handed out.
            if (!chips)
                return log->Error();
            if (chips->empty())
                return Never_Handed_Out(serial, counter);
            std::string story;
            for (const Logged_Chip& chip : *chips)
                story += (story.empty() ? "" : "\n\n") + Chip_Text(chip);
            return story;
        },
        std::move(done));
}

} // namespace kvd
