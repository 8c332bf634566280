// kvd738: the command-line programmer. A Qt event loop, no widgets: parse, then list,
// help, report or run.
#include "cli_texts.h"
#include "command_line.h"
#include "exit_codes.h"
#include "json_fields.h"
#include "json_output.h"
#include "list_command.h"
#include "listings.h"
#include "production_text_fill.h"
#include "report_command.h"
#include "run_command.h"
#include "saved_job.h"
#include "station_command.h"
#include "stop_signals.h"
#include "trust_command.h"

#include <QCoreApplication>

#include <cstdio>

namespace kvd {
namespace {

namespace T = Cli_Texts;

// kvd738's own message on standard error, and with --json as a line too.
void Say(const Command_Line& line, Result_Code code, const std::string& text)
{
    // Standard error always gets the text. The JSON line is added only with --json.
    std::fprintf(stderr, "%s: %s\n", T::Program.c_str(), text.c_str());
    if (!line.Json)
        return;
    // Only a usage code becomes an error line; every other code goes out as a note.
    if (code == Result_Code::Usage)
        Print_Json_Error(code, text);
    else
        Print_Json_Note(code, text);
}

int Save(const Command_Line& line)
{
    std::string note;
    // A failed save stops here with exit 2. A successful one may still fill note, which is said as
    // a log note.
    if (const std::string error = Save_Job(line.Job, line.Job_Path, note, line.Key_File); !error.empty()) {
        Say(line, Result_Code::Usage, error);
        return Exit_Usage;
    }
    if (!note.empty())
        Say(line, Result_Code::Log_Note, note);
    if (line.Json) {
        QJsonObject saved = Json_Line(Json_Types::Job_Saved);
        saved.insert(Json_Fields::Job, QString::fromStdString(line.Job_Path));
        Print_Json(saved);
    } else if (!line.Key_File.empty()) {
        // With a key file, the saved job's signature is read back so the message can name the
        // signer. With no signer found, "" fills that place.
        const Job_Signature_Check check = Check_Job_Signature(line.Job_Path, nullptr);
        std::printf("%s\n", Filled(T::Job_Saved_Signed, line.Job_Path, check.Signer ? Signer_Text(*check.Signer) : "").c_str());
    } else {
        std::printf("%s\n", Filled(T::Job_Saved, line.Job_Path).c_str());
    }
    return Exit_Done;
}

int Cli_Main(const QStringList& arguments)
{
    // Parsing does not exit on bad input; it reports the problem as Usage_Error, which the switch
    // below handles.
    const Command_Line line = Parse_Command_Line(arguments);
    // A stop signal is a run's or a station's to handle; every other command ends as the
    // system ends it.
    if (line.What != Command_Line::Action::Run && line.What != Command_Line::Action::Station)
        Stop_Signals::Give_Back();
    // Each note from parsing is said before any action runs, as an Image_Override note.
    for (const std::string& note : line.Notes)
        Say(line, Result_Code::Image_Override, note);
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
        // The parse error and the hint to try help go to standard error, and the exit code is 2.
        std::fprintf(stderr, "%s: %s\n%s\n", T::Program.c_str(), line.Error.c_str(), T::Try_Help.c_str());
        if (line.Json)
            Print_Json_Error(Result_Code::Usage, line.Error);
        return Exit_Usage;
    case Command_Line::Action::Report:
        return Run_Report(line.Report);
    case Command_Line::Action::Serve:
        return Run_Serve(line.Serve);
    case Command_Line::Action::List:
        return Run_List(line.List);
    case Command_Line::Action::Station:
        return Run_Station(line.Station);
    case Command_Line::Action::Save_Job:
        return Save(line);
    case Command_Line::Action::Key_New:
        return Run_Key_New(line.Trust);
    case Command_Line::Action::Sign:
        return Run_Sign(line.Trust);
    case Command_Line::Action::Supervisor_Add:
        return Run_Supervisor_Add(line.Trust);
    // A run leaves the switch and falls through to Run_Command below.
    case Command_Line::Action::Run:
        break;
    }
    return Run_Command(line.Job, line.Json);
}

} // namespace
} // namespace kvd

int main(int argc, char** argv)
{
    // Before anything else: a Ctrl-C from the first moment says so and exits 130.
    kvd::Stop_Signals::Take_Early(kvd::Cli_Texts::Program, kvd::Exit_Interrupted);
    // QCoreApplication has to exist before arguments() is asked for, since arguments() reads from
    // the application object.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QString::fromStdString(kvd::Cli_Texts::Program));
    // Whatever Cli_Main returns becomes the process's exit code.
    return kvd::Cli_Main(QCoreApplication::arguments());
}
