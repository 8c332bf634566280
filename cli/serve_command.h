// kvd738 serve: the line's page and its API from the production log, for a browser on
// this machine unless told otherwise.
#pragma once
#include <QString>

#include <string>

namespace kvd {

struct Serve_Request {
    std::string Log;
    QString Address = "127.0.0.1"; // an address as --listen gives it, checked
    quint16 Port = 8738;
};

// Answers until the process is stopped, reading the log and changing nothing. Returns only
// when it cannot start: 3, the reason on standard error, for a log that cannot be read or an
// address that cannot be answered on.
int Run_Serve(const Serve_Request& request);

} // namespace kvd
