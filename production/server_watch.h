// Keeps a call to a PostgreSQL server from waiting for ever. A server that stops answering
// (its processes stopped, its machine gone) leaves the connection open, the kernel still
// acknowledges what is sent, and a statement time-out is the server's own: libpq would wait
// on. The watch shuts the connection's socket once a call outlives its limit, or shortly
// after the run stops waiting: libpq then returns at once with the call failed.
#pragma once
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

class QSqlDatabase;

namespace kvd {

class Server_Watch {
public:
    // limit: how long one call may wait on the server; 0 for no limit.
    explicit Server_Watch(std::chrono::milliseconds limit);
    ~Server_Watch();
    Server_Watch(const Server_Watch&) = delete;
    Server_Watch& operator=(const Server_Watch&) = delete;

    // Once stop is raised, the calls under way and still to come are given a moment
    // together to finish, then cut.
    void Stop_With(const std::atomic<bool>& stop);
    // Why the call under way, or the last one, was cut; "" when it was not.
    std::string Cut() const;
    // The call under way goes on on db's connection, opened again in its course, with a
    // limit of its own.
    void Reconnected(const QSqlDatabase& db);

    // Watches db's connection for the life of the guard (nothing without a watch).
    class Call {
    public:
        Call(Server_Watch* watch, const QSqlDatabase& db);
        ~Call();
        Call(const Call&) = delete;
        Call& operator=(const Call&) = delete;

    private:
        Server_Watch* Watch;
    };

private:
    void Begin(int socket);
    void End();
    void Watch_Calls();
    void Note_Stop(); // under Lock

    const std::chrono::milliseconds Limit;
    const std::atomic<bool>* Stop = nullptr;
    mutable std::mutex Lock;
    std::condition_variable Changed;
    bool Calling = false;   // a call is under way
    int Socket = -1;        // the call's socket; -1 between calls and once it is cut
    unsigned long Node = 0; // the socket's inode: a number libpq closed and the system gave again is not cut
    std::chrono::steady_clock::time_point Limit_At; // the call's own limit
    std::chrono::steady_clock::time_point Deadline; // the limit or the run's grace, whichever comes first
    std::optional<std::chrono::steady_clock::time_point> Stopped_At; // when the stop was first seen
    std::string Reason;
    bool Ending = false;
    std::thread Watcher; // last: it starts once everything above is in place
};

// Whether the server has closed db's idle PostgreSQL connection (a restart, the session
// ended by its administrator): what the server sent is read, without waiting for more.
// libpq itself finds it out only by failing the next statement.
bool Server_Closed(const QSqlDatabase& db);

} // namespace kvd
