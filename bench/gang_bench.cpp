// Prints how long one job takes kvd738 on four boards at once next to one board alone,
// each board a kvd738-sim at 38400 baud, measured in the same run: the gang's wall
// time over one board's.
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
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const Job jobs[] = {{"AT89S52", "blank check", {"blank"}}, {"AT24LC64", "read", {"read", "dump.hex"}}};
    for (const Job& job : jobs) {
        QTemporaryDir dir;
        std::vector<std::unique_ptr<kvd::test::Sim_Process>> boards;
        QStringList ports;
        for (int port = 1; port <= 4; ++port) {
            boards.push_back(std::make_unique<kvd::test::Sim_Process>(
                QStringList{"--chip", job.Chip, "--baud", "38400"}, port, dir.path()));
            ports << "-P" << QString("COM%1").arg(port);
        }
        QStringList steps = job.Steps;
        steps.replaceInStrings("dump.hex", dir.filePath("dump.hex"));
        const QStringList part{"--quiet", "--part", job.Chip};
        const double one = Wall_Seconds(dir.path(), part + ports.mid(0, 2) + steps);
        const double gang = Wall_Seconds(dir.path(), part + ports + steps);
        std::printf("kvd738 %s of an %s at 38400 baud: one board %.2f s, four boards %.2f s, gang / one board: %.3f\n",
                    job.What, job.Chip, one, gang, gang / one);
    }
    return 0;
}
