/*
 * Opens a pseudo-terminal pair and serves the board's master side. The master is non-blocking, so
 * Read_Lines drains what has arrived into Pending and splits it at carriage returns, while
 * Write_All loops over partial writes and uses poll when the queue is full. Fd_Owner closes each
 * descriptor on destruction, even when a constructor throws midway. Setup failures throw
 * std::system_error carrying errno.
 */
#include "pty_endpoint.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <system_error>
#include <termios.h>
#include <unistd.h>

namespace kvd::sim {

namespace {

[[noreturn]] void Fail(const std::string& what)
{
    // Must run while errno still holds the failing call's code; what names the path or step that
    // failed.
    throw std::system_error(errno, std::generic_category(), what);
}

} // namespace

Fd_Owner::~Fd_Owner()
{
    if (Fd >= 0)
        ::close(Fd);
}

Raw_Terminal::Raw_Terminal(const std::string& path) : Descriptor(::open(path.c_str(), O_RDWR | O_NOCTTY))
{
    termios tio{};
    if (Descriptor.Fd < 0 || tcgetattr(Descriptor.Fd, &tio) != 0)
        Fail(path);
    cfmakeraw(&tio);
    cfsetspeed(&tio, B38400);
    if (tcsetattr(Descriptor.Fd, TCSANOW, &tio) != 0)
        Fail(path);
}

Pty_Endpoint::Pty_Endpoint(const std::string& folder, int port)
    : Master_End(posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK))
{
    if (Master_End.Fd < 0 || grantpt(Master_End.Fd) != 0 || unlockpt(Master_End.Fd) != 0)
        Fail("pseudo-terminal");
    const char* name = ptsname(Master_End.Fd);
    if (!name)
        Fail("pseudo-terminal");
    Slave_Name = name;
    // Raw, so that the terminal neither echoes the board's replies back to it nor turns
    // their carriage returns into line feeds.
    Slave_End.emplace(Slave_Name);
    if (folder.empty())
        return;
    // Folder /tmp/ports and port 3 give /tmp/ports/COM3; an existing entry of that name is
    // unlinked first so symlink does not fail on it.
    const std::string link = folder + "/COM" + std::to_string(port);
    ::unlink(link.c_str());
    if (::symlink(Slave_Name.c_str(), link.c_str()) != 0)
        Fail("cannot link " + link);
    Link_Name = link;
}

Pty_Endpoint::~Pty_Endpoint()
{
    if (!Link_Name.empty())
        ::unlink(Link_Name.c_str());
}

void Pty_Endpoint::Read_Lines(const std::function<void(const std::string&)>& on_line)
{
    char chunk[256];
    ssize_t n;
    // Drains until read returns zero or fails, which on the non-blocking master includes EAGAIN
    // once nothing more is queued.
    while ((n = ::read(Master_End.Fd, chunk, sizeof chunk)) > 0)
        Pending.append(chunk, size_t(n));
    size_t end;
    // Pending "AB\rC" calls on_line("AB") and keeps "C".
    while ((end = Pending.find('\r')) != std::string::npos) {
        const std::string line = Pending.substr(0, end);
        Pending.erase(0, end + 1);
        on_line(line);
    }
}

void Pty_Endpoint::Write_All(const std::string& text)
{
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(Master_End.Fd, text.data() + done, text.size() - done);
        if (n > 0) {
            done += size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        pollfd room{Master_End.Fd, POLLOUT, 0};
        // A stop signal breaks the wait: a program that never reads must not keep the
        // board from ending.
        if (n == 0 || errno != EAGAIN || ::poll(&room, 1, -1) < 0)
            return;
    }
}

} // namespace kvd::sim
