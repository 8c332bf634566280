#include "report_command.h"

#include "chip_lookup.h"
#include "cli_texts.h"
#include "production_report.h"
#include "production_text_fill.h"

#include <QFileInfo>
#include <QJsonDocument>

#include <algorithm>
#include <cstdio>

namespace kvd {

namespace T = Cli_Texts;

namespace {

int Cannot_Read(const std::string& error)
{
    std::fprintf(stderr, "%s: %s\n", T::Program.c_str(), error.c_str());
    return Exit_Unreachable;
}

// Every chip that carried the number, in the form asked for.
int Run_Lookup(Production_Log& log, const Report_Request& request)
{
    const std::optional<std::vector<Logged_Chip>> chips = Find_Serial(log, *request.Serial, request.Counter);
    if (!chips)
        return Cannot_Read(log.Error());
    if (chips->empty()) {
        std::fprintf(stderr, "%s: %s\n", T::Program.c_str(), Never_Handed_Out(*request.Serial, request.Counter).c_str());
        return Exit_Chip_Failed; // the answer is no: exit 1, as for an operation that failed
    }
    if (request.Csv) {
        std::fputs(Chips_Csv(*chips).c_str(), stdout);
        return Exit_Done;
    }
    for (size_t i = 0; i < chips->size(); ++i) {
        const Logged_Chip& chip = (*chips)[i];
        if (request.Json)
            std::printf("%s\n", QJsonDocument(Chip_Json(chip)).toJson(QJsonDocument::Compact).constData());
        else
            std::printf("%s%s", i ? "\n" : "", Chip_Text(chip).c_str());
    }
    return Exit_Done;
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
        return Cannot_Read(error);
    if (request.Serial)
        return Run_Lookup(*log, request);
    const std::optional<std::vector<Report_Line>> lines = log->Report(request.Filter);
    if (!lines)
        return Cannot_Read(log->Error());
    // A chip fails at any operation but a sum, which needs no board.
    std::vector<std::string> operations = Operation_Texts();
    operations.erase(std::find(operations.begin(), operations.end(), Operation_Text(Job_Operation::Sum)));
    const Report_By by = request.Filter.By;
    std::fputs((request.Csv ? Report_Csv(*lines, operations, by) : Report_Text(*lines, by)).c_str(), stdout);
    return Exit_Done;
}

} // namespace kvd
