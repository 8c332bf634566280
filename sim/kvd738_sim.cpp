// kvd738-sim: the board model behind a pseudo-terminal, linked as COMn in the ports folder.
#include "board_model.h"
#include "control_socket.h"
#include "port_names.h"
#include "pty_endpoint.h"
#include "sim_texts.h"
#include "socket_command.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <poll.h>
#include <string>
#include <system_error>
#include <vector>
#ifdef __linux__
#include <sys/prctl.h>
#endif

using namespace kvd::sim;

namespace {

volatile std::sig_atomic_t Stop = 0;
void On_Signal(int) { Stop = 1; }

struct Options {
    std::string Chip; // AT90S2313 unless the socket starts empty
    int Port = 1;
    std::string Link_Dir;
    std::string Log_File;
    long Baud = 0; // 0: no line time
    Board_Options Board;
    bool Chunked = false;
    int Delay_Ms = 0;
    bool Empty_Socket = false;
    std::string Control_Path; // "": no control socket
};

[[noreturn]] void Usage(const QCommandLineParser& parser, const QString& why)
{
    std::fprintf(stderr, "kvd738-sim: %s\n%s", qPrintable(why), qPrintable(parser.helpText()));
    std::exit(2);
}

Options Parse(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "The KVD-738 board in software: a pseudo-terminal linked as COMn in the ports folder, answering each "
        "command line with one reply line until it is stopped.");
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption chip("chip", "The part in the socket (AT90S2313 unless given).", "PART");
    const QCommandLineOption port("port", "The COM number to link the terminal as, 1 to 8 (1 unless given).", "N");
    const QCommandLineOption link("link", "The folder for the link, instead of the ports folder.", "DIR");
    const QCommandLineOption log("log", "Record every line in and out, with its time, in FILE.", "FILE");
    const QCommandLineOption baud("baud", "Cost each character its time on a line at RATE baud.", "RATE");
    const QCommandLineOption identity("identity", "Answer the identity request with TEXT.", "TEXT");
    const QCommandLineOption firmware("firmware", "Answer the firmware version request with TEXT.", "TEXT");
    const QCommandLineOption no_reply("no-reply", "Do not answer the Nth command.", "N");
    const QCommandLineOption bad_reply("bad-reply", "Answer the Nth command with \"Er\".", "N");
    const QCommandLineOption refuse("refuse", "Answer \"Er\" to every command that begins with PREFIX.", "PREFIX");
    const QCommandLineOption chunked("chunked", "Send replies a character at a time.");
    const QCommandLineOption lower("lower", "Answer hex in lower case.");
    const QCommandLineOption delay("delay", "Wait MS milliseconds before each reply.", "MS");
    const QCommandLineOption socket("socket", "Start with no chip in the socket (empty; not with --chip).", "empty");
    const QCommandLineOption control(
        "control",
        "Listen on a Unix-domain socket at PATH for one command a line, applied between two exchanges and answered "
        "\"ok\" or \"error: REASON\": \"insert PART\" puts a fresh, erased PART into the empty socket, \"remove\" "
        "takes the chip out.",
        "PATH");
    parser.addOptions({chip, port, link, log, baud, identity, firmware, no_reply, bad_reply, refuse, chunked, lower, delay,
                       socket, control});
    if (!parser.parse(arguments))
        Usage(parser, parser.errorText());
    if (parser.isSet(help))
        parser.showHelp(0);
    if (parser.isSet(version))
        parser.showVersion();
    if (!parser.positionalArguments().isEmpty())
        Usage(parser, "unexpected " + parser.positionalArguments().first());

    // An option's number, or fallback when it is not given.
    auto number = [&](const QCommandLineOption& option, long fallback) {
        if (!parser.isSet(option))
            return fallback;
        bool ok = false;
        const long n = parser.value(option).toLong(&ok);
        if (!ok || n < 0)
            Usage(parser, "not a number: " + parser.value(option));
        return n;
    };
    auto text = [&](const QCommandLineOption& option, const std::string& fallback) {
        return parser.isSet(option) ? parser.value(option).toStdString() : fallback;
    };
    Options o;
    o.Chip = text(chip, o.Chip);
    if (parser.isSet(socket)) {
        if (parser.value(socket) != "empty")
            Usage(parser, "--socket takes empty");
        o.Empty_Socket = true;
    }
    o.Control_Path = text(control, o.Control_Path);
    o.Port = int(number(port, o.Port));
    o.Link_Dir = text(link, o.Link_Dir);
    o.Log_File = text(log, o.Log_File);
    o.Baud = number(baud, o.Baud);
    o.Board.Identity = text(identity, o.Board.Identity);
    o.Board.Version = text(firmware, o.Board.Version);
    o.Board.No_Reply_At = int(number(no_reply, o.Board.No_Reply_At));
    o.Board.Bad_Reply_At = int(number(bad_reply, o.Board.Bad_Reply_At));
    o.Board.Refused = text(refuse, o.Board.Refused);
    o.Chunked = parser.isSet(chunked);
    o.Board.Lower_Case = parser.isSet(lower);
    o.Delay_Ms = int(number(delay, o.Delay_Ms));
    if (o.Port < 1 || o.Port > kvd::Com_Count)
        Usage(parser, "--port takes 1 to 8");
    if (o.Empty_Socket && !o.Chip.empty())
        Usage(parser, "--socket empty takes no --chip");
    if (!o.Empty_Socket && o.Chip.empty())
        o.Chip = "AT90S2313";
    if (!o.Chip.empty() && !Find_Chip(o.Chip))
        Usage(parser, QString::fromStdString("unknown part " + o.Chip));
    return o;
}

using Clock = std::chrono::steady_clock;

// What characters cost on a line at baud, 10 bits each; nothing without a baud rate.
Clock::duration Line_Time(long baud, size_t characters)
{
    if (baud <= 0)
        return Clock::duration::zero();
    return std::chrono::nanoseconds(int64_t(characters) * 10 * 1000000000 / baud);
}

// The traffic log. Entries wait in memory and reach the file in one write whenever the
// board has time to spare: while an exchange's line time runs, after a quiet spell, and
// when the simulator is stopped by a signal it catches. A command's own entry is always
// in the file before its reply leaves, so whoever holds the reply finds the command in
// the log; a kill that cannot be caught (SIGKILL) loses the last reply's entry.
class Traffic_Log {
public:
    explicit Traffic_Log(const std::string& path) : File(path.empty() ? nullptr : std::fopen(path.c_str(), "a")) {}
    ~Traffic_Log()
    {
        Write();
        if (File)
            std::fclose(File);
    }
    Traffic_Log(const Traffic_Log&) = delete;
    Traffic_Log& operator=(const Traffic_Log&) = delete;

    // Notes the line with the time now; the time is all that is taken on the spot.
    void Add(const char* direction, const std::string& text)
    {
        if (File)
            Waiting.push_back({std::chrono::system_clock::now(), direction, text});
    }
    bool Has_Waiting() const { return !Waiting.empty(); }
    void Write()
    {
        if (Waiting.empty())
            return;
        for (const Entry& entry : Waiting) {
            const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(entry.When.time_since_epoch());
            const std::string stamp = QDateTime::fromMSecsSinceEpoch(ms.count()).toString(Qt::ISODateWithMs).toStdString();
            std::fprintf(File, "%s %s %s\n", stamp.c_str(), entry.Direction, entry.Text.c_str());
        }
        std::fflush(File);
        Waiting.clear();
    }

private:
    struct Entry {
        std::chrono::system_clock::time_point When;
        const char* Direction;
        std::string Text;
    };
    std::FILE* File;
    std::vector<Entry> Waiting;
};

// One command line in, at most one reply out, on the line's clock: the command is in
// once its last character has come and all of them have had their time on the line; the
// reply starts when the board's sending side is free and is handed over whole when its
// own characters' time has passed, so each exchange sleeps once, to one deadline.
class Board_Loop {
public:
    Board_Loop(const Options& o, Board_Model& model, Pty_Endpoint& pty, Traffic_Log& log)
        : O(o), Model(model), Pty(pty), Log(log)
    {
    }

    void Exchange(const std::string& line, Clock::time_point began, Clock::time_point arrived)
    {
        Log.Add("<", line);
        const auto reply = Model.Handle_Line(line);
        if (!reply) {
            Log.Add("-", "(no reply)");
            Log.Write();
            return;
        }
        const std::string out = *reply + "\r";
        const auto start = std::max({arrived, began + Line_Time(O.Baud, line.size() + 1), Sending_Free})
                           + std::chrono::milliseconds(O.Delay_Ms);
        Log.Write();
        // A board switched off mid-exchange sends nothing more.
        if (O.Chunked) {
            // A character at a time, far enough apart that the program sees each alone.
            const auto gap = std::max<Clock::duration>(std::chrono::milliseconds(5), Line_Time(O.Baud, 1));
            for (size_t i = 0; i < out.size(); ++i) {
                Sleep_Until(start + gap * i);
                if (Stop)
                    return;
                Pty.Write_All(out.substr(i, 1));
            }
            Sending_Free = start + gap * (out.size() - 1) + Line_Time(O.Baud, 1);
        } else {
            Sending_Free = start + Line_Time(O.Baud, out.size());
            Sleep_Until(Sending_Free);
            if (Stop)
                return;
            Pty.Write_All(out);
        }
        Log.Add(">", *reply);
    }

private:
    // Waits until the moment comes or a stop is asked for. The kernel wakes a sleeper
    // late (tens of microseconds on a virtual machine, whatever the timer slack), and the
    // line's clock would charge that to every exchange; so the sleep ends early by the
    // lateness seen lately and the rest is waited awake. The sleep goes in slices of at
    // most 200 ms, so that a signal landing just before a long wait begins is still seen.
    void Sleep_Until(Clock::time_point until)
    {
        const auto wake = until - Wake_Lateness;
        for (auto now = Clock::now(); !Stop && now < wake; now = Clock::now()) {
            const auto slice = std::min(wake, now + std::chrono::milliseconds(200));
            const auto since = slice.time_since_epoch();
            const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since);
            const timespec at{time_t(seconds.count()), long((since - seconds) / std::chrono::nanoseconds(1))};
            ::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr); // steady_clock's own clock
            if (slice == wake) {
                // A slow fall keeps most wakes covered without staying awake for one bad one.
                const auto late = std::min<Clock::duration>(Clock::now() - wake, std::chrono::microseconds(200));
                Wake_Lateness = std::max(late, Wake_Lateness - Wake_Lateness / 16);
            }
        }
        while (!Stop && Clock::now() < until) {
        }
    }

    const Options& O;
    Board_Model& Model;
    Pty_Endpoint& Pty;
    Traffic_Log& Log;
    Clock::time_point Sending_Free{};
    Clock::duration Wake_Lateness{};
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv); // for the user's configuration folder
    QCoreApplication::setApplicationName("kvd738-sim");
    QCoreApplication::setApplicationVersion(KVD738_VERSION);
    const Options o = Parse(app.arguments());
    Board_Model model(o.Board);
    if (!o.Chip.empty())
        model.Insert(*Find_Chip(o.Chip));
#ifdef __linux__
    // The kernel may otherwise let each deadline run up to 50 us late, which the line's
    // clock would charge to every exchange.
    ::prctl(PR_SET_TIMERSLACK, 1UL);
#endif

    const QString dir = o.Link_Dir.empty() ? kvd::Port_Folder() : QString::fromStdString(o.Link_Dir);
    QDir().mkpath(dir);
    std::optional<Pty_Endpoint> pty;
    std::optional<Control_Socket> control;
    try {
        pty.emplace(QFile::encodeName(QDir(dir).path()).toStdString(), o.Port);
        if (!o.Control_Path.empty())
            control.emplace(o.Control_Path);
    } catch (const std::system_error& failure) {
        std::fprintf(stderr, "kvd738-sim: %s\n", failure.what());
        return 1;
    }
    Traffic_Log log(o.Log_File);
    Board_Loop board(o, model, *pty, log);

    std::signal(SIGINT, On_Signal);
    std::signal(SIGTERM, On_Signal);
    std::signal(SIGHUP, On_Signal);
    std::printf("pty: %s\nlink: %s\nchip: %s\n", pty->Slave_Path().c_str(), pty->Link_Path().c_str(),
                o.Chip.empty() ? "none" : o.Chip.c_str());
    if (control)
        std::printf("control: %s\n", control->Path().c_str());
    std::fflush(stdout);

    // The socket changes only here, between two exchanges: an exchange runs whole once
    // its line is in.
    const auto socket_command = [&](const std::string& line) {
        const std::string answer = Apply_Socket_Command(model, line);
        if (answer == kvd::Sim_Texts::Control_Ok)
            log.Add("*", line);
        return answer;
    };
    Clock::time_point line_began{};
    while (!Stop) {
        std::vector<pollfd> fds{{pty->Master(), POLLIN, 0}};
        for (const int fd : control ? control->Descriptors() : std::vector<int>{})
            fds.push_back({fd, POLLIN, 0});
        const int ready = ::poll(fds.data(), fds.size(), log.Has_Waiting() ? 20 : 200);
        if (ready == 0)
            log.Write();
        if (ready <= 0)
            continue;
        if (std::any_of(fds.begin() + 1, fds.end(), [](const pollfd& p) { return p.revents != 0; }))
            control->Serve(socket_command);
        if (!(fds[0].revents & POLLIN))
            continue;
        const auto arrived = Clock::now();
        if (!pty->Line_Begun())
            line_began = arrived;
        pty->Read_Lines([&](const std::string& line) {
            board.Exchange(line, line_began, arrived);
            line_began = arrived;
        });
    }
    return 0;
}
