// kvd738: the command-line programmer. A Qt event loop, no widgets: parse, then list,
// help or run.
#include "cli_texts.h"
#include "command_line.h"
#include "gang.h"
#include "listings.h"
#include "production_setup.h"
#include "production_text_fill.h"
#include "report_command.h"

#include <QCoreApplication>

#include <cstdio>

namespace kvd {
namespace {

int Cli_Main(const QStringList& arguments)
{
    namespace T = Cli_Texts;
    const Command_Line line = Parse_Command_Line(arguments);
    for (const std::string& note : line.Notes)
        std::fprintf(stderr, "%s: %s\n", T::Program.c_str(), note.c_str());
    switch (line.What) {
    case Command_Line::Action::Help:
        std::fputs(Help_Text().c_str(), stdout);
        return Exit_Done;
    case Command_Line::Action::Version:
        std::printf("%s %s\n", T::Program.c_str(), T::Version.c_str());
        return Exit_Done;
    case Command_Line::Action::List_Parts:
        std::fputs(Parts_Listing().c_str(), stdout);
        return Exit_Done;
    case Command_Line::Action::List_Ports:
        std::fputs(Ports_Listing().c_str(), stdout);
        return Exit_Done;
    case Command_Line::Action::Usage_Error:
        std::fprintf(stderr, "%s: %s\n%s\n", T::Program.c_str(), line.Error.c_str(), T::Try_Help.c_str());
        return Exit_Usage;
    case Command_Line::Action::Report:
        return Run_Report(line.Report);
    case Command_Line::Action::Serve:
        return Run_Serve(line.Serve);
    case Command_Line::Action::Save_Job: {
        std::string note;
        if (const std::string error = Save_Job(line.Job, line.Job_Path, note); !error.empty()) {
            std::fprintf(stderr, "%s: %s\n", T::Program.c_str(), error.c_str());
            return Exit_Usage;
        }
        if (!note.empty())
            std::fprintf(stderr, "%s: %s\n", T::Program.c_str(), note.c_str());
        std::printf("%s\n", Filled(T::Job_Saved, line.Job_Path).c_str());
        return Exit_Done;
    }
    case Command_Line::Action::Run:
        break;
    }
    return Run_Job(line.Job);
}

} // namespace
} // namespace kvd

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QString::fromStdString(kvd::Cli_Texts::Program));
    return kvd::Cli_Main(QCoreApplication::arguments());
}
