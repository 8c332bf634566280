/*
 * Builds the line's summary from the production log and turns it into JSON. Summarise_Line groups
 * each site's last chip of the past day into stations. It then counts ended chips per local hour,
 * per local day and for the rolling last hour, ranks today's failures, and looks up each failure's
 * busiest site and latest reason. If any query through log.Select fails, the whole summary is
 * nothing rather than a partial one. Summary_Json only reads the finished struct.
 */
#include "line_summary.h"

#include "json_fields.h"
#include "production_texts.h"

#include <QJsonArray>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>

namespace kvd {

namespace F = Json_Fields;

namespace {

// The chips begun in [from, to) that ended (or were found unfinished), counted; to invalid
// for no end. A range of the index on the start and the status: a day of a busy line is
// counted without reading its rows.
bool Count_Between(Production_Log& log, const QDateTime& from, const QDateTime& to, Chip_Counts& counts)
{
    // Both bounds come from Log_Time_Text, so comparing the stored text orders by time. With no
    // end the upper bound is "9999", which sorts after any timestamp text whose year is below
    // 9999. Running chips are left out, so a chip is counted in its start's slot only once it has
    // ended.
    return log.Select("SELECT count(*), count(CASE WHEN status = 'passed' THEN 1 END), count(CASE WHEN status = 'failed'"
                      " AND " + log.Cause_Column() + " = 'chip' THEN 1 END) FROM chips"
                      " WHERE started >= ? AND started < ? AND status <> 'running'",
                      {Log_Time_Text(from), to.isValid() ? Log_Time_Text(to) : QString("9999")}, [&](const QSqlQuery& row) {
                          counts.Chips = row.value(0).toInt();
                          counts.Passed = row.value(1).toInt();
                          counts.Chip_Failed = row.value(2).toInt();
                      });
}

// A slot for each period from each start to the next (the last to end), counted.
std::optional<std::vector<Period_Counts>> Periods(Production_Log& log, const std::vector<QDateTime>& starts,
                                                  const QDateTime& end, bool hours)
{
    std::vector<Period_Counts> periods;
    for (size_t i = 0; i < starts.size(); ++i) {
        Period_Counts period{starts[i].date().toString(Qt::ISODate).toStdString(),
                             hours ? starts[i].time().toString("HH:00").toStdString() : std::string(), {}};
        // Each period runs to the next start, and the last one runs to end, so the slots touch
        // without gap or overlap. If any slot's count fails, the whole list is dropped.
        if (!Count_Between(log, starts[i], i + 1 < starts.size() ? starts[i + 1] : end, period.Counts))
            return std::nullopt;
        periods.push_back(period);
    }
    return periods;
}

QJsonObject Counts_Json(const Chip_Counts& counts)
{
    // Failed is derived rather than read: it is every ended chip that did not pass, including
    // unfinished chips and other causes. Example: 10 chips, 7 passed, 2 failed for the chip and 1
    // for the board give Failed 3 and a yield of 7/9, about 77.8.
    return {{F::Chips, counts.Chips}, {F::Passed, counts.Passed}, {F::Failed, counts.Chips - counts.Passed},
            {F::Chip_Failed, counts.Chip_Failed}, {F::Yield, Yield(counts)}};
}

} // namespace

double Yield(const Chip_Counts& counts)
{
    const int judged = counts.Passed + counts.Chip_Failed;
    // No judged chips gives 0 instead of a division by zero. Failures of other causes neither
    // raise nor lower the yield.
    return judged ? 100.0 * counts.Passed / judged : 0.0;
}

std::optional<Line_Summary> Summarise_Line(Production_Log& log, const QDateTime& now)
{
    Line_Summary summary;
    summary.Now = now;
    const QDateTime local = now.toLocalTime();

    const std::optional<std::vector<Logged_Chip>> sites = Last_Chip_Of_Each_Site(log, now.addDays(-1));
    if (!sites)
        return std::nullopt;
    for (const Logged_Chip& site : *sites) {
        // A new station entry starts whenever the station differs from the previous site's, so
        // sites must arrive grouped by station. A station whose sites were split up would appear
        // twice.
        if (summary.Stations.empty() || summary.Stations.back().Station != site.Station)
            summary.Stations.push_back({site.Station, {}, {}, true});
        Station_Now& station = summary.Stations.back();
        station.Sites.push_back(site);
        station.Last = std::max(station.Last, site.Ended.isValid() ? site.Ended : site.Started);
        if (site.Status == "running")
            station.Silent = false;
    }
    // A station is silent only when none of its sites is running and its latest start or end is
    // more than Silent_After_Seconds old. With 60, a last end 61 seconds ago is silent and one 60
    // seconds ago is not.
    for (Station_Now& station : summary.Stations)
        station.Silent = station.Silent && station.Last.secsTo(now) > Silent_After_Seconds;

    // Each hour of the last 24 and each day of the last 30, in the station's time.
    const QDateTime this_hour(local.date(), QTime(local.time().hour(), 0));
    std::vector<QDateTime> hours, days;
    // The slots run oldest first with this hour last, and the final slot ends an hour after
    // this_hour.
    for (int back = 23; back >= 0; --back)
        hours.push_back(this_hour.addSecs(-3600 * back));
    for (int back = 29; back >= 0; --back)
        days.push_back(local.date().addDays(-back).startOfDay());
    auto by_hour = Periods(log, hours, this_hour.addSecs(3600), true);
    auto by_day = by_hour ? Periods(log, days, local.date().addDays(1).startOfDay(), false) : std::nullopt;
    // Last_Hour covers the rolling 3600 seconds before now with no upper bound, not the clock hour
    // that ends Hours.
    if (!by_day || !Count_Between(log, now.addSecs(-3600), {}, summary.Last_Hour))
        return std::nullopt;
    summary.Hours = std::move(*by_hour);
    summary.Days = std::move(*by_day);
    // Days always holds 30 slots, so back() is today's local day.
    summary.Today = summary.Days.back().Counts;

    // Today's failures by operation and cause, then for each the site where most were and the
    // latest reason.
    const QString today = Log_Time_Text(local.date().startOfDay());
    const QString operation = "COALESCE(failing_operation, '')", cause = "COALESCE(" + log.Cause_Column() + ", '')";
    std::vector<QString> statuses;
    // Grouping by status keeps failed and unfinished chips apart. Equal counts are ordered by
    // operation and then cause, so the order stays the same between calls.
    bool read = log.Select("SELECT status, " + operation + ", " + cause + ", count(*) FROM chips" + log.By_Start()
                               + " WHERE started >= ? AND status IN ('failed', 'unfinished') GROUP BY 1, 2, 3"
                                 " ORDER BY 4 DESC, 2, 3 LIMIT ?",
                           {today, Shown_Failures}, [&](const QSqlQuery& row) {
                               const bool unfinished = row.value(0).toString() == "unfinished";
                               // The status is kept beside each entry because an unfinished
                               // entry's Operation is replaced by report text, so statuses[i]
                               // belongs to Failures[i].
                               statuses.push_back(row.value(0).toString());
                               summary.Failures.push_back({unfinished ? Production_Texts::Report_Unfinished
                                                                      : row.value(1).toString().toStdString(),
                                                           row.value(3).toInt(), row.value(2).toString().toStdString()});
                           });
    for (size_t i = 0; read && i < summary.Failures.size(); ++i) {
        Failure_Count& failure = summary.Failures[i];
        // These four values filter both follow-up queries to the grouped row the entry came from.
        const QVariantList these{today, statuses[i], statuses[i] == "unfinished" ? QString() : QString::fromStdString(failure.Operation),
                                 QString::fromStdString(failure.Cause)};
        const QString where = " FROM chips" + log.By_Start() + " WHERE started >= ? AND status = ? AND " + operation
                              + " = ? AND " + cause + " = ?";
        // Ties for the busiest site go to the lower station and then port. The && skips the reason
        // query once a query fails, and read also ends the loop.
        read = log.Select("SELECT station, port, count(*)" + where + " GROUP BY 1, 2 ORDER BY 3 DESC, 1, 2 LIMIT 1", these,
                          [&](const QSqlQuery& row) {
                              failure.Station = row.value(0).toString().toStdString();
                              failure.Port = row.value(1).toString().toStdString();
                              failure.Site_Chips = row.value(2).toInt();
                          })
               && log.Select("SELECT COALESCE(failure_detail, '')" + where + " ORDER BY started DESC, id DESC LIMIT 1", these,
                             [&](const QSqlQuery& row) { failure.Latest_Reason = row.value(0).toString().toStdString(); });
    }
    if (!read)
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
        stations.append(QJsonObject{{F::Station, QString::fromStdString(station.Station)},
                                    {F::Time, Json_Time(station.Last)},
                                    {F::Silent, station.Silent},
                                    {F::Sites, sites}});
    }
    QJsonArray failures;
    for (const Failure_Count& failure : summary.Failures)
        failures.append(QJsonObject{{F::Operation, QString::fromStdString(failure.Operation)},
                                    {F::Cause, QString::fromStdString(failure.Cause)},
                                    {F::Chips, failure.Chips},
                                    {F::Station, QString::fromStdString(failure.Station)},
                                    {F::Port, QString::fromStdString(failure.Port)},
                                    {F::Site_Chips, failure.Site_Chips},
                                    {F::Reason, QString::fromStdString(failure.Latest_Reason)}});
    const auto periods = [](const std::vector<Period_Counts>& list) {
        QJsonArray array;
        for (const Period_Counts& period : list) {
            QJsonObject json = Counts_Json(period.Counts);
            json[F::Day] = QString::fromStdString(period.Day);
            if (!period.Hour.empty())
                json[F::Hour] = QString::fromStdString(period.Hour);
            array.append(json);
        }
        return array;
    };
    return {{F::Schema, F::Schema_Version},
            {F::Type, Json_Types::Summary},
            {F::Time, Json_Time(summary.Now)},
            {F::Stations, stations},
            {F::Last_Hour, Counts_Json(summary.Last_Hour)},
            {F::Today, Counts_Json(summary.Today)},
            {F::Failures, failures},
            {F::Hours, periods(summary.Hours)},
            {F::Days, periods(summary.Days)}};
}

} // namespace kvd
