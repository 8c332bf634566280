#include "report_command.h"

#include "cli_texts.h"
#include "production_report.h"
#include "production_text_fill.h"

#include <QFileInfo>

#include <cstdio>

namespace kvd {

namespace T = Cli_Texts;

int Run_Report(const Report_Request& request)
{
    std::string error;
    // Opening an SQLite log creates it: a mistyped name must not leave an empty log behind.
    if (!Is_Server_Log(request.Log) && !QFileInfo(QString::fromStdString(request.Log)).isFile())
        error = Filled(T::No_Log_File, request.Log);
    std::unique_ptr<Production_Log> log = error.empty() ? Production_Log::Open(request.Log, error) : nullptr;
    std::optional<std::vector<Report_Line>> lines;
    if (log && !(lines = log->Report(request.Filter)))
        error = log->Error();
    if (!lines) {
        std::fprintf(stderr, "%s: %s\n", T::Program.c_str(), error.c_str());
        return Exit_Unreachable;
    }
    std::fputs((request.Csv ? Report_Csv(*lines) : Report_Text(*lines)).c_str(), stdout);
    return Exit_Done;
}

} // namespace kvd
