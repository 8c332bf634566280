// The report: chips counted by part, image and day, or by station, site, operator, hour or
// day, a day of the log's index at a time.
#include "log_internals.h"

#include "checksums.h"
#include "production_text_fill.h"
#include "production_texts.h"

#include <QDateTime>
#include <QSqlQuery>
#include <QVariant>

namespace kvd {

// The chips are counted a day at a time, each day a range of the index on the start in the
// station's time (or UTC), from one day that has chips to the next: a database sorts a
// day's chips to group them far faster than a year's at once. By hour, a day's chips are
// counted by the quarter hour they began in (UTC) and each quarter hour is given its hour
// in the station's time: every zone's offset is whole quarter hours, so a quarter hour
// lies in one local hour.
int Report_Line::Chip_Failures() const
{
    const auto found = Failed_By_Cause.find(Cause_Word(Chip_Cause::Chip));
    return found == Failed_By_Cause.end() ? 0 : found->second;
}

double Report_Line::Yield() const
{
    const int judged = Passed + Chip_Failures();
    return judged ? 100.0 * Passed / judged : 0.0;
}

std::optional<std::vector<Report_Line>> Production_Log::Report(const Report_Filter& filter)
{
    const Qt::TimeSpec zone = filter.Utc ? Qt::UTC : Qt::LocalTime;
    const auto start_of = [&](const QDate& day) { return day.startOfDay(zone); };
    const auto date_of = [](const std::string& day) { return QDate::fromString(QString::fromStdString(day), Qt::ISODate); };
    const Report_By by = filter.By;
    // What a line is keyed by, after the status, the failing operation, the cause and the count.
    QStringList keys;
    if (by == Report_By::Part_Image_Day)
        keys << "part" << "image_file" << "image_crc";
    else if (by == Report_By::Station || by == Report_By::Site)
        keys << "station";
    if (by == Report_By::Site)
        keys << "port";
    if (by == Report_By::Operator)
        keys << Operator_Column();
    if (by == Report_By::Hour)
        keys << "substr(started, 1, 13)" << "CAST(substr(started, 15, 2) AS INTEGER) / 15";
    QString group = "1, 2, 3";
    for (int k = 0; k < keys.size(); ++k)
        group += ", " + QString::number(k + 5);
    const QString statement = "SELECT status, failing_operation, " + Cause_Column() + ", count(*)"
                              + QString(keys.isEmpty() ? "" : ", ") + keys.join(", ")
                              + " FROM chips" + By_Start()
                              + " WHERE status <> ? AND started >= ? AND started < ? AND (? = '' OR job = ?)"
                                " GROUP BY " + group;
    const QString job = QString::fromStdString(filter.Job);
    std::map<std::vector<std::string>, Report_Line> lines; // in the order of their keys
    QDateTime from = filter.Since.empty() ? QDateTime() : start_of(date_of(filter.Since));
    const QDateTime until = filter.Until.empty() ? QDateTime() : start_of(date_of(filter.Until).addDays(1));
    const QString last = until.isValid() ? Log_Time_Text(until) : QString("9999");
    for (;;) {
        QString first;
        if (!Select("SELECT min(started) FROM chips WHERE started >= ? AND started < ?",
                    {from.isValid() ? Log_Time_Text(from) : QString(""), last},
                    [&](const QSqlQuery& row) { first = row.value(0).toString(); }))
            return std::nullopt;
        if (first.isEmpty())
            break;
        const QDateTime begun = QDateTime::fromString(first, Qt::ISODateWithMs);
        if (!begun.isValid()) { // written by hand: the days would not go on from it
            Fail(Filled(Production_Texts::Log_Bad_Time, first));
            return std::nullopt;
        }
        const QDate day = begun.toTimeSpec(zone).date();
        from = start_of(day.addDays(1));
        const bool read = Select(
            statement,
            {QString(Chip_Status::Running), Log_Time_Text(start_of(day)), std::min(Log_Time_Text(from), last), job, job},
            [&](const QSqlQuery& row) {
                Report_Line key;
                key.Day = day.toString(Qt::ISODate).toStdString();
                int column = 4;
                const auto next = [&] { return row.value(column++).toString().toStdString(); };
                if (by == Report_By::Part_Image_Day) {
                    key.Part = next();
                    key.Image = next();
                    key.Image_Crc = uint32_t(row.value(column++).toLongLong());
                }
                if (by == Report_By::Station || by == Report_By::Site)
                    key.Station = next();
                if (by == Report_By::Site)
                    key.Port = next();
                if (by == Report_By::Operator)
                    key.Operator = next();
                if (by == Report_By::Hour) {
                    QDateTime hour = QDateTime::fromString(row.value(column).toString(), "yyyy-MM-ddTHH");
                    hour.setTimeSpec(Qt::UTC);
                    key.Hour = hour.addSecs(row.value(column + 1).toLongLong() * 15 * 60).toTimeSpec(zone).time()
                                   .toString("HH:00").toStdString();
                }
                if (by != Report_By::Part_Image_Day && by != Report_By::Hour && by != Report_By::Day)
                    key.Day.clear();
                const std::vector<std::string> order =
                    by == Report_By::Part_Image_Day
                        ? std::vector<std::string>{key.Day, key.Part, key.Image, Crc_Digits(key.Image_Crc)}
                        : std::vector<std::string>{key.Day, key.Hour, key.Station, key.Port, key.Operator};
                Report_Line& line = lines.try_emplace(order, key).first->second;
                const QString status = row.value(0).toString();
                const int count = row.value(3).toInt();
                line.Chips += count;
                if (status == Chip_Status::Passed)
                    line.Passed += count;
                else
                    line.Failed_By_Operation[status == Chip_Status::Unfinished ? Production_Texts::Report_Unfinished
                                                                         : row.value(1).toString().toStdString()] += count;
                if (status == Chip_Status::Failed)
                    line.Failed_By_Cause[row.value(2).toString().toStdString()] += count;
            });
        if (!read)
            return std::nullopt;
    }
    std::vector<Report_Line> report;
    for (auto& [key, line] : lines)
        report.push_back(std::move(line));
    return report;
}

} // namespace kvd
