/*
 * Builds the line page's HTML from summaries and lookups handed in. Page_Html sets a fixed page
 * shell around Line_Html, the part a refresh replaces, and around Lookup_Html when a serial number
 * was asked for. Line_Html puts together totals, one table per station, a failures table and two
 * SVG charts from Yield_Chart_Svg. Text that comes from the log is escaped through Escaped or
 * toHtmlEscaped before it joins the markup, and numbers are written with QString::number. Nothing
 * is kept between calls: each one builds its text anew.
 */
#include "line_page.h"

#include "production_text_fill.h"
#include "serve_texts.h"

#include <algorithm>
#include <cmath>

namespace kvd {

namespace {

namespace T = Serve_Texts;

// Every text that reaches the page goes through here: a job named <script> shows as text.
QString Escaped(const std::string& text) { return QString::fromStdString(text).toHtmlEscaped(); }

// Fills the template first and then escapes the whole result, so the filled-in values are escaped
// along with the text.
template <class... Values> QString Escaped_Filled(const std::string& text, const Values&... values)
{
    return Escaped(Filled(text, values...));
}

// Only a yield from 99.5 up to just below 100 gets one decimal: 99.7 shows "99.7" where no decimal
// would round it to "100", while 42.3 shows "42".
std::string Percent(double yield)
{
    // Short of all, never shown as all.
    return QString::number(yield, 'f', yield >= 99.5 && yield < 100 ? 1 : 0).toStdString();
}

// Failed is worked out as chips minus passed, and a period with no chips shows the no-chips text
// in place of three zeros.
std::string Counts_Text(const Chip_Counts& counts)
{
    return counts.Chips ? Filled(T::Counts, counts.Chips, counts.Passed, counts.Chips - counts.Passed) : T::No_Chips;
}

// A negative age, from a time ahead of now, shows as zero. Each unit holds until it reaches twice
// the next unit, and the division truncates: 119 s shows in seconds, 7199 s shows 119 minutes,
// 7200 s shows 2 hours, and 172800 s shows 2 days.
std::string Age_Text(qint64 seconds)
{
    seconds = std::max<qint64>(seconds, 0);
    return seconds < 120      ? Filled(T::Seconds, seconds)
           : seconds < 7200   ? Filled(T::Minutes, seconds / 60)
           : seconds < 172800 ? Filled(T::Hours, seconds / 3600)
                              : Filled(T::Days, seconds / 86400);
}

// The class a chip's row or article takes for its colour.
QString Status_Class(const Logged_Chip& chip) { return Escaped(chip.Status); }

// The yield paragraph is written only when there are chips, so an empty hour or day shows its
// counts text alone.
QString Total_Html(const std::string& heading, const Chip_Counts& counts)
{
    QString html = "<div class=\"total\"><h2>" + Escaped(heading) + "</h2><p>" + Escaped(Counts_Text(counts)) + "</p>";
    if (counts.Chips)
        html += "<p class=\"yield\">" + Escaped_Filled(T::Yield, Percent(Yield(counts))) + "</p>";
    return html + "</div>";
}

// A silent station gets the extra "silent" class and a note with how long ago its last event came.
QString Station_Html(const Station_Now& station, const QDateTime& now)
{
    QString html = "<article class=\"station" + QString(station.Silent ? " silent" : "") + "\" data-station=\""
                   + Escaped(station.Station) + "\"><h3>" + Escaped(station.Station);
    if (station.Silent)
        html += " <span class=\"silent-note\">" + Escaped_Filled(T::Silent, Age_Text(station.Last.secsTo(now))) + "</span>";
    html += "</h3><table><thead><tr><th>" + Escaped(T::Site) + "</th><th>" + Escaped(T::Last_Chip) + "</th><th>"
            + Escaped(T::Result) + "</th><th>" + Escaped(T::Age) + "</th></tr></thead><tbody>";
    for (const Logged_Chip& site : station.Sites) {
        // A site's age counts from its chip's end, or from its start while no end is recorded.
        const QDateTime last = site.Ended.isValid() ? site.Ended : site.Started;
        // The serial cell shows the number, or the no-serial text for a chip that has none.
        html += "<tr class=\"" + Status_Class(site) + "\"><td>" + Escaped(site.Port) + "</td><td>"
                + (site.Serial ? QString::number(*site.Serial) : Escaped(T::No_Serial)) + "</td><td>"
                + Escaped(Chip_Result_Text(site, false));
        // A failure's detail goes in its own block under the result text, and only when there is
        // one.
        if (!site.Failure_Detail.empty())
            html += "<div class=\"reason\">" + Escaped(site.Failure_Detail) + "</div>";
        html += "</td><td>" + Escaped_Filled(T::Ago, Age_Text(last.secsTo(now))) + "</td></tr>";
    }
    return html + "</tbody></table></article>";
}

// With no failures the page gets a short paragraph in place of an empty table.
QString Failures_Html(const std::vector<Failure_Count>& failures)
{
    if (failures.empty())
        return "<p>" + Escaped(T::No_Failures) + "</p>";
    QString html = "<table class=\"failures\"><thead><tr><th>" + Escaped(T::Operation) + "</th><th>" + Escaped(T::Cause)
                   + "</th><th>" + Escaped(T::Chips)
                   + "</th><th>" + Escaped(T::Most_At) + "</th><th>" + Escaped(T::Latest_Reason) + "</th></tr></thead><tbody>";
    for (const Failure_Count& failure : failures)
        html += "<tr><td>" + Escaped(failure.Operation) + "</td><td>" + Escaped(failure.Cause)
                + "</td><td class=\"number\">" + QString::number(failure.Chips)
                + "</td><td>" + Escaped_Filled(T::Site_Count, failure.Station, failure.Port, failure.Site_Chips) + "</td><td>"
                + Escaped(failure.Latest_Reason) + "</td></tr>";
    return html + "</tbody></table>";
}

} // namespace

// Each period gets an equal slot of the 712 units between the two side margins, and its bar fills
// the middle 80% of the slot. Heights scale against the busiest period's chip count over a
// 160-unit plot. With 24 periods a slot is about 29.7 units and a bar about 23.7. If the busiest
// period had 50 chips, one with 40 passed and 10 failed draws 128 units of passed and 32 of failed
// on top of it.
QString Yield_Chart_Svg(const std::vector<Period_Counts>& periods, bool hours, const std::string& title)
{
    constexpr double width = 720, height = 200, top = 20, bottom = 20, side = 4;
    const double plot = height - top - bottom;
    // Taking at least 1 keeps an empty list of periods from dividing by zero.
    const double slot = (width - 2 * side) / std::max<size_t>(periods.size(), 1);
    // Starting at 1 keeps the scale finite when every period has no chips.
    int most = 1;
    for (const Period_Counts& period : periods)
        most = std::max(most, period.Counts.Chips);
    const auto number = [](double value) { return QString::number(value, 'f', 1); };
    QString svg = "<svg class=\"chart\" xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 720 200\" role=\"img\" aria-label=\""
                  + Escaped(title) + "\"><title>" + Escaped(title) + "</title>";
    // The axis is drawn at y = 180, the bottom of the plot, where every bar starts.
    svg += "<line class=\"axis\" x1=\"0\" x2=\"720\" y1=\"" + number(top + plot) + "\" y2=\"" + number(top + plot) + "\"/>";
    for (size_t i = 0; i < periods.size(); ++i) {
        const Period_Counts& period = periods[i];
        const Chip_Counts& counts = period.Counts;
        const double x = side + i * slot + slot * 0.1, bar = slot * 0.8, centre = x + bar / 2;
        // Passed is drawn upward from the axis and failed is stacked above it, so the whole bar's
        // height stands for all the period's chips.
        const double passed = plot * counts.Passed / most, failed = plot * (counts.Chips - counts.Passed) / most;
        // Hour bars are named by day and hour, day bars by the day alone.
        const std::string name = hours ? period.Day + ' ' + period.Hour : period.Day;
        svg += "<g><title>"
               + Escaped_Filled(T::Bar, name, counts.Chips, counts.Passed, counts.Chips - counts.Passed,
                                Percent(Yield(counts)))
               + "</title>";
        svg += "<rect class=\"passed\" x=\"" + number(x) + "\" y=\"" + number(top + plot - passed) + "\" width=\""
               + number(bar) + "\" height=\"" + number(passed) + "\"/>";
        svg += "<rect class=\"failed\" x=\"" + number(x) + "\" y=\"" + number(top + plot - passed - failed)
               + "\" width=\"" + number(bar) + "\" height=\"" + number(failed) + "\"/>";
        // The yield text sits 4 units above the top of the stack, and only periods with chips get
        // one.
        if (counts.Chips)
            svg += "<text class=\"yield\" x=\"" + number(centre) + "\" y=\"" + number(top + plot - passed - failed - 4)
                   + "\">" + Escaped(Percent(Yield(counts))) + "%</text>";
        svg += "</g>";
        // A label every few periods, enough to find one's way.
        if (i % (hours ? 3 : 5) == (periods.size() - 1) % (hours ? 3 : 5)) {
            // An hour label keeps the hour's first two characters, and a day label drops the day's
            // first five.
            const QString label = hours ? QString::fromStdString(period.Hour).left(2)
                                        : QString::fromStdString(period.Day).mid(5);
            svg += "<text class=\"label\" x=\"" + number(centre) + "\" y=\"" + number(height - 5) + "\">"
                   + label.toHtmlEscaped() + "</text>";
        }
    }
    return svg + "</svg>";
}

// The order of the parts is fixed: update time, last hour and today totals, stations, failures,
// the hourly chart, then the daily chart.
QString Line_Html(const Line_Summary& summary)
{
    QString html = "<p class=\"updated\">" + Escaped_Filled(T::Updated, Local_Time_Text(summary.Now)) + "</p>";
    html += "<div class=\"totals\">" + Total_Html(T::Last_Hour, summary.Last_Hour) + Total_Html(T::Today, summary.Today)
            + "</div>";
    html += "<h2>" + Escaped(T::Stations) + "</h2>";
    // The stations container is written even when it is empty, so the page always has the same
    // sections.
    if (summary.Stations.empty())
        html += "<p class=\"no-stations\">" + Escaped(T::No_Stations) + "</p>";
    html += "<div class=\"stations\">";
    for (const Station_Now& station : summary.Stations)
        html += Station_Html(station, summary.Now);
    html += "</div>";
    html += "<h2>" + Escaped(T::Failures) + "</h2>" + Failures_Html(summary.Failures);
    html += "<h2>" + Escaped(T::By_Hour) + "</h2>" + Yield_Chart_Svg(summary.Hours, true, T::By_Hour);
    html += "<h2>" + Escaped(T::By_Day) + "</h2>" + Yield_Chart_Svg(summary.Days, false, T::By_Day);
    return html;
}

// When the log has no chips for the number, the answer says it was never handed out on that
// counter. Otherwise each chip gets an article with its fields, then its operations in the order
// they are held.
QString Lookup_Html(const Serial_Lookup& lookup)
{
    if (lookup.Chips.empty())
        return "<p class=\"none\">" + Escaped(Never_Handed_Out(lookup.Serial, lookup.Counter)) + "</p>";
    QString html;
    for (const Logged_Chip& chip : lookup.Chips) {
        html += "<article class=\"chip " + Status_Class(chip) + "\"><h2>" + Escaped(Chip_Heading(chip)) + "</h2><dl>";
        for (const auto& [label, value] : Chip_Fields(chip))
            html += "<dt>" + Escaped(label) + "</dt><dd>" + Escaped(value) + "</dd>";
        html += "</dl><ol class=\"operations\">";
        for (const Operation_Result& operation : chip.Operations)
            html += "<li><b>" + Escaped(operation.Operation) + "</b>: " + Escaped(operation.Result) + "</li>";
        html += "</ol></article>";
    }
    return html;
}

// The serial box is filled with the number looked up. The line section carries the refresh
// interval and the server-gone text as data attributes, and the hidden trouble paragraph is left
// empty for them.
QByteArray Page_Html(const Line_Summary& summary, const std::optional<Serial_Lookup>& lookup)
{
    // Formatted from the parsed number, so the value attribute needs no escaping.
    const QString serial = lookup ? QString::number(lookup->Serial) : QString();
    const QString html =
        "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\"><title>"
        + Escaped(T::Title) + "</title><link rel=\"stylesheet\" href=\"/page.css\"><script src=\"/page.js\" defer></script>"
        "</head><body><header><h1>" + Escaped(T::Title) + "</h1><p id=\"trouble\" role=\"alert\" hidden></p></header>"
        "<form id=\"find\" action=\"/\" method=\"get\" role=\"search\"><label for=\"serial\">" + Escaped(T::Serial_Label)
        + "</label> <input id=\"serial\" name=\"serial\" inputmode=\"numeric\" autocomplete=\"off\" value=\"" + serial
        + "\"> <button type=\"submit\">" + Escaped(T::Find_Button) + "</button></form>"
        "<section id=\"chip\" aria-label=\"" + Escaped(T::Find) + "\" aria-live=\"polite\">"
        + (lookup ? Lookup_Html(*lookup) : QString()) + "</section>"
        "<section id=\"line\" aria-live=\"polite\" data-refresh=\"" + QString::number(Page_Refresh_Seconds)
        + "\" data-gone=\"" + Escaped(T::Server_Gone) + "\">" + Line_Html(summary) + "</section></body></html>\n";
    // Encoded as UTF-8 to match the charset the page declares in its head.
    return html.toUtf8();
}

} // namespace kvd
