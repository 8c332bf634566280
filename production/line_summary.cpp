#include "line_summary.h"

#include "production_texts.h"

#include <QJsonArray>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
#include <map>

namespace kvd {

namespace {

QString Log_Time_Text(const QDateTime& time) { return time.toUTC().toString(Qt::ISODateWithMs); }

// The chips that ended (or were found unfinished) since the instant, counted.
bool Count_Since(Production_Log& log, const QDateTime& since, Chip_Counts& counts)
{
    return log.Select("SELECT status, count(*) FROM chips WHERE started >= ? AND status <> 'running' GROUP BY status",
                      {Log_Time_Text(since)}, [&](const QSqlQuery& row) {
                          counts.Chips += row.value(1).toInt();
                          if (row.value(0).toString() == "passed")
                              counts.Passed += row.value(1).toInt();
                      });
}

// One slot per period, oldest first, each filled from the report's line for it when there is one.
std::vector<Period_Counts> Periods(const std::vector<QDateTime>& starts, bool hours, const std::vector<Report_Line>& lines)
{
    std::map<std::pair<std::string, std::string>, Chip_Counts> counted;
    for (const Report_Line& line : lines) {
        Chip_Counts& counts = counted[{line.Day, line.Hour}];
        counts.Chips += line.Chips;
        counts.Passed += line.Passed;
    }
    std::vector<Period_Counts> periods;
    for (const QDateTime& start : starts) {
        Period_Counts period{start.date().toString(Qt::ISODate).toStdString(),
                             hours ? start.time().toString("HH:00").toStdString() : std::string(), {}};
        if (const auto found = counted.find({period.Day, period.Hour}); found != counted.end())
            period.Counts = found->second;
        periods.push_back(period);
    }
    return periods;
}

QJsonObject Counts_Json(const Chip_Counts& counts)
{
    return {{"chips", counts.Chips}, {"passed", counts.Passed}, {"failed", counts.Chips - counts.Passed},
            {"yield", Yield(counts)}};
}

} // namespace

double Yield(const Chip_Counts& counts) { return counts.Chips ? 100.0 * counts.Passed / counts.Chips : 0.0; }

std::optional<Line_Summary> Summarise_Line(Production_Log& log, const QDateTime& now)
{
    Line_Summary summary;
    summary.Now = now;
    const QDateTime local = now.toLocalTime();

    const std::optional<std::vector<Logged_Chip>> sites = Last_Chip_Of_Each_Site(log, now.addDays(-1));
    if (!sites)
        return std::nullopt;
    for (const Logged_Chip& site : *sites) {
        if (summary.Stations.empty() || summary.Stations.back().Station != site.Station)
            summary.Stations.push_back({site.Station, {}, {}, true});
        Station_Now& station = summary.Stations.back();
        station.Sites.push_back(site);
        station.Last = std::max(station.Last, site.Ended.isValid() ? site.Ended : site.Started);
        if (site.Status == "running")
            station.Silent = false;
    }
    for (Station_Now& station : summary.Stations)
        station.Silent = station.Silent && station.Last.secsTo(now) > Silent_After_Seconds;

    // Each hour of the last 24 and each day of the last 30, as the report counts them.
    const QDateTime this_hour(local.date(), QTime(local.time().hour(), 0));
    std::vector<QDateTime> hours, days;
    for (int back = 23; back >= 0; --back)
        hours.push_back(this_hour.addSecs(-3600 * back));
    for (int back = 29; back >= 0; --back)
        days.push_back(local.date().addDays(-back).startOfDay());
    Report_Filter filter;
    filter.Since = hours.front().date().toString(Qt::ISODate).toStdString();
    filter.By = Report_By::Hour;
    const auto by_hour = log.Report(filter);
    filter.Since = days.front().date().toString(Qt::ISODate).toStdString();
    filter.By = Report_By::Day;
    const auto by_day = by_hour ? log.Report(filter) : std::nullopt;
    if (!by_day)
        return std::nullopt;
    summary.Hours = Periods(hours, true, *by_hour);
    summary.Days = Periods(days, false, *by_day);
    summary.Today = summary.Days.back().Counts;
    if (!Count_Since(log, now.addSecs(-3600), summary.Last_Hour))
        return std::nullopt;

    const bool failures = log.Select(
        "SELECT status, COALESCE(failing_operation, ''), COALESCE(failure_detail, ''), count(*) FROM chips"
        " WHERE started >= ? AND status IN ('failed', 'unfinished') GROUP BY 1, 2, 3 ORDER BY 4 DESC, 2, 3 LIMIT ?",
        {Log_Time_Text(local.date().startOfDay()), Shown_Failures}, [&](const QSqlQuery& row) {
            const bool unfinished = row.value(0).toString() == "unfinished";
            summary.Failures.push_back({unfinished ? Production_Texts::Report_Unfinished : row.value(1).toString().toStdString(),
                                        row.value(2).toString().toStdString(), row.value(3).toInt()});
        });
    if (!failures)
        return std::nullopt;
    return summary;
}

QJsonObject Summary_Json(const Line_Summary& summary)
{
    QJsonArray stations;
    for (const Station_Now& station : summary.Stations) {
        QJsonArray sites;
        for (const Logged_Chip& site : station.Sites)
            sites.append(Chip_Json(site));
        stations.append(QJsonObject{{"station", QString::fromStdString(station.Station)},
                                    {"time", Json_Time(station.Last)},
                                    {"silent", station.Silent},
                                    {"sites", sites}});
    }
    QJsonArray failures;
    for (const Failure_Count& failure : summary.Failures)
        failures.append(QJsonObject{{"operation", QString::fromStdString(failure.Operation)},
                                    {"reason", QString::fromStdString(failure.Reason)},
                                    {"chips", failure.Chips}});
    const auto periods = [](const std::vector<Period_Counts>& list) {
        QJsonArray array;
        for (const Period_Counts& period : list) {
            QJsonObject json = Counts_Json(period.Counts);
            json["day"] = QString::fromStdString(period.Day);
            if (!period.Hour.empty())
                json["hour"] = QString::fromStdString(period.Hour);
            array.append(json);
        }
        return array;
    };
    return {{"schema", Json_Schema_Version},
            {"type", "summary"},
            {"time", Json_Time(summary.Now)},
            {"stations", stations},
            {"last_hour", Counts_Json(summary.Last_Hour)},
            {"today", Counts_Json(summary.Today)},
            {"failures", failures},
            {"hours", periods(summary.Hours)},
            {"days", periods(summary.Days)}};
}

} // namespace kvd
