// Prints how long one job takes kvd738 on four boards at once next to one board alone,
// each board a kvd738-sim at 38400 baud, measured in the same run: the gang's wall
// time over one board's; and a production run, four boards each writing its chip's
// serial number and recording it in an SQLite log, against one board without them.
#include "cli_process.h"
#include "sim_process.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

double Wall_Seconds(const QString& folder, const QStringList& arguments)
{
    QElapsedTimer clock;
    clock.start();
    const kvd::test::Cli_Run run = kvd::test::Cli_Process(arguments, folder).Finish(-1);
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    if (run.Code != 0)
        std::fprintf(stderr, "kvd738 %s: exit %d\n%s", qPrintable(arguments.join(' ')), run.Code, qPrintable(run.Err));
    return seconds;
}

struct Job {
    const char* Chip;
    const char* What;
    QStringList Steps;
    QStringList Gang_Only = {}; // what the four boards add
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString image = QString(KVD_FIXTURES) + "/eeprom_24lc.hex"; // 0x0040 to 0x013F
    const Job jobs[] = {{"AT89S52", "blank check", {"blank"}},
                        {"AT24LC64", "read", {"read", "dump.hex"}},
                        {"AT24LC64", "write and verify (four with serial numbers and a log)",
                         {"write", image, "verify", image},
                         {"--serial", "0x0140:4", "--log", "line.db"}}};
    for (const Job& job : jobs) {
        QTemporaryDir dir;
        std::vector<std::unique_ptr<kvd::test::Sim_Process>> boards;
        QStringList ports;
        for (int port = 1; port <= 4; ++port) {
            boards.push_back(std::make_unique<kvd::test::Sim_Process>(
                QStringList{"--chip", job.Chip, "--baud", "38400"}, port, dir.path()));
            ports << "-P" << QString("COM%1").arg(port);
        }
        QStringList steps = job.Steps, gang_only = job.Gang_Only;
        steps.replaceInStrings("dump.hex", dir.filePath("dump.hex"));
        gang_only.replaceInStrings("line.db", dir.filePath("line.db"));
        const QStringList part{"--quiet", "--part", job.Chip};
        const double one = Wall_Seconds(dir.path(), part + ports.mid(0, 2) + steps);
        const double gang = Wall_Seconds(dir.path(), part + ports + gang_only + steps);
        std::printf("kvd738 %s of an %s at 38400 baud: one board %.2f s, four boards %.2f s, gang / one board: %.3f\n",
                    job.What, job.Chip, one, gang, gang / one);
    }
    return 0;
}
