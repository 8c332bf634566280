// What the log's files share: the connection, a chip row's status words, and the locks and
// keys that the schema, the ledger and the reports all use. Only production/'s log includes it.
#pragma once
#include "production_log.h"
#include "server_watch.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

#include <atomic>
#include <chrono>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <unistd.h>

namespace kvd {

// A chip row's status.
namespace Chip_Status {
inline const char* const Running = "running";
inline const char* const Passed = "passed";
inline const char* const Failed = "failed";
inline const char* const Unfinished = "unfinished";
} // namespace Chip_Status

// An SQLite connection's wait for another connection's lock, in place of SQLite's own busy
// timeout, which no stop can cut: up to 30 s, cut shortly after the run stops.
struct Sqlite_Wait {
    const std::atomic<bool>* Stop = nullptr;
    std::chrono::steady_clock::time_point Since;
    std::optional<std::chrono::steady_clock::time_point> Stopped_At; // when the stop was first seen

    // Whether to wait on, the tries'th time the lock was found taken; waits a moment first.
    bool Go_On(int tries);
};

struct Production_Log::Connection {
    QString Name;
    bool Postgres = false;
    bool Read_Only = false;
    std::string Shown; // the location as errors name it
    const std::atomic<bool>* Stop = nullptr; // the run's
    QSqlDatabase Db;
    bool Durable = true;     // SQLite: the synchronous mode set
    bool Transaction = false; // one is open
    bool Batch = false;       // Begin_Batch's transaction is open: the calls share it
    int Chip_Locks = -1;     // SQLite, for a run: the chip-locks file beside the log
    std::unique_ptr<Server_Watch> Watch; // PostgreSQL
    // Statements every chip runs, prepared once for the connection: PostgreSQL's driver
    // prepares, runs and frees a statement in a round trip each, so that one prepared
    // again for each chip costs it three.
    std::map<QString, QSqlQuery> Statements;
    Sqlite_Wait Wait;                    // SQLite

    ~Connection()
    {
        Statements.clear(); // before the connection they belong to
        Db.close();
        Db = QSqlDatabase();
        QSqlDatabase::removeDatabase(Name);
        if (Chip_Locks >= 0)
            close(Chip_Locks); // the locks of chips still running go with it
    }
};

// The file beside an SQLite log whose byte at a chip's id is locked while the chip runs.
std::string Chip_Locks_File(const std::string& log);
// Why the chip-locks file could not be used, from errno.
std::string Lock_Fault(const std::string& log);
// The next number of a counter that hands out no more: one of an older schema's, whose
// numbers a counter made by an upgrade goes on above.
inline constexpr qlonglong Spent_Counter = std::numeric_limits<qlonglong>::max();
// A PostgreSQL advisory lock call on key.
bool Exec_Lock(QSqlQuery& query, const char* statement, qint64 key);

} // namespace kvd
