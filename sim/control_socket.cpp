/*
 * Serves line-based control commands on a Unix-domain stream socket. The constructor binds a
 * non-blocking listener at the path, first replacing a stale socket file. The caller polls the fds
 * from Descriptors and then calls Serve. Serve accepts every waiting connection, reads what each
 * one has sent, answers each complete line on that same connection, and drops connections whose
 * peer has ended. The destructor removes the socket file.
 */
#include "control_socket.h"

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <system_error>
#include <unistd.h>

namespace kvd::sim {

namespace {

[[noreturn]] void Fail(int error, const std::string& path)
{
    throw std::system_error(error, std::generic_category(), "control socket " + path);
}

void Send_Line(int fd, const std::string& text)
{
    const std::string line = text + "\n";
    // A peer gone already must not end the board with SIGPIPE.
    (void)::send(fd, line.data(), line.size(), MSG_NOSIGNAL);
}

} // namespace

Control_Socket::Control_Socket(const std::string& path)
    : Listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0)), Socket_Path(path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path must fit in sun_path together with its terminating NUL. An empty path is refused as
    // well.
    if (path.empty() || path.size() >= sizeof address.sun_path)
        Fail(ENAMETOOLONG, path);
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    if (Listener.Fd < 0)
        Fail(errno, path);
    struct stat old{};
    // lstat does not follow a symlink, and only a socket file is removed. Any other file stays in
    // place, so bind then fails and throws.
    if (::lstat(path.c_str(), &old) == 0 && S_ISSOCK(old.st_mode))
        ::unlink(path.c_str());
    if (::bind(Listener.Fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0
        || ::listen(Listener.Fd, 8) != 0)
        Fail(errno, path);
}

Control_Socket::~Control_Socket() { ::unlink(Socket_Path.c_str()); }

std::vector<int> Control_Socket::Descriptors() const
{
    std::vector<int> fds{Listener.Fd};
    for (const Connection& c : Connections)
        fds.push_back(c.Fd.Fd);
    return fds;
}

void Control_Socket::Serve(const std::function<std::string(const std::string&)>& answer)
{
    int fd;
    // The listener is non-blocking, so this loop takes every pending connection and stops when
    // none is left.
    while ((fd = ::accept4(Listener.Fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC)) >= 0)
        Connections.emplace_back(fd);
    for (auto c = Connections.begin(); c != Connections.end();) {
        char chunk[256];
        ssize_t n;
        while ((n = ::read(c->Fd.Fd, chunk, sizeof chunk)) > 0)
            c->Pending.append(chunk, size_t(n));
        // A read of 0 means the peer closed. A failure other than EAGAIN or EINTR also ends the
        // connection; EINTR keeps it open for the next Serve.
        const bool ended = n == 0 || (errno != EAGAIN && errno != EINTR);
        size_t end;
        while ((end = c->Pending.find('\n')) != std::string::npos) {
            std::string line = c->Pending.substr(0, end);
            c->Pending.erase(0, end + 1);
            // A trailing carriage return is stripped, so clients that end lines with CRLF get the
            // same answers.
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            Send_Line(c->Fd.Fd, answer(line));
        }
        if (!ended) {
            ++c;
            continue;
        }
        // "printf 'remove' | nc -U" ends its only line with the connection.
        if (!c->Pending.empty())
            Send_Line(c->Fd.Fd, answer(c->Pending));
        // Using std::list means erasing one connection leaves the iterators to the others valid.
        c = Connections.erase(c);
    }
}

} // namespace kvd::sim
