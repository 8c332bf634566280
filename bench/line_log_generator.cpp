// Makes a production line's log of many chips, as line_log.h describes, for a look at the
// line's page or report on a log of a real line's size:
//   line_log_generator LOG [CHIPS [DAYS]]
// LOG is an SQLite file or a postgresql:// address; 1,000,000 chips over 100 days unless
// given (DAYS may be a fraction: a log made a while ago is brought up to now by a few
// chips over its last minutes).
#include "line_log.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2 || argc > 4) {
        std::fprintf(stderr, "usage: line_log_generator LOG [CHIPS [DAYS]]\n");
        return 2;
    }
    kvd::bench::Line_Plan plan;
    if (argc > 2)
        plan.Chips = std::atoi(argv[2]);
    if (argc > 3)
        plan.Days = std::atof(argv[3]);
    std::string error;
    auto log = kvd::Production_Log::Open(argv[1], error);
    if (log)
        error = kvd::bench::Record_Line(*log, plan, [&](int done) { std::fprintf(stderr, "\r%d chips", done); });
    std::fprintf(stderr, "\n");
    if (!error.empty()) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    return 0;
}
