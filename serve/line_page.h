// The line's page as HTML: the whole page, the part of it that refreshes itself, a serial
// number's chips, and the yield charts as SVG, every text from the log escaped.
#pragma once
#include "line_summary.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kvd {

// A serial number looked up from the page: what was asked and what the log holds.
struct Serial_Lookup {
    uint64_t Serial = 0;
    std::optional<std::string> Counter;
    std::vector<Logged_Chip> Chips;
};

// How often the page asks for the line again, in seconds.
constexpr int Page_Refresh_Seconds = 5;

// The whole page with the line now, and a lookup's answer when one was asked for.
QByteArray Page_Html(const Line_Summary& summary, const std::optional<Serial_Lookup>& lookup);
// The part of the page that refreshes itself: totals, stations and sites, failures, charts.
QString Line_Html(const Line_Summary& summary);
// A serial number's chips, as report --serial shows them.
QString Lookup_Html(const Serial_Lookup& lookup);
// Chips, passed and failed per period as stacked bars with the yield above each, drawn
// for a width of 24 or 30 periods; title names the chart for assistive technology.
QString Yield_Chart_Svg(const std::vector<Period_Counts>& periods, bool hours, const std::string& title);

} // namespace kvd
