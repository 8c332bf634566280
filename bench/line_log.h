// A production line's log made up for benchmarks and pictures: a year's worth of chips
// from several stations, recorded through the log's own calls (numbers from counters, rows
// begun and ended, numbers spoiled) in batched transactions, with times, stations and
// operators played through Record_As.
#pragma once
#include "production_log.h"

#include <QDateTime>

#include <functional>
#include <optional>
#include <string>

namespace kvd::bench {

struct Line_Plan {
    int Chips = 1000000;
    double Days = 100;    // the chips spread evenly over this many days up to End
    QDateTime End;        // the last chip's start; invalid for now
    int Batch = 10000;    // chips per transaction
    // Only the chips of one of the line's two products (0 or 1), each from its own stations
    // and counter: two connections, each recording one, share no lock on a PostgreSQL server.
    std::optional<int> Product;
};

// The first number of the line's first counter: its numbers run from here up, one per chip
// of its stations (five eighths of them).
constexpr uint64_t First_Serial = 100000;

// Records the plan's chips in log; "" or why it stopped. progress is told how many are done
// after each batch.
std::string Record_Line(Production_Log& log, const Line_Plan& plan, const std::function<void(int)>& progress = {});

} // namespace kvd::bench
