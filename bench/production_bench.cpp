// Prints the median time the production log takes to hand a chip its serial number
// (with its row begun) and to record how the chip ended, in an SQLite file and in a
// local PostgreSQL server of the bench's own, side by side.
#include "postgres_cluster.h"
#include "production_log.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int Chips = 300;

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void Measure(const char* name, const std::string& location)
{
    std::string error;
    std::vector<std::string> notes;
    auto log = kvd::Production_Log::Open(location, error);
    const kvd::Counter_Key key{"", "AT89S52", {0x7F0, 4, kvd::Serial_Form::Le}};
    const auto counter = log ? log->Open_Counter(key, 1, kvd::Counter_Start::Seed, 1, notes) : std::nullopt;
    if (!counter) {
        std::fprintf(stderr, "%s: %s\n", name, log ? log->Error().c_str() : error.c_str());
        return;
    }
    std::vector<double> take, record, both;
    QElapsedTimer clock;
    for (int i = 0; i < Chips; ++i) {
        clock.start();
        const auto chip = log->Begin_Chip({"bench.job", "COM1", "AT89S52", "app.hex", 0x1234ABCD}, &*counter);
        const double taken = double(clock.nsecsElapsed()) / 1e6;
        clock.start();
        const bool ended = chip && log->End_Chip(chip->Id, {true, {{"erase", "ok"}, {"write", "ok, 232 bytes"},
                                                                   {"verify", "ok, 232 bytes"}}, "", "", 0});
        const double recorded = double(clock.nsecsElapsed()) / 1e6;
        if (!ended) {
            std::fprintf(stderr, "%s: %s\n", name, log->Error().c_str());
            return;
        }
        take.push_back(taken);
        record.push_back(recorded);
        both.push_back(taken + recorded);
    }
    std::printf("  %-28s %6.2f ms  %6.2f ms  %6.2f ms\n", name, Median(take), Median(record), Median(both));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::printf("production log, %d chips each, median per chip:\n", Chips);
    std::printf("  %-28s %9s  %9s  %9s\n", "", "number", "record", "both");
    QTemporaryDir folder;
    Measure("SQLite file", folder.filePath("bench.db").toStdString());
    kvd::test::Postgres_Cluster cluster;
    const QString location = cluster.Create_Database("bench");
    if (location.isEmpty()) {
        std::fprintf(stderr, "PostgreSQL: %s\n", qPrintable(cluster.Error()));
        return 1;
    }
    Measure("PostgreSQL, local socket", location.toStdString());
    return 0;
}
