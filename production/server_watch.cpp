#include "server_watch.h"

#include "production_text_fill.h"
#include "production_texts.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QVariant>

#include <libpq-fe.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>

namespace kvd {

namespace {

using Clock = std::chrono::steady_clock;

// How long the calls still made once the run stops may take together (the chips' ends
// are recorded then, several statements each), so that a stopped run ends within a
// second; and how often the stop is looked at (a signal handler raises it and can wake
// nobody).
constexpr std::chrono::milliseconds Stop_Grace{700};
constexpr std::chrono::milliseconds Stop_Poll{50};

// db's PostgreSQL connection, none when it is not open.
PGconn* Server_Connection(const QSqlDatabase& db)
{
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    // The name the driver registered: the struct's (Qt 6 here) or the typedef's.
    if (qstrcmp(handle.typeName(), "pg_conn*") != 0 && qstrcmp(handle.typeName(), "PGconn*") != 0)
        return nullptr;
    return *static_cast<PGconn* const*>(handle.constData());
}

// The socket of db's PostgreSQL connection, -1 when there is none.
int Server_Socket(const QSqlDatabase& db)
{
    PGconn* connection = Server_Connection(db);
    return connection ? PQsocket(connection) : -1;
}

unsigned long Inode(int socket)
{
    struct stat status{};
    return fstat(socket, &status) == 0 ? status.st_ino : 0;
}

} // namespace

Server_Watch::Server_Watch(std::chrono::milliseconds limit) : Limit(limit), Watcher([this] { Watch_Calls(); }) {}

Server_Watch::~Server_Watch()
{
    {
        const std::lock_guard<std::mutex> hold(Lock);
        Ending = true;
    }
    Changed.notify_all();
    Watcher.join();
}

void Server_Watch::Stop_With(const std::atomic<bool>& stop)
{
    const std::lock_guard<std::mutex> hold(Lock);
    Stop = &stop;
}

std::string Server_Watch::Cut() const
{
    const std::lock_guard<std::mutex> hold(Lock);
    return Reason;
}

void Server_Watch::Reconnected(const QSqlDatabase& db)
{
    bool calling = false;
    {
        const std::lock_guard<std::mutex> hold(Lock);
        calling = Calling;
    }
    if (calling)
        Begin(Server_Socket(db));
}

void Server_Watch::Begin(int socket)
{
    {
        const std::lock_guard<std::mutex> hold(Lock);
        Calling = true;
        Socket = socket;
        Node = socket < 0 ? 0 : Inode(socket);
        Limit_At = Limit.count() ? Clock::now() + Limit : Clock::time_point::max();
        Deadline = Limit_At;
        Note_Stop();
        Reason.clear();
    }
    Changed.notify_all();
}

void Server_Watch::End()
{
    const std::lock_guard<std::mutex> hold(Lock);
    Calling = false;
    Socket = -1;
}

// The grace is the run's, not each call's: it runs from the moment the stop is first seen,
// whatever calls come after.
void Server_Watch::Note_Stop()
{
    if (!Stopped_At && Stop && Stop->load())
        Stopped_At = Clock::now();
    if (Stopped_At)
        Deadline = std::min(Deadline, *Stopped_At + Stop_Grace);
}

void Server_Watch::Watch_Calls()
{
    std::unique_lock<std::mutex> hold(Lock);
    while (!Ending) {
        if (Socket < 0) {
            Changed.wait(hold);
            continue;
        }
        Note_Stop();
        const auto now = Clock::now();
        if (now < Deadline) {
            Changed.wait_until(hold, std::min(Deadline, now + Stop_Poll));
            continue;
        }
        // Named by the wait that ran out: a call whose limit comes within the grace after a
        // stop did wait its whole limit.
        Reason = now < Limit_At ? Production_Texts::Log_Wait_Stopped
                                : Filled(Production_Texts::Log_No_Answer,
                                         QString::number(std::chrono::duration<double>(Limit).count(), 'g', 3));
        if (Inode(Socket) == Node)
            shutdown(Socket, SHUT_RDWR);
        Socket = -1;
    }
}

bool Server_Closed(const QSqlDatabase& db)
{
    PGconn* connection = Server_Connection(db);
    if (!connection || PQstatus(connection) == CONNECTION_BAD)
        return true;
    // Idle, a connection hears only why the server ends it, then its end: the first is
    // taken as a notice, the second fails the read.
    pollfd waiting{PQsocket(connection), POLLIN, 0};
    while (poll(&waiting, 1, 0) > 0)
        if (!PQconsumeInput(connection))
            return true;
    return PQstatus(connection) == CONNECTION_BAD;
}

Server_Watch::Call::Call(Server_Watch* watch, const QSqlDatabase& db) : Watch(watch)
{
    if (Watch)
        Watch->Begin(Server_Socket(db));
}

Server_Watch::Call::~Call()
{
    if (Watch)
        Watch->End();
}

} // namespace kvd
