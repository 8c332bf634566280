#include "report_command.h"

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

// A report's line as a JSON line: its group, its counts and its failures by operation.
QJsonObject Report_Row(const Report_Line& line)
{
    namespace F = Json_Fields;
    QJsonObject row = Json_Line(Json_Types::Report_Row);
    row.insert(F::Part, QString::fromStdString(line.Part));
    row.insert(F::Image, QString::fromStdString(line.Image));
    row.insert(F::Image_Crc32, Crc_Json(line.Image_Crc));
    row.insert(F::Day, QString::fromStdString(line.Day));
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

int Run_Report(const Report_Request& request)
{
    std::string error;
    // A missing file or a folder is named as such, not by what SQLite makes of it.
    const QFileInfo file(QString::fromStdString(request.Log));
    if (!Is_Server_Log(request.Log) && !file.isFile())
        error = Filled(file.isDir() ? T::Log_Is_Folder : T::No_Log_File, request.Log);
    // A report reads a log: a file that holds none is refused as it is.
    std::unique_ptr<Production_Log> log =
        error.empty() ? Production_Log::Open(request.Log, error, Production_Log::Access::Read_Only) : nullptr;
    std::optional<std::vector<Report_Line>> lines;
    if (log && !(lines = log->Report(request.Filter)))
        error = log->Error();
    if (!lines) {
        std::fprintf(stderr, "%s: %s\n", T::Program.c_str(), error.c_str());
        if (request.Json)
            Print_Json_Error(Result_Code::Log_Lost, error);
        return Exit_Unreachable;
    }
    if (request.Json) {
        for (const Report_Line& line : *lines)
            Print_Json(Report_Row(line));
        return Exit_Done;
    }
    // A chip fails at any operation but a sum, which needs no board.
    std::vector<std::string> operations = Operation_Texts();
    operations.erase(std::find(operations.begin(), operations.end(), Operation_Text(Job_Operation::Sum)));
    std::fputs((request.Csv ? Report_Csv(*lines, operations) : Report_Text(*lines)).c_str(), stdout);
    return Exit_Done;
}

} // namespace kvd
