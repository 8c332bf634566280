// Prints what a station's control port costs and holds: how soon a start request is
// answered by its site's busy event (median of 100 on four sites), and a handler's 10,000
// chips on eight sites, each checked against the log, none lost or doubled (--cycles N for
// another number). The round over the control port next to Station's window is
// station_bench's.
#include "handler_sim.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

constexpr int Latency_Starts = 100;

using kvd::test::Handler_Fault;

// kvd738 station started on the line; a bench that cannot start it ends.
kvd::test::Handler_Line& Started(kvd::test::Handler_Line& line)
{
    if (!line.Start_Station())
        std::exit(1);
    return line;
}

void Run(kvd::test::Handler_Sim& handler, int cycles, const std::function<Handler_Fault(int)>& fault)
{
    if (handler.Run(cycles, fault))
        return;
    std::fprintf(stderr, "control_bench: %s\n", handler.Error.c_str());
    std::exit(1);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    const qsizetype cycles_at = arguments.indexOf("--cycles");
    const int cycles = cycles_at > 0 && cycles_at + 1 < arguments.size() ? arguments[cycles_at + 1].toInt() : 10000;

    {
        kvd::test::Handler_Line line(4);
        kvd::test::Handler_Sim handler(Started(line).Control(), line.Boards(), "bench");
        Run(handler, Latency_Starts, [](int) { return Handler_Fault::None; });
        std::vector<double> latencies = handler.Busy_Latencies();
        std::sort(latencies.begin(), latencies.end());
        std::printf("a start request to its site's busy event over the control port, %d starts on four sites: median "
                    "%.2f ms, slowest %.2f ms\n",
                    Latency_Starts, latencies[latencies.size() / 2], latencies.back());
        std::fflush(stdout);
    }

    // A wrong chip and a chip put back in its socket now and then.
    kvd::test::Handler_Line line(8);
    kvd::test::Handler_Sim handler(Started(line).Control(), line.Boards(), "bench");
    QElapsedTimer clock;
    clock.start();
    Run(handler, cycles, [](int cycle) {
        return cycle % 97 == 13 ? Handler_Fault::Wrong_Chip : cycle % 89 == 5 ? Handler_Fault::Verify_Fails : Handler_Fault::None;
    });
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    const std::vector<std::string> differs = handler.Check_Against_Log(line.Log());
    const auto passed = std::count_if(handler.Bins().begin(), handler.Bins().end(),
                                      [](const kvd::test::Sorted_Chip& chip) { return chip.Pass_Bin; });
    const auto chips = std::count_if(handler.Bins().begin(), handler.Bins().end(),
                                     [](const kvd::test::Sorted_Chip& chip) { return !chip.End.isEmpty(); });
    std::printf("a handler's %d cycles on eight sites over the control port: %zu sorted (%ld passed, %ld failed), %ld "
                "chips begun and in the log, %.0f s, %.0f chips an hour; results that differ from the log's rows, lost "
                "or doubled: %zu\n",
                cycles, handler.Bins().size(), long(passed), long(handler.Bins().size()) - long(passed), long(chips),
                seconds, double(handler.Bins().size()) * 3600 / seconds, differs.size());
    for (size_t i = 0; i < std::min<size_t>(differs.size(), 5); ++i)
        std::printf("  %s\n", differs[i].c_str());
    return differs.empty() ? 0 : 1;
}
