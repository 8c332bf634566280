// A station in a test: takes numbers and records chips in one production log, as a
// kvd738 process would, so that tests can run several at once and kill one mid-chip.
//   log_worker LOG CHIPS FAIL_EVERY [STALL_AT]
// Chip i (from 1) fails when FAIL_EVERY divides it (0: none fails). At chip STALL_AT the
// worker begins the chip, prints "stalled" and waits to be killed. Each chip's number goes
// to standard output, one a line; a fault of the log goes to standard error, exit 3.
#include "production_log.h"

#include <QCoreApplication>

#include <cstdio>
#include <string>

#include <unistd.h>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 4)
        return 2;
    const int chips = std::stoi(argv[2]), fail_every = std::stoi(argv[3]), stall_at = argc > 4 ? std::stoi(argv[4]) : 0;
    std::string error;
    std::vector<std::string> notes;
    auto log = kvd::Production_Log::Open(argv[1], error);
    const kvd::Counter_Key key{"", {0x100, 4, kvd::Serial_Form::Le}};
    const auto counter = log ? log->Open_Counter(key, 1, kvd::Counter_Start::Seed, 1, notes) : std::nullopt;
    if (!counter) {
        std::fprintf(stderr, "%s\n", log ? log->Error().c_str() : error.c_str());
        return 3;
    }
    for (int chip = 1; chip <= chips; ++chip) {
        const auto begun = log->Begin_Chip({"line.job", "COM" + std::to_string(chip % 4 + 1), "AT89S52", "app.hex", 0x1234ABCD},
                                           &*counter);
        if (!begun) {
            std::fprintf(stderr, "%s\n", log->Error().c_str());
            return 3;
        }
        std::printf("%llu\n", static_cast<unsigned long long>(*begun->Serial));
        if (chip == stall_at) {
            std::printf("stalled\n");
            std::fflush(stdout);
            pause();
        }
        const bool passed = fail_every == 0 || chip % fail_every != 0;
        kvd::Chip_End end{passed, {{"erase", "ok"}, {"write", passed ? "ok, 232 bytes" : "FAILED"}}, passed ? "" : "write",
                           passed ? "" : "no reply", passed ? 0 : 1};
        if (!log->End_Chip(begun->Id, end)) {
            std::fprintf(stderr, "%s\n", log->Error().c_str());
            return 3;
        }
        std::fflush(stdout);
    }
    return 0;
}
