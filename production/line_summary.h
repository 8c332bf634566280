// The line now, as its page shows it: every site (station and port) seen in the last day
// with its last chip, the counts of the last hour and of today, today's failures by
// operation, and the yield by hour for the last 24 hours and by day for the last 30.
#pragma once
#include "chip_lookup.h"

#include <QDateTime>
#include <QJsonObject>

#include <optional>
#include <string>
#include <vector>

namespace kvd {

struct Station_Now {
    std::string Station;
    std::vector<Logged_Chip> Sites; // each port's last chip, by port
    QDateTime Last;                 // the station's last start or end of a chip
    bool Silent = false;            // nothing under way, and nothing for over a minute
};

struct Chip_Counts {
    int Chips = 0, Passed = 0; // chips that ended (or were found unfinished)
    int Chip_Failed = 0;       // those that failed of themselves (cause chip)
};

// The chips that failed at one operation today for one cause (the operation "unfinished",
// and no cause, for those whose run ended without them): the reasons differ from chip to
// chip (an address, a byte), so the latest stands for them, beside the site where most of
// them were.
struct Failure_Count {
    std::string Operation;
    int Chips = 0;
    std::string Cause{}; // Cause_Word, "" for the unfinished
    std::string Station{}, Port{}; // the site where most failed
    int Site_Chips = 0;
    std::string Latest_Reason{};
};

struct Period_Counts {
    std::string Day, Hour; // the station's local day, and the hour ("14:00") for an hour's
    Chip_Counts Counts;
};

struct Line_Summary {
    QDateTime Now;
    std::vector<Station_Now> Stations; // by name
    Chip_Counts Last_Hour, Today;
    std::vector<Failure_Count> Failures; // today's by operation, most frequent first, up to Shown_Failures
    std::vector<Period_Counts> Hours;    // the last 24, oldest first, each one there
    std::vector<Period_Counts> Days;     // the last 30, oldest first, each one there
};

constexpr int Shown_Failures = 5;
// How long a station may record nothing before its page marks it silent.
constexpr int Silent_After_Seconds = 60;

// The summary at now (the station's local time for days and hours); nothing when the log
// cannot answer (Error() says why).
std::optional<Line_Summary> Summarise_Line(Production_Log& log, const QDateTime& now);

// Passed over the chips that passed or failed of themselves, in percent; 0 for none.
double Yield(const Chip_Counts& counts);

// The summary in the JSON Lines schema's words (type "summary"), as /api/v1/summary gives it.
QJsonObject Summary_Json(const Line_Summary& summary);

} // namespace kvd
