// A Unix-domain socket that answers each line sent to it with one line, for kvd738-sim's
// control commands from tests, windows under test and shells.
#pragma once
#include "pty_endpoint.h"

#include <functional>
#include <list>
#include <string>
#include <vector>

namespace kvd::sim {

// Listens at a path for as long as it lives; any number of connections, each line (ended
// by a line feed, or by the connection's end) answered on its own connection. Nothing
// blocks: Serve takes only what has already arrived, so the caller's loop alone decides
// when a command is applied.
class Control_Socket {
public:
    // A socket file at path left by a simulator that was killed is replaced; any other
    // file there is left alone and refused. Throws std::system_error.
    explicit Control_Socket(const std::string& path);
    ~Control_Socket();
    Control_Socket(const Control_Socket&) = delete;
    Control_Socket& operator=(const Control_Socket&) = delete;

    const std::string& Path() const { return Socket_Path; }
    // What to wait on for input: the listener and each connection.
    std::vector<int> Descriptors() const;
    // Takes new connections and the lines that have come, answering each line with
    // what answer returns for it; a connection that has ended is closed.
    void Serve(const std::function<std::string(const std::string&)>& answer);

private:
    struct Connection {
        explicit Connection(int fd) : Fd(fd) {}
        Fd_Owner Fd;
        std::string Pending;
    };
    Fd_Owner Listener;
    std::string Socket_Path;
    std::list<Connection> Connections;
};

} // namespace kvd::sim
