// Prints how long one job takes kvd738 on a gang of boards at once next to one board
// alone, each board a kvd738-sim at 38400 baud, measured in the same run: the gang's wall
// time over one board's. Four boards for a blank check, a read and a production run (the
// four with serial numbers and an SQLite log, the one without); eight boards for a
// whole-part read and a blank check of an AT90S2313, taking turns with one board; and
// --json against the words on a production run of four, taking turns.
#include "cli_process.h"
#include "sim_process.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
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

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Boards on COM1 upward in a folder of their own, each a chip at 38400 baud.
struct Boards {
    Boards(const char* chip, int count)
    {
        for (int port = 1; port <= count; ++port) {
            Sims.push_back(std::make_unique<kvd::test::Sim_Process>(QStringList{"--chip", chip, "--baud", "38400"}, port,
                                                                     Dir.path()));
            Ports << "-P" << QString("COM%1").arg(port);
        }
    }
    QTemporaryDir Dir;
    std::vector<std::unique_ptr<kvd::test::Sim_Process>> Sims;
    QStringList Ports;
};

struct Job {
    const char* Chip;
    const char* What;
    QStringList Steps;
    QStringList Gang_Only = {}; // what the four boards add
};

// One run of each, four boards against the first alone.
void Four_Boards()
{
    const QString image = QString(KVD_FIXTURES) + "/eeprom_24lc.hex"; // 0x0040 to 0x013F
    const Job jobs[] = {{"AT89S52", "blank check", {"blank"}},
                        {"AT24LC64", "read", {"read", "dump.hex"}},
                        {"AT24LC64", "write and verify (four with serial numbers and a log)",
                         {"write", image, "verify", image},
                         {"--serial", "0x0140:4", "--log", "line.db"}}};
    for (const Job& job : jobs) {
        Boards boards(job.Chip, 4);
        QStringList steps = job.Steps, gang_only = job.Gang_Only;
        steps.replaceInStrings("dump.hex", boards.Dir.filePath("dump.hex"));
        gang_only.replaceInStrings("line.db", boards.Dir.filePath("line.db"));
        const QStringList part{"--quiet", "--part", job.Chip};
        const double one = Wall_Seconds(boards.Dir.path(), part + boards.Ports.mid(0, 2) + steps);
        const double gang = Wall_Seconds(boards.Dir.path(), part + boards.Ports + gang_only + steps);
        std::printf("kvd738 %s of an %s at 38400 baud: one board %.2f s, four boards %.2f s, gang / one board: %.3f\n",
                    job.What, job.Chip, one, gang, gang / one);
    }
}

// Two command lines taking turns, rounds times each: the medians and their ratio.
void Taking_Turns(const char* what, const QString& folder, const QStringList& first, const QStringList& second,
                  const char* first_name, const char* second_name, int rounds = 5)
{
    std::vector<double> a, b;
    for (int round = 0; round < rounds; ++round) {
        a.push_back(Wall_Seconds(folder, first));
        b.push_back(Wall_Seconds(folder, second));
    }
    std::printf("%s, median of %d taking turns: %s %.3f s, %s %.3f s, %s / %s: %.3f\n", what, rounds, first_name,
                Median(a), second_name, Median(b), second_name, first_name, Median(b) / Median(a));
}

void Eight_Boards()
{
    Boards boards("AT90S2313", 8);
    const QString dump = boards.Dir.filePath("dump.hex");
    const QStringList part{"--quiet", "--part", "AT90S2313"};
    for (const auto& [what, steps] : {std::pair{"kvd738 whole-part read of an AT90S2313 at 38400 baud", QStringList{"read", dump}},
                                      std::pair{"kvd738 blank check of an AT90S2313 at 38400 baud", QStringList{"blank"}}})
        Taking_Turns(what, boards.Dir.path(), part + boards.Ports.mid(0, 2) + steps, part + boards.Ports + steps,
                     "one board", "eight boards");
}

void Json_Against_Words()
{
    Boards boards("AT24LC64", 4);
    const QString image = QString(KVD_FIXTURES) + "/eeprom_24lc.hex";
    const QStringList run = QStringList{"--part", "AT24LC64"} + boards.Ports
                            + QStringList{"--serial", "0x0140:4", "--log", boards.Dir.filePath("line.db"), "write", image,
                                          "verify", image};
    Taking_Turns("kvd738 write and verify of an AT24LC64 on four boards with serial numbers and a log", boards.Dir.path(),
                 run, QStringList{"--json"} + run, "words", "--json", 3);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    Four_Boards();
    Eight_Boards();
    Json_Against_Words();
    return 0;
}
