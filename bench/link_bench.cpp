// Prints how fast the link talks to the simulator next to a bare read/write loop over
// the same kind of pseudo-terminal, what a silent board costs in processor time, and
// how long a full-size HEX file takes to load and to save.
#include "command_set.h"
#include "intel_hex.h"
#include "file_inputs.h"
#include "operation_status.h"
#include "operator_dialogs.h"
#include "serial_link.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cstdio>
#include <fcntl.h>
#include <random>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

namespace {

double Cpu_Seconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
           + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Starts kvd738-sim on COMport in folder and returns once its link exists.
void Start_Sim(QProcess& sim, const QString& folder, int port, const QStringList& extra = {})
{
    sim.start(KVD738_SIM_PATH, QStringList{"--chip", "AT90S2313", "--port", QString::number(port), "--link", folder}
                                   + extra);
    QByteArray out;
    while (!out.contains("link:") && sim.waitForReadyRead(5000))
        out += sim.readAllStandardOutput();
}

double Raw_Exchanges_Per_Second(const QString& path, int count)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY);
    termios tio{};
    tcgetattr(fd, &tio);
    cfmakeraw(&tio);
    tcsetattr(fd, TCSANOW, &tio);
    QElapsedTimer clock;
    clock.start();
    char reply[64];
    for (int i = 0; i < count; ++i) {
        if (::write(fd, "90\r", 3) != 3)
            break;
        size_t got = 0;
        while (got == 0 || reply[got - 1] != '\r') {
            const ssize_t n = ::read(fd, reply + got, sizeof reply - got);
            if (n <= 0)
                break;
            got += size_t(n);
        }
    }
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    ::close(fd);
    return count / seconds;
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
    const int count = 2000;

    QProcess sim;
    Start_Sim(sim, dir.path(), 1);
    double linked = 0;
    {
        kvd::Serial_Link link(panel, panel);
        link.Open_Com_Port(kvd::Cmd::Line_Settings, 1);
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < count; ++i)
            link.Send_Command(kvd::Cmd::Identify);
        linked = count / (double(clock.nsecsElapsed()) / 1e9);
    }
    const double raw = Raw_Exchanges_Per_Second(dir.filePath("COM1"), count);
    sim.terminate();
    sim.waitForFinished();

    std::printf("exchanges per second, Send_Command over a pty to kvd738-sim: %.0f\n", linked);
    std::printf("exchanges per second, bare read/write over the same pty:     %.0f\n", raw);
    std::printf("Send_Command / bare loop: %.2f\n", linked / raw);
    std::printf("one block exchange needs 36 characters, at 38400 baud: %.1f ms; the link's own cost: %.3f ms\n",
                36 * 10 * 1000.0 / 38400, 1000.0 / linked);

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
    kvd::Save_Hex_File(state.Code_Buffer, panel, file, state.Max_Address);
    const double save_ms = double(clock.nsecsElapsed()) / 1e6;
    clock.restart();
    kvd::Load_Hex_File(state, panel, panel, file);
    const double load_ms = double(clock.nsecsElapsed()) / 1e6;
    std::printf("full-size HEX file (128 KB of data): save %.1f ms, load %.1f ms\n", save_ms, load_ms);
    return 0;
}
