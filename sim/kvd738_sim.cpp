// kvd738-sim: the board model behind a pseudo-terminal, linked as COMn in the ports folder.
#include "board_model.h"
#include "port_names.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <termios.h>
#include <thread>
#include <unistd.h>

using namespace kvd::sim;

namespace {

volatile std::sig_atomic_t Stop = 0;
void On_Signal(int) { Stop = 1; }

struct Options {
    std::string Chip = "AT90S2313";
    int Port = 1;
    std::string Link_Dir;
    std::string Log_File;
    long Baud = 0; // 0: no line time
    Board_Options Board;
    bool Chunked = false;
    int Delay_Ms = 0;
};

[[noreturn]] void Usage(const char* why)
{
    std::fprintf(stderr,
                 "kvd738-sim: %s\n"
                 "usage: kvd738-sim --chip PART [--port N] [--link DIR] [--log FILE] [--baud RATE]\n"
                 "       [--identity TEXT] [--version TEXT] [--no-reply N] [--bad-reply N]\n"
                 "       [--chunked] [--lower] [--delay MS]\n",
                 why);
    std::exit(2);
}

Options Parse(int argc, char** argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc)
                Usage(("missing value for " + arg).c_str());
            return argv[++i];
        };
        auto number = [&]() -> long {
            const std::string text = value();
            char* end = nullptr;
            const long n = std::strtol(text.c_str(), &end, 10);
            if (text.empty() || *end || n < 0)
                Usage(("not a number: " + text).c_str());
            return n;
        };
        if (arg == "--chip") o.Chip = value();
        else if (arg == "--port") o.Port = int(number());
        else if (arg == "--link") o.Link_Dir = value();
        else if (arg == "--log") o.Log_File = value();
        else if (arg == "--baud") o.Baud = number();
        else if (arg == "--identity") o.Board.Identity = value();
        else if (arg == "--version") o.Board.Version = value();
        else if (arg == "--no-reply") o.Board.No_Reply_At = int(number());
        else if (arg == "--bad-reply") o.Board.Bad_Reply_At = int(number());
        else if (arg == "--chunked") o.Chunked = true;
        else if (arg == "--lower") o.Board.Lower_Case = true;
        else if (arg == "--delay") o.Delay_Ms = int(number());
        else Usage(("unknown option " + arg).c_str());
    }
    if (o.Port < 1 || o.Port > 8)
        Usage("--port takes 1 to 8");
    if (!Find_Chip(o.Chip))
        Usage(("unknown part " + o.Chip).c_str());
    return o;
}

// Sleeps in slices, so that a stop request is not kept waiting by a long delay.
void Sleep_For(std::chrono::microseconds span)
{
    const auto until = std::chrono::steady_clock::now() + span;
    while (!Stop && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
            until - std::chrono::steady_clock::now(), std::chrono::milliseconds(20)));
}

void Line_Time(const Options& o, size_t characters)
{
    if (o.Baud > 0)
        Sleep_For(std::chrono::microseconds(characters * 10 * 1000000 / size_t(o.Baud)));
}

void Write_All(int fd, const std::string& text)
{
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        done += size_t(n);
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv); // for the user's configuration folder
    const Options o = Parse(argc, argv);
    Board_Model model(*Find_Chip(o.Chip), o.Board);

    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        std::perror("kvd738-sim: pseudo-terminal");
        return 1;
    }
    const std::string slave_path = ptsname(master);
    // Holding the slave open keeps the master readable between the program's sessions,
    // and raw mode keeps the terminal from echoing our replies back to us.
    const int slave = ::open(slave_path.c_str(), O_RDWR | O_NOCTTY);
    termios tio{};
    if (slave < 0 || tcgetattr(slave, &tio) != 0) {
        std::perror("kvd738-sim: pseudo-terminal");
        return 1;
    }
    cfmakeraw(&tio);
    cfsetspeed(&tio, B38400);
    tcsetattr(slave, TCSANOW, &tio);

    const QString dir = o.Link_Dir.empty() ? kvd::Port_Folder() : QString::fromStdString(o.Link_Dir);
    QDir().mkpath(dir);
    const std::string link = QDir(dir).filePath(QString("COM%1").arg(o.Port)).toStdString();
    ::unlink(link.c_str());
    if (::symlink(slave_path.c_str(), link.c_str()) != 0) {
        std::perror(("kvd738-sim: cannot link " + link).c_str());
        return 1;
    }

    FILE* log = o.Log_File.empty() ? nullptr : std::fopen(o.Log_File.c_str(), "a");
    auto log_line = [&](const char* direction, const std::string& text) {
        if (!log)
            return;
        const std::string stamp = QDateTime::currentDateTime().toString(Qt::ISODateWithMs).toStdString();
        std::fprintf(log, "%s %s %s\n", stamp.c_str(), direction, text.c_str());
        std::fflush(log);
    };

    std::signal(SIGINT, On_Signal);
    std::signal(SIGTERM, On_Signal);
    std::signal(SIGHUP, On_Signal);
    std::printf("pty: %s\nlink: %s\nchip: %s\n", slave_path.c_str(), link.c_str(), o.Chip.c_str());
    std::fflush(stdout);

    std::string pending;
    char chunk[256];
    while (!Stop) {
        pollfd pfd{master, POLLIN, 0};
        const int ready = ::poll(&pfd, 1, 200);
        if (ready <= 0 || !(pfd.revents & POLLIN))
            continue;
        const ssize_t n = ::read(master, chunk, sizeof chunk);
        if (n <= 0)
            continue;
        pending.append(chunk, size_t(n));
        size_t end;
        while ((end = pending.find('\r')) != std::string::npos) {
            const std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            log_line("<", line);
            const auto reply = model.Handle_Line(line);
            if (!reply) {
                log_line("-", "(no reply)");
                continue;
            }
            Line_Time(o, line.size() + 1);
            if (o.Delay_Ms > 0)
                Sleep_For(std::chrono::milliseconds(o.Delay_Ms));
            const std::string out = *reply + "\r";
            if (o.Chunked) {
                for (char c : out) {
                    Write_All(master, std::string(1, c));
                    Sleep_For(std::chrono::milliseconds(5));
                }
            } else {
                Line_Time(o, out.size());
                Write_All(master, out);
            }
            log_line(">", *reply);
        }
    }
    ::unlink(link.c_str());
    if (log)
        std::fclose(log);
    return 0;
}
