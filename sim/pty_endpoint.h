// The board's end of a pseudo-terminal, for kvd738-sim, the scripted test peer and the
// bench, and the raw terminal a bare loop opens on the program's end.
#pragma once
#include <functional>
#include <optional>
#include <string>

namespace kvd::sim {

// Closes the descriptor it holds, so that a constructor that fails halfway leaks nothing.
struct Fd_Owner {
    int Fd = -1;
    explicit Fd_Owner(int fd) : Fd(fd) {}
    ~Fd_Owner();
    Fd_Owner(const Fd_Owner&) = delete;
    Fd_Owner& operator=(const Fd_Owner&) = delete;
};

// A terminal device opened by path in raw mode (no echo, no line editing, no character
// translation), closed when it goes.
class Raw_Terminal {
public:
    explicit Raw_Terminal(const std::string& path);
    Raw_Terminal(const Raw_Terminal&) = delete;
    Raw_Terminal& operator=(const Raw_Terminal&) = delete;

    int Fd() const { return Descriptor.Fd; }

private:
    Fd_Owner Descriptor;
};

// A fresh pseudo-terminal held for the object's lifetime: the master, non-blocking, for
// the board's side; the slave, raw, kept open so that the master stays readable between
// the program's sessions; and, when a folder is given, the link COM<port> there, removed
// again on destruction. Throws std::system_error when any of it cannot be set up.
class Pty_Endpoint {
public:
    Pty_Endpoint(const std::string& folder, int port);
    ~Pty_Endpoint();
    Pty_Endpoint(const Pty_Endpoint&) = delete;
    Pty_Endpoint& operator=(const Pty_Endpoint&) = delete;

    int Master() const { return Master_End.Fd; }
    const std::string& Slave_Path() const { return Slave_Name; }
    const std::string& Link_Path() const { return Link_Name; }

    // Takes in what has arrived and hands on each complete line, without its carriage
    // return; a line cut between two reads waits here for its end.
    void Read_Lines(const std::function<void(const std::string&)>& on_line);
    // True when part of a line has arrived and its carriage return has not.
    bool Line_Begun() const { return !Pending.empty(); }
    // Writes all of text, waiting for room when the terminal's queue is full.
    void Write_All(const std::string& text);

private:
    Fd_Owner Master_End;
    std::string Slave_Name, Link_Name;
    std::optional<Raw_Terminal> Slave_End;
    std::string Pending;
};

} // namespace kvd::sim
