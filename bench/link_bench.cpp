// Prints how fast the link talks to the simulator next to a bare read/write loop over
// the same pseudo-terminal, how close both come to the line's own time at 38400 baud
// for a whole-part read (beside a board that never sleeps, for what the machine allows),
// what a silent board costs in processor time, and how long a full-size HEX file takes
// to load and to save.
#include "command_set.h"
#include "image_file.h"
#include "file_inputs.h"
#include "operation_status.h"
#include "operator_dialogs.h"
#include "pty_endpoint.h"
#include "serial_link.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <poll.h>
#include <random>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr long Baud = 38400;
// An AT90S2313 in the socket: its whole flash is 2048 bytes, 8 to a block.
constexpr int Part_Bytes = 2048;

double Cpu_Seconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
           + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The seconds characters take on the line at Baud, 10 bits each.
double Line_Seconds(size_t characters) { return double(characters) * 10 / Baud; }

// Starts kvd738-sim on COMport in folder and returns once its link exists.
void Start_Sim(QProcess& sim, const QString& folder, int port, const QStringList& extra = {})
{
    sim.start(KVD738_SIM_PATH, QStringList{"--chip", "AT90S2313", "--port", QString::number(port), "--link", folder}
                                   + extra);
    QByteArray out;
    while (!out.contains("link:") && sim.waitForReadyRead(5000))
        out += sim.readAllStandardOutput();
}

// What a run of exchanges took: its wall time and the characters that crossed the line
// both ways.
struct Run {
    double Seconds = 0;
    size_t Characters = 0;
};

Run Link_Run(kvd::Serial_Link& link, const std::vector<std::string>& commands)
{
    Run run;
    QElapsedTimer clock;
    clock.start();
    for (const std::string& command : commands)
        run.Characters += command.size() + link.Send_Command(command).size() + 1;
    run.Seconds = double(clock.nsecsElapsed()) / 1e9;
    return run;
}

// The same exchanges with nothing between the program and the terminal: write the line,
// read until the reply's carriage return.
Run Bare_Run(const QString& path, const std::vector<std::string>& commands)
{
    const kvd::sim::Raw_Terminal terminal(QFile::encodeName(path).toStdString());
    Run run;
    QElapsedTimer clock;
    clock.start();
    char reply[64];
    for (const std::string& command : commands) {
        if (::write(terminal.Fd(), command.data(), command.size()) != ssize_t(command.size()))
            break;
        size_t got = 0;
        while (got == 0 || reply[got - 1] != '\r') {
            const ssize_t n = ::read(terminal.Fd(), reply + got, sizeof reply - got);
            if (n <= 0)
                break;
            got += size_t(n);
        }
        run.Characters += command.size() + got;
    }
    run.Seconds = double(clock.nsecsElapsed()) / 1e9;
    return run;
}

// A board that answers every block read with FF and anything else with "Ok" on the
// line's exact clock, never sleeping: the bare loop against it shows what the
// pseudo-terminal and the scheduler allow on this machine, apart from kvd738-sim's own
// cost. It keeps a processor busy while it runs.
class Wakeful_Board {
public:
    Wakeful_Board() : Thread([this] { Serve(); }) {}
    ~Wakeful_Board()
    {
        Stop = true;
        Thread.join();
    }
    std::string Path() const { return Pty.Slave_Path(); }

private:
    void Serve()
    {
        using Clock = std::chrono::steady_clock;
        const auto character = std::chrono::nanoseconds(10 * 1000000000L / Baud);
        while (!Stop) {
            pollfd input{Pty.Master(), POLLIN, 0};
            if (::poll(&input, 1, 0) <= 0)
                continue;
            const auto arrived = Clock::now();
            Pty.Read_Lines([&](const std::string& line) {
                const std::string reply = (line + "\r" == kvd::Cmd::Read_Block ? std::string(16, 'F') : kvd::Cmd::Ok) + "\r";
                const auto due = arrived + character * int64_t(line.size() + 1 + reply.size());
                while (Clock::now() < due) {
                }
                Pty.Write_All(reply);
            });
        }
    }

    kvd::sim::Pty_Endpoint Pty{{}, 0};
    std::atomic<bool> Stop{false};
    std::thread Thread;
};

// Rounds of the same run, told by the middle one and the spread, since the machine's
// other work moves single figures. Returns the middle round's floor/wall.
double Print_Against_Floor(const char* what, std::vector<Run> rounds)
{
    std::sort(rounds.begin(), rounds.end(), [](const Run& a, const Run& b) { return a.Seconds < b.Seconds; });
    const Run& middle = rounds[rounds.size() / 2];
    const double floor = Line_Seconds(middle.Characters);
    std::printf("  %s %zu characters, floor %.3f s, wall %.3f s, floor/wall %.3f (rounds %.3f to %.3f)\n", what,
                middle.Characters, floor, middle.Seconds, floor / middle.Seconds, floor / rounds.back().Seconds,
                floor / rounds.front().Seconds);
    return floor / middle.Seconds;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    qputenv("KVD738_PORT_DIR", dir.path().toLocal8Bit());
    // Nobody is looking: every question gets its safe default.
    struct Quiet_Panel : kvd::Operator_Dialogs, kvd::Operation_Status, kvd::File_Inputs {
    } panel;

    const std::vector<std::string> identify(2000, kvd::Cmd::Identify);
    QProcess sim;
    Start_Sim(sim, dir.path(), 1);
    Run linked;
    {
        kvd::Serial_Link link(panel, panel);
        link.Open_Com_Port(kvd::Cmd::Line_Settings, 1);
        linked = Link_Run(link, identify);
    }
    const Run bare = Bare_Run(dir.filePath("COM1"), identify);
    sim.terminate();
    sim.waitForFinished();
    const double linked_rate = double(identify.size()) / linked.Seconds;
    const double bare_rate = double(identify.size()) / bare.Seconds;
    std::printf("exchanges per second, Send_Command over a pty to kvd738-sim: %.0f\n", linked_rate);
    std::printf("exchanges per second, bare read/write over the same pty:     %.0f\n", bare_rate);
    std::printf("Send_Command / bare loop: %.2f; the link's own cost: %.3f ms an exchange\n", linked_rate / bare_rate,
                1000.0 / linked_rate);

    const size_t read_block = kvd::Cmd::Read_Block.size() + 16 + 1;
    const size_t write_block = kvd::Cmd::Write_Block(std::string(16, '0')).size() + kvd::Cmd::Ok.size() + 1;
    std::printf("at %ld baud a read block exchange is %zu characters, %.2f ms; a write block %zu, %.2f ms\n", Baud,
                read_block, Line_Seconds(read_block) * 1000, write_block, Line_Seconds(write_block) * 1000);

    std::vector<std::string> whole_read{kvd::Cmd::Reset_Address};
    whole_read.insert(whole_read.end(), Part_Bytes / 8, kvd::Cmd::Read_Block);
    QProcess timed;
    Start_Sim(timed, dir.path(), 3, {"--baud", QString::number(Baud)});
    std::vector<Run> linked_rounds, bare_rounds, wakeful_rounds;
    for (int round = 0; round < 3; ++round) {
        {
            kvd::Serial_Link link(panel, panel);
            link.Open_Com_Port(kvd::Cmd::Line_Settings, 3);
            linked_rounds.push_back(Link_Run(link, whole_read));
        }
        bare_rounds.push_back(Bare_Run(dir.filePath("COM3"), whole_read));
        const Wakeful_Board wakeful;
        wakeful_rounds.push_back(Bare_Run(QString::fromStdString(wakeful.Path()), whole_read));
    }
    timed.terminate();
    timed.waitForFinished();
    std::printf("whole-part read of an AT90S2313 (%d bytes, %zu exchanges) against kvd738-sim --baud %ld, "
                "3 rounds each, taking turns:\n",
                Part_Bytes, whole_read.size(), Baud);
    Print_Against_Floor("Send_Command:", linked_rounds);
    const double simulated = Print_Against_Floor("bare loop:   ", bare_rounds);
    std::printf("the same bare loop against a board inside the bench that never sleeps (the machine's best):\n");
    const double best = Print_Against_Floor("bare loop:   ", wakeful_rounds);
    std::printf("kvd738-sim's bare loop / the machine's best: %.3f\n", simulated / best);

    QProcess silent;
    Start_Sim(silent, dir.path(), 2, {"--no-reply", "1"});
    {
        kvd::Serial_Link link(panel, panel);
        link.Open_Com_Port(kvd::Cmd::Line_Settings, 2);
        QElapsedTimer clock;
        const double before = Cpu_Seconds();
        clock.start();
        link.Send_Command(kvd::Cmd::Identify);
        std::printf("silent board: waited %.2f s of wall time, %.3f s of processor time\n",
                    double(clock.elapsed()) / 1000, Cpu_Seconds() - before);
    }
    silent.terminate();
    silent.waitForFinished();

    kvd::Buffer_State state;
    std::mt19937 random(3);
    for (int32_t a = 0; a < kvd::Buffer_Cells; ++a)
        state.Code_Buffer.Set_Cell(a, uint8_t(random()));
    state.Max_Address = kvd::Buffer_Cells - 1;
    const std::string file = dir.filePath("full.hex").toStdString();
    QElapsedTimer clock;
    clock.start();
    kvd::Save_Image_File(state.Code_Buffer, panel, file, state.Max_Address);
    const double save_ms = double(clock.nsecsElapsed()) / 1e6;
    clock.restart();
    kvd::Load_Image_File(state, panel, panel, file);
    const double load_ms = double(clock.nsecsElapsed()) / 1e6;
    std::printf("full-size HEX file (128 KB of data): save %.1f ms, load %.1f ms\n", save_ms, load_ms);

    // The same image in the other formats a load takes: S-records and raw binary as SAVE
    // writes them, an ELF as avr-ld links it, Tektronix extended as srec_cat writes it.
    const QString stem = dir.filePath("full");
    for (const char* suffix : {".s28", ".bin"})
        kvd::Save_Image_File(state.Code_Buffer, panel, (stem + suffix).toStdString(), state.Max_Address);
    const auto run = [](const QString& program, const QStringList& arguments) {
        QProcess process;
        process.start(program, arguments);
        return process.waitForFinished(60000) && process.exitCode() == 0;
    };
    const bool elf = run("avr-objcopy", {"-I", "binary", "-O", "elf32-avr", "-B", "avr:6", "--rename-section",
                                         ".data=.text,contents,alloc,load,readonly,code", stem + ".bin", stem + ".o"})
                     && run("avr-ld", {"-mavr6", "-o", stem + ".elf", stem + ".o"});
    const bool tek = run("srec_cat", {stem + ".bin", "-binary", "-o", stem + ".tex", "-tektronix-extended"});
    std::printf("the same 128 KB image loaded from other formats:");
    const std::pair<const char*, bool> formats[] = {{".s28", true}, {".elf", elf}, {".bin", true}, {".tex", tek}};
    for (const auto& [suffix, made] : formats) {
        if (!made) {
            std::printf(" %s not made;", suffix + 1);
            continue;
        }
        clock.restart();
        const kvd::Image_Load load = kvd::Load_Image((stem + suffix).toStdString(), state.Max_Address);
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        const bool same = load.Image && load.Image->Code_Buffer == state.Code_Buffer;
        std::printf(" %s %.1f ms%s;", suffix + 1, ms, same ? "" : " (NOT the same image)");
    }
    std::printf("\n");
    return 0;
}
