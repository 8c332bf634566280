#include "report_command.h"

#include "chip_lookup.h"
#include "cli_texts.h"
#include "exit_codes.h"
#include "json_fields.h"
#include "json_output.h"
#include "production_report.h"
#include "production_text_fill.h"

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
    for (size_t i = 0; i < chips->size(); ++i) {
        const Logged_Chip& chip = (*chips)[i];
        if (request.Json)
            Print_Json(Chip_Json(chip));
        else
            std::printf("%s%s", i ? "\n" : "", Chip_Text(chip).c_str());
    }
    return Exit_Done;
}

// A report's line as a JSON line: its group, its counts and its failures by operation.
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
    if (!line.Image.empty())
        row.insert(F::Image_Crc32, Crc_Json(line.Image_Crc));
    row.insert(F::Chips, line.Chips);
    row.insert(F::Passed, line.Passed);
    row.insert(F::Failed, line.Chips - line.Passed);
    row.insert(F::Yield, line.Chips ? 100.0 * line.Passed / line.Chips : 0.0);
    QJsonObject failed;
    for (const auto& [operation, count] : line.Failed_By_Operation)
        failed.insert(QString::fromStdString(operation), count);
    row.insert(F::Failed_By_Operation, failed);
    return row;
}

} // namespace

std::unique_ptr<Production_Log> Open_Log_To_Read(const std::string& location, std::string& error)
{
    // A missing file or a folder is named as such, not by what SQLite makes of it.
    const QFileInfo file(QString::fromStdString(location));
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
    if (request.Serial)
        return Run_Lookup(*log, request);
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
    operations.erase(std::find(operations.begin(), operations.end(), Operation_Text(Job_Operation::Sum)));
    const Report_By by = request.Filter.By;
    std::fputs((request.Csv ? Report_Csv(*lines, operations, by) : Report_Text(*lines, by)).c_str(), stdout);
    return Exit_Done;
}

} // namespace kvd
