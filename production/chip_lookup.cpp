/*
 * Reads chips from a production log's database into Logged_Chip and renders them as text, JSON and
 * CSV. Every query selects Chip_Columns from Chip_Source, and each result row is turned into a
 * chip by Read_Chip. Read_Operations then fills in the operations and fields of all those chips
 * with one query per table. Chip_Columns and Read_Chip must list the same columns in the same
 * order. The rendering functions read only the chip's members, and show optional parts such as
 * serial, end time, signature and fields only when they are present.
 */
#include "chip_lookup.h"

#include "json_fields.h"

#include "checksums.h"
#include "production_report.h"
#include "production_text_fill.h"
#include "production_texts.h"

#include <QJsonArray>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

#include <algorithm>
#include <map>

namespace kvd {

namespace {

namespace T = Production_Texts;

// A chip's columns in the order Read_Chip takes them; the log's own time texts (UTC).
QString Chip_Columns(const Production_Log& log)
{
    // Twenty columns, taken by Read_Chip in this order. %1 is the operator column, %2 is the
    // signature or '' on schemas below 5, and %3 is the cause column with NULL turned into ''. The
    // EXISTS column is true when the chip's serial is listed as spoiled for the same counter.
    return QString("chips.id, station, port, %1, job, part, image_file, image_crc, image_override, serial,"
                   " counters.name, counters.space, started, ended, status, failing_operation, failure_detail,"
                   " EXISTS (SELECT 1 FROM spoiled_numbers WHERE spoiled_numbers.counter_id = chips.counter_id"
                   " AND spoiled_numbers.number = chips.serial), %2, COALESCE(%3, '')")
        .arg(log.Operator_Column())
        .arg(log.Schema() < 5 ? "''" : "COALESCE(signature, '')") // a log from before signatures were recorded
        .arg(log.Cause_Column());
}

// With the LEFT JOIN, a chip without a counter is still returned, and its counter columns read as
// "".
const QString Chip_Source = " FROM chips LEFT JOIN counters ON counters.id = chips.counter_id";

// A NULL time gives an invalid QDateTime. Later code tests Ended with isValid, for example for a
// chip that is still running.
QDateTime Log_Time(const QVariant& text)
{
    return text.isNull() ? QDateTime() : QDateTime::fromString(text.toString(), Qt::ISODateWithMs).toUTC();
}

// column is advanced by every read, so inserting a read anywhere shifts the ones after it. That is
// why the order must match Chip_Columns.
Logged_Chip Read_Chip(const QSqlQuery& row)
{
    int column = 0;
    const auto text = [&] { return row.value(column++).toString().toStdString(); };
    Logged_Chip chip;
    chip.Id = row.value(column++).toLongLong();
    chip.Station = text();
    chip.Port = text();
    chip.Operator = text();
    chip.Job = text();
    chip.Part = text();
    chip.Image = text();
    // Read as a 64-bit integer and cut to 32 bits.
    chip.Image_Crc = uint32_t(row.value(column++).toLongLong());
    chip.Image_Override = row.value(column++).toInt() != 0;
    // A NULL serial leaves Serial empty.
    if (const QVariant serial = row.value(column++); !serial.isNull())
        chip.Serial = uint64_t(serial.toLongLong());
    chip.Counter_Name = text();
    chip.Counter_Space = text();
    chip.Started = Log_Time(row.value(column++));
    chip.Ended = Log_Time(row.value(column++));
    chip.Status = text();
    chip.Failing_Operation = text();
    chip.Failure_Detail = text();
    chip.Spoiled = row.value(column++).toBool();
    chip.Signature = text();
    chip.Cause = text();
    return chip;
}

// Each chip's operations and fields, in one look each for all of them.
bool Read_Operations(Production_Log& log, std::vector<Logged_Chip>& chips)
{
    // With no chips there is nothing to look up, and the IN list below would be empty.
    if (chips.empty())
        return true;
    std::map<int64_t, Logged_Chip*> by_id;
    QStringList marks;
    QVariantList ids;
    for (Logged_Chip& chip : chips) {
        // by_id points into chips, which does not change size during this function, so the
        // pointers stay valid while the rows arrive.
        by_id[chip.Id] = &chip;
        marks << "?";
        ids << qlonglong(chip.Id);
    }
    // One placeholder per chip: three chips give "IN (?, ?, ?)". Ordering by chip and then by
    // position appends each chip's operations in their recorded order.
    const QString of_chips = " WHERE chip_id IN (" + marks.join(", ") + ") ORDER BY chip_id, position";
    const auto text = [](const QVariant& value) { return value.toString().toStdString(); };
    // If the operations query fails, && skips the fields query and the result is false.
    return log.Select("SELECT chip_id, operation, result FROM chip_operations" + of_chips, ids,
                      [&](const QSqlQuery& row) {
                          by_id[row.value(0).toLongLong()]->Operations.push_back(
                              {text(row.value(1)), text(row.value(2))});
                      })
           && (log.Schema() < 5 // a log from before fields were recorded
               || log.Select("SELECT chip_id, name, field, value, list_file, line, sha256_8, returned FROM chip_fields"
                                 + of_chips,
                             ids, [&](const QSqlQuery& row) {
                                 Field_Value field;
                                 field.Name = text(row.value(1));
                                 field.Field = text(row.value(2));
                                 field.Value = text(row.value(3));
                                 field.File = text(row.value(4));
                                 field.Line = row.value(5).toLongLong();
                                 field.Sha256_8 = text(row.value(6));
                                 field.Returned = row.value(7).toInt() != 0;
                                 by_id[row.value(0).toLongLong()]->Fields.push_back(std::move(field));
                             }));
}

std::optional<std::vector<Logged_Chip>> Chips_Of(Production_Log& log, const QString& statement, const QVariantList& values)
{
    std::vector<Logged_Chip> chips;
    // Gives nothing if either the chip query or the follow-up query fails, so a partly filled list
    // is never returned.
    if (!log.Select(statement, values, [&](const QSqlQuery& row) { chips.push_back(Read_Chip(row)); })
        || !Read_Operations(log, chips))
        return std::nullopt;
    return chips;
}

// The counter as the operator knows it: "the log's counter"; an older schema's, "the
// counter of AT89S52 at 0x1FF0:4".
std::string Counter_Shown(const Logged_Chip& chip)
{
    // A counter with no space text is named through Counter_Text.
    if (chip.Counter_Space.empty())
        return Counter_Text(chip.Counter_Name);
    const QString space = QString::fromStdString(chip.Counter_Space);
    // The space text is split at its first space, so "AT89S52 0x1FF0:4" gives the part "AT89S52"
    // and the place "0x1FF0:4".
    const std::string part = space.section(' ', 0, 0).toStdString(), place = space.section(' ', 1).toStdString();
    if (place.empty()) // a counter of the first schema: a job's, at a field with its form
        return Filled(T::Counter_Of_Job, chip.Counter_Name, chip.Counter_Space);
    return chip.Counter_Name.empty() ? Filled(T::Counter_Of, part, place)
                                     : Filled(T::Counter_Named_At, chip.Counter_Name, part, place);
}

// Milliseconds from start to end, divided by 1000. Callers use it only when Ended is valid.
double Seconds(const Logged_Chip& chip) { return chip.Started.msecsTo(chip.Ended) / 1000.0; }

// "+02:00": the local time's offset from UTC, written out even when it is none.
QString Offset_Text(const QDateTime& local)
{
    // The offset is in seconds: 19800 gives "+05:30", and −18000 gives "-05:00".
    const int offset = local.offsetFromUtc();
    return QString("%1%2:%3")
        .arg(offset < 0 ? '-' : '+')
        .arg(std::abs(offset) / 3600, 2, 10, QChar('0'))
        .arg(std::abs(offset) % 3600 / 60, 2, 10, QChar('0'));
}

} // namespace

std::string Chip_Result_Text(const Logged_Chip& chip, bool spoiled)
{
    // A failure whose cause is empty or is the chip's own word is shown without a cause.
    const bool own = chip.Cause.empty() || chip.Cause == Cause_Word(Chip_Cause::Chip);
    // A status that is none of "passed", "failed" or "unfinished" is shown as running.
    const std::string result = chip.Status == "passed" ? T::Chip_Passed_Result
                               : chip.Status == "failed"
                                   ? own ? Filled(T::Chip_Failed_At, chip.Failing_Operation)
                                         : Filled(T::Chip_Failed_At_Cause, chip.Failing_Operation, chip.Cause)
                               : chip.Status == "unfinished" ? Filled(T::Chip_Unfinished, chip.Station)
                                                             : T::Chip_Running;
    // The spoiled note is added only when the caller asks for it and the chip is spoiled.
    return spoiled && chip.Spoiled ? Filled(T::Chip_Spoiled, result) : result;
}

std::string Local_Time_Text(const QDateTime& time)
{
    const QDateTime local = time.toLocalTime();
    // Written as "yyyy-MM-dd HH:mm:ss" followed by the offset in local time.
    return (local.toString("yyyy-MM-dd HH:mm:ss ") + Offset_Text(local)).toStdString();
}

QString Json_Time(const QDateTime& time)
{
    const QDateTime local = time.toLocalTime();
    // Same as Local_Time_Text but with milliseconds and a 'T' between date and time, for JSON and
    // CSV.
    return local.toString("yyyy-MM-ddTHH:mm:ss.zzz") + Offset_Text(local);
}

std::optional<std::vector<Logged_Chip>> Find_Serial(Production_Log& log, uint64_t serial,
                                                    const std::optional<std::string>& counter)
{
    // The values follow the placeholders: the serial first, then the counter name only when a
    // counter is given.
    QVariantList values{qlonglong(serial)};
    if (counter)
        values << QString::fromStdString(*counter);
    return Chips_Of(log,
                    "SELECT " + Chip_Columns(log) + Chip_Source + " WHERE chips.serial = ?"
                        + (counter ? " AND counters.name = ?" : "") + " ORDER BY chips.id",
                    values);
}

std::optional<std::vector<Logged_Chip>> Find_Chips(Production_Log& log, const Chip_Query& query)
{
    // "1 = 1" lets each filter be added as " AND …" whatever filters came before it.
    QString where = " WHERE 1 = 1";
    QVariantList values;
    if (query.Since.isValid()) {
        where += " AND started >= ?";
        values << Log_Time_Text(query.Since);
    }
    if (!query.Station.empty()) {
        where += " AND station = ?";
        values << QString::fromStdString(query.Station);
    }
    // The limit is pushed last to match the closing "LIMIT ?".
    values << query.Limit;
    // Without a beginning, the last chips: read from the newest back, then put in order.
    const bool last = !query.Since.isValid();
    const QString order = last ? " ORDER BY started DESC, chips.id DESC" : " ORDER BY started, chips.id";
    auto chips = Chips_Of(log, "SELECT " + Chip_Columns(log) + Chip_Source + where + order + " LIMIT ?", values);
    if (chips && last)
        std::reverse(chips->begin(), chips->end());
    return chips;
}

std::optional<std::vector<Logged_Chip>> Last_Chip_Of_Each_Site(Production_Log& log, const QDateTime& since)
{
    // For each station and port, takes the highest chip id among the chips started since the given
    // time, and returns those chips ordered by station and port.
    return Chips_Of(log,
                    "SELECT " + Chip_Columns(log) + Chip_Source
                        + " WHERE chips.id IN (SELECT max(id) FROM chips" + log.By_Start()
                        + " WHERE started >= ? GROUP BY station, port)"
                          " ORDER BY station, port",
                    {Log_Time_Text(since)});
}

std::string Chip_Heading(const Logged_Chip& chip)
{
    const std::string result = Chip_Result_Text(chip);
    // A chip without a serial is headed by its row id instead.
    return chip.Serial ? Filled(T::Chip_Heading, QString::number(*chip.Serial), Counter_Shown(chip), result)
                       : Filled(T::Chip_Without_Serial, chip.Id, result);
}

std::vector<std::pair<std::string, std::string>> Chip_Fields(const Logged_Chip& chip)
{
    std::vector<std::pair<std::string, std::string>> fields{
        {T::Chip_Station, chip.Station},
        {T::Chip_Port, chip.Port},
        {T::Chip_Operator, chip.Operator.empty() ? T::Chip_No_Operator : chip.Operator},
        {T::Chip_Job, chip.Job},
        {T::Chip_Part, chip.Part},
        {T::Chip_Image, Filled(chip.Image_Override ? T::Chip_Image_Overridden : T::Chip_Image_Text, chip.Image,
                               Crc_Digits(chip.Image_Crc))},
        {T::Chip_Started, Local_Time_Text(chip.Started)},
    };
    // Beside the image, each field by its name and where it lies ("mac  00:11:22:33:44:55
    // (line 17 of macs.csv) at 0x0100:6:raw"), and the signature read.
    auto at = fields.begin() + 6;
    for (const Field_Value& field : chip.Fields)
        at = fields.emplace(at, field.Name, Filled(T::Chip_Field_At, Field_Value_Text(field),
                                                   QString::fromStdString(field.Field).section('=', 0, 0)))
             + 1;
    if (!chip.Signature.empty())
        fields.emplace(at, T::Chip_Signature, chip.Signature);
    // The end time and the reason are appended after "started", so they come last.
    if (chip.Ended.isValid())
        fields.emplace_back(T::Chip_Ended, Filled(T::Chip_Ended_Text, Local_Time_Text(chip.Ended),
                                                  QString::number(Seconds(chip), 'f', 1)));
    if (!chip.Failure_Detail.empty())
        fields.emplace_back(T::Chip_Reason, chip.Failure_Detail);
    return fields;
}

std::string Chip_Text(const Logged_Chip& chip)
{
    std::string text = Chip_Heading(chip);
    const auto fields = Chip_Fields(chip);
    // Labels are padded to the longest label, including the operations label, plus two spaces.
    // With a longest label of 7 characters, a 4-character label gets 7 − 4 + 2 = 5 spaces.
    size_t width = T::Chip_Operations.size();
    for (const auto& [label, value] : fields)
        width = std::max(width, label.size());
    for (const auto& [label, value] : fields)
        text += "\n  " + label + std::string(width - label.size() + 2, ' ') + value;
    // The operations heading appears only when there is at least one operation.
    if (!chip.Operations.empty())
        text += "\n  " + T::Chip_Operations + ':';
    for (const Operation_Result& operation : chip.Operations)
        text += "\n    " + operation.Operation + ": " + operation.Result;
    return text + '\n';
}

std::string Never_Handed_Out(uint64_t serial, const std::optional<std::string>& counter)
{
    return counter ? Filled(T::Never_Handed_Out_By, QString::number(serial), *counter)
                   : Filled(T::Never_Handed_Out, QString::number(serial));
}

QJsonObject Chip_Json(const Logged_Chip& chip)
{
    namespace F = Json_Fields;
    const auto text = [](const std::string& value) { return QString::fromStdString(value); };
    QJsonObject json{
        {F::Schema, F::Schema_Version},
        {F::Type, Json_Types::Chip},
        {F::Time, Json_Time(chip.Ended.isValid() ? chip.Ended : chip.Started)},
        {F::Station, text(chip.Station)},
        {F::Port, text(chip.Port)},
        {F::Operator, text(chip.Operator)},
        {F::Job, text(chip.Job)},
        {F::Part, text(chip.Part)},
        {F::Image, text(chip.Image)},
        {F::Image_Crc32, text(Crc_Digits(chip.Image_Crc))},
        {F::Image_Override, chip.Image_Override},
        {F::Result, text(chip.Status)},
        {F::Started, Json_Time(chip.Started)},
        {F::Spoiled, chip.Spoiled},
    };
    // The serial and both counter keys are written only for a chip with a serial.
    if (chip.Serial) {
        json[F::Serial] = F::Serial_Value(*chip.Serial);
        json[F::Counter] = text(chip.Counter_Name);
        json[F::Counter_Space] = text(chip.Counter_Space);
    }
    if (chip.Ended.isValid()) {
        json[F::Ended] = Json_Time(chip.Ended);
        json[F::Seconds] = Seconds(chip);
    }
    // The reason is written only together with a failing operation.
    if (!chip.Failing_Operation.empty()) {
        json[F::Operation] = text(chip.Failing_Operation);
        json[F::Reason] = text(chip.Failure_Detail);
    }
    if (!chip.Cause.empty())
        json[F::Cause] = text(chip.Cause);
    QJsonArray operations;
    for (const Operation_Result& operation : chip.Operations)
        operations.append(QJsonObject{{F::Operation, text(operation.Operation)}, {F::Result, text(operation.Result)}});
    json[F::Operations] = operations;
    if (!chip.Signature.empty())
        json[F::Signature] = text(chip.Signature);
    if (!chip.Fields.empty())
        json[F::Fields] = Fields_Json(chip.Fields);
    return json;
}

// Each key that is not needed is left out. A secret has no value but keeps its digest, and the
// line number is written only alongside a list file.
QJsonArray Fields_Json(const std::vector<Field_Value>& fields)
{
    namespace F = Json_Fields;
    QJsonArray array;
    for (const Field_Value& field : fields) {
        QJsonObject object{{F::Name, QString::fromStdString(field.Name)}, {F::Field, QString::fromStdString(field.Field)}};
        if (!field.Value.empty())
            object[F::Value] = QString::fromStdString(field.Value);
        if (!field.File.empty()) {
            object[F::List_File] = QString::fromStdString(field.File);
            object[F::List_Line] = qint64(field.Line);
        }
        if (!field.Sha256_8.empty())
            object[F::Value_Sha256] = QString::fromStdString(field.Sha256_8);
        if (field.Returned)
            object[F::Returned] = true;
        array.append(object);
    }
    return array;
}

std::string Fields_Text(const std::vector<Field_Value>& fields)
{
    std::string text;
    for (const Field_Value& field : fields)
        text += (text.empty() ? "" : "; ") + field.Name + ' ' + Field_Value_Text(field);
    return text;
}

std::string Chips_Csv(const std::vector<Logged_Chip>& chips)
{
    // The heading row comes first. Each row below must list its values in the same order as
    // T::Chips_Csv_Headings.
    std::string csv = Csv_Line(std::vector<std::string>(std::begin(T::Chips_Csv_Headings), std::end(T::Chips_Csv_Headings)));
    for (const Logged_Chip& chip : chips)
        csv += Csv_Line({chip.Serial ? std::to_string(*chip.Serial) : "", chip.Counter_Name, chip.Status,
                         chip.Failing_Operation, chip.Failure_Detail, chip.Station, chip.Port, chip.Operator, chip.Job,
                         chip.Part, chip.Image, Crc_Digits(chip.Image_Crc), Json_Time(chip.Started).toStdString(),
                         chip.Ended.isValid() ? Json_Time(chip.Ended).toStdString() : "",
                         chip.Ended.isValid() ? QString::number(Seconds(chip), 'f', 3).toStdString() : "",
                         chip.Spoiled ? "true" : "false", chip.Signature, Fields_Text(chip.Fields), chip.Cause});
    return csv;
}

} // namespace kvd
