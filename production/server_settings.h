// The time-outs a PostgreSQL log's address may set in its query, as libpq takes them
// (postgresql://line@db/production?connect_timeout=5), and ours for those it leaves out:
// a server that stops answering must not hold a station.
#pragma once
#include <QString>

#include <chrono>
#include <string>

namespace kvd {

struct Server_Settings {
    // For QSqlDatabase::setConnectOptions: libpq's key=value pairs, values checked.
    QString Connect_Options;
    // The server's own limit on a statement; 0 for none.
    std::chrono::milliseconds Statement_Timeout{0};
};

// Reads the address's query (what follows the ?, "" for none) over the defaults. "" when
// it can be used, else the setting at fault as written ("sslmode", "keepalives=2"): only
// the time-outs may be set, so that an address cannot carry any other option to libpq.
std::string Read_Server_Settings(const QString& query, Server_Settings& settings);

} // namespace kvd
