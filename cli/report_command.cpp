/*
 * Answers the report command from a log opened read-only. Run_Report opens the log, then takes the
 * first path that applies: a serial lookup, then the trail (listed or verified), then the grouped
 * counts. Output is text, CSV or JSON lines. Every read failure goes through Cannot_Read, which
 * prints the reason on standard error, adds a JSON error when JSON was asked for, and returns
 * Exit_Unreachable. The helpers only shape rows that the log's own calls return.
 */
#include "report_command.h"

#include "chip_lookup.h"
#include "cli_texts.h"
#include "exit_codes.h"
#include "json_fields.h"
#include "json_output.h"
#include "production_report.h"
#include "production_text_fill.h"
#include "production_texts.h"

#include <QDateTime>
#include <QFileInfo>
#include <QJsonObject>

#include <algorithm>
#include <cstdio>

namespace kvd {

namespace T = Cli_Texts;

namespace {

int Cannot_Read(const std::string& error, bool json)
{
    std::fprintf(stderr, "%s: %s\n", T::Program.c_str(), error.c_str());
    if (json)
        Print_Json_Error(Result_Code::Log_Lost, error);
    return Exit_Unreachable;
}

// Every chip that carried the number, in the form asked for.
int Run_Lookup(Production_Log& log, const Report_Request& request)
{
    // Nothing means the log could not be read; an empty list means the number was never handed
    // out, which is answered differently below.
    const std::optional<std::vector<Logged_Chip>> chips = Find_Serial(log, *request.Serial, request.Counter);
    if (!chips)
        return Cannot_Read(log.Error(), request.Json);
    if (chips->empty()) {
        const std::string never = Never_Handed_Out(*request.Serial, request.Counter);
        std::fprintf(stderr, "%s: %s\n", T::Program.c_str(), never.c_str());
        if (request.Json)
            Print_Json_Error(Result_Code::Not_Found, never);
        return Exit_Chip_Failed; // the answer is no: exit 1, as for an operation that failed
    }
    if (request.Csv) {
        std::fputs(Chips_Csv(*chips).c_str(), stdout);
        return Exit_Done;
    }
    // JSON gives one line per chip; text puts a newline before every chip but the first, so chips
    // are separated by a blank line.
    for (size_t i = 0; i < chips->size(); ++i) {
        const Logged_Chip& chip = (*chips)[i];
        if (request.Json)
            Print_Json(Chip_Json(chip));
        else
            std::printf("%s%s", i ? "\n" : "", Chip_Text(chip).c_str());
    }
    return Exit_Done;
}

// A report's line as a JSON line: its group, its counts and its failures by operation and by cause.
QJsonObject Report_Row(const Report_Line& line)
{
    namespace F = Json_Fields;
    QJsonObject row = Json_Line(Json_Types::Report_Row);
    // Only what the line is grouped by: the other fields are empty.
    for (const auto& [field, value] : {std::pair{F::Part, &line.Part}, std::pair{F::Image, &line.Image},
                                       std::pair{F::Day, &line.Day}, std::pair{F::Hour, &line.Hour},
                                       std::pair{F::Station, &line.Station}, std::pair{F::Port, &line.Port},
                                       std::pair{F::Operator, &line.Operator}})
        if (!value->empty())
            row.insert(field, QString::fromStdString(*value));
    // A CRC belongs to an image, so it is written only when the line is grouped by image.
    if (!line.Image.empty())
        row.insert(F::Image_Crc32, Crc_Json(line.Image_Crc));
    row.insert(F::Chips, line.Chips);
    row.insert(F::Passed, line.Passed);
    // Failed is not stored but derived: 10 chips with 7 passed give 3.
    row.insert(F::Failed, line.Chips - line.Passed);
    row.insert(F::Chip_Failed, line.Chip_Failures());
    row.insert(F::Yield, line.Yield());
    // Each count map becomes a nested object keyed by operation or cause; an empty map is written
    // as {}.
    for (const auto& [field, counts] : {std::pair{F::Failed_By_Operation, &line.Failed_By_Operation},
                                        std::pair{F::Failed_By_Cause, &line.Failed_By_Cause}}) {
        QJsonObject failed;
        for (const auto& [key, count] : *counts)
            failed.insert(QString::fromStdString(key), count);
        row.insert(field, failed);
    }
    return row;
}

// A trail row as a JSON line, each of its fields named.
QJsonObject Trail_Json(const Trail_Row& row)
{
    namespace F = Json_Fields;
    QJsonObject line = Json_Line(Json_Types::Trail_Row);
    line.insert(F::Position, qint64(row.Position));
    // The act's own time, in place of the line's.
    line.insert(F::Time, Json_Time(QDateTime::fromString(QString::fromStdString(row.Time), Qt::ISODateWithMs)));
    // Unlike a report row, all twelve text fields are written even when empty.
    for (const auto& [field, value] :
         {std::pair{F::Station, &row.Station}, std::pair{F::User, &row.User}, std::pair{F::Operator, &row.Act.Operator},
          std::pair{F::Supervisor, &row.Act.Supervisor}, std::pair{F::Port, &row.Act.Port}, std::pair{F::Kind, &row.Act.Kind},
          std::pair{F::Text, &row.Act.Text}, std::pair{F::Before, &row.Act.Before}, std::pair{F::After, &row.Act.After},
          std::pair{F::Reason, &row.Act.Reason}, std::pair{F::Previous_Hash, &row.Previous_Hash},
          std::pair{F::Hash, &row.Hash}})
        line.insert(field, QString::fromStdString(*value));
    // An act tied to no chip leaves the chip id out.
    if (!row.Chip.empty())
        line.insert(F::Chip_Id, qint64(std::stoll(row.Chip)));
    return line;
}

// A trail row as a line of text: its place, time, station and user, what happened and its
// values, who stood there and who approved it.
std::string Trail_Text(const Trail_Row& row)
{
    const Trail_Act& act = row.Act;
    std::string text = std::to_string(row.Position) + "  " + Local_Time_Text(QDateTime::fromString(QString::fromStdString(row.Time), Qt::ISODateWithMs)) + "  " + row.Station + "  "
                       + row.User + "  " + act.Kind + "  " + act.Text;
    // Before and after are shown together when either is set.
    if (!act.Before.empty() || !act.After.empty())
        text += Filled(T::Trail_Values, act.Before, act.After);
    for (const auto& [label, value] : {std::pair{&T::Trail_Operator, &act.Operator},
                                       std::pair{&T::Trail_Supervisor, &act.Supervisor},
                                       std::pair{&T::Trail_Reason, &act.Reason}})
        if (!value->empty())
            text += Filled(*label, *value);
    return text + "\n";
}

int Run_Trail(Production_Log& log, const Report_Request& request)
{
    // Verification ignores JSON and CSV: it prints the verdict's text and exits 1 when the chain
    // does not hold; its read error is never sent as JSON.
    if (request.Trail == Report_Request::Of_Trail::Verify) {
        const std::optional<Trail_Verdict> verdict = log.Verify_Trail();
        if (!verdict)
            return Cannot_Read(log.Error(), false);
        std::printf("%s\n", verdict->Text.c_str());
        return verdict->Holds ? Exit_Done : Exit_Chip_Failed;
    }
    // Logs with a schema below 5 hold no trail, and this is reported as a read failure.
    if (log.Schema() < 5)
        return Cannot_Read(Filled(Production_Texts::Trail_None, request.Log, log.Schema()), request.Json);
    // Keeps the hash of the last row printed, so that plain text can close with it.
    std::string last;
    // The CSV heading is printed before any rows, even if none follow.
    if (request.Csv)
        std::fputs(Csv_Line(T::Trail_Csv_Headings).c_str(), stdout);
    const bool read = log.Trail(request.Filter, [&](const Trail_Row& row) {
        last = row.Hash;
        if (request.Json)
            Print_Json(Trail_Json(row));
        else if (request.Csv)
            std::fputs(Csv_Line({std::to_string(row.Position), row.Time, row.Station, row.User, row.Act.Operator,
                                 row.Act.Supervisor, row.Act.Port, row.Act.Kind, row.Act.Text, row.Act.Before,
                                 row.Act.After, row.Act.Reason, row.Chip, row.Previous_Hash, row.Hash})
                           .c_str(),
                       stdout);
        else
            std::fputs(Trail_Text(row).c_str(), stdout);
    });
    if (!read)
        return Cannot_Read(log.Error(), request.Json);
    if (!request.Json && !request.Csv && !last.empty())
        std::printf("%s\n", Filled(T::Trail_Last_Hash, last).c_str());
    return Exit_Done;
}

} // namespace

std::unique_ptr<Production_Log> Open_Log_To_Read(const std::string& location, std::string& error)
{
    // A missing file or a folder is named as such, not by what SQLite makes of it.
    const QFileInfo file(QString::fromStdString(location));
    // A server log has no file to check; for a path, a missing file or a folder is refused before
    // SQLite sees it.
    if (!Is_Server_Log(location) && !file.isFile()) {
        error = Filled(file.isDir() ? T::Log_Is_Folder : T::No_Log_File, location);
        return nullptr;
    }
    // It reads a log: a file that holds none is refused as it is.
    return Production_Log::Open(location, error, Production_Log::Access::Read_Only);
}

int Run_Report(const Report_Request& request)
{
    std::string error;
    std::unique_ptr<Production_Log> log = Open_Log_To_Read(request.Log, error);
    if (!log)
        return Cannot_Read(error, request.Json);
    // A serial lookup takes precedence over the trail, and the trail over the counts report.
    if (request.Serial)
        return Run_Lookup(*log, request);
    if (request.Trail != Report_Request::Of_Trail::None)
        return Run_Trail(*log, request);
    const std::optional<std::vector<Report_Line>> lines = log->Report(request.Filter);
    if (!lines)
        return Cannot_Read(log->Error(), request.Json);
    if (request.Json) {
        for (const Report_Line& line : *lines)
            Print_Json(Report_Row(line));
        return Exit_Done;
    }
    // A chip fails at any operation but a sum, which needs no board.
    std::vector<std::string> operations = Operation_Texts();
    // Sum's text is dropped from the operations passed to the CSV report.
    operations.erase(std::find(operations.begin(), operations.end(), Operation_Text(Job_Operation::Sum)));
    const Report_By by = request.Filter.By;
    std::fputs((request.Csv ? Report_Csv(*lines, operations, by) : Report_Text(*lines, by)).c_str(), stdout);
    return Exit_Done;
}

} // namespace kvd
