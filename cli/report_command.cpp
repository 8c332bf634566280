#include "report_command.h"

#include "cli_texts.h"
#include "production_report.h"
#include "production_text_fill.h"

#include <QFileInfo>

#include <algorithm>
#include <cstdio>

namespace kvd {

namespace T = Cli_Texts;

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
        return Exit_Unreachable;
    }
    // A chip fails at any operation but a sum, which needs no board.
    std::vector<std::string> operations = Operation_Texts();
    operations.erase(std::find(operations.begin(), operations.end(), Operation_Text(Job_Operation::Sum)));
    std::fputs((request.Csv ? Report_Csv(*lines, operations) : Report_Text(*lines)).c_str(), stdout);
    return Exit_Done;
}

} // namespace kvd
