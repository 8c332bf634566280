// Station: the operator's window of a production line, on the boards a job names; with
// --control, a handler or a line's controller drives it too, in the operator's sight.
#include "app_main.h"
#include "control_port.h"
#include "control_texts.h"
#include "job_signature.h"
#include "production_text_fill.h"
#include "production_texts.h"
#include "run_event.h"
#include "run_texts.h"
#include "station_texts.h"
#include "station_window.h"
#include "stop_signals.h"

#include <cstdio>
#include <optional>

int main(int argc, char** argv)
{
    // Before anything else: until the window listens, a stop signal ends the program at
    // once, saying so (nothing has begun). From then on it ends the station as closing it does.
    kvd::Stop_Signals::Take_Early(kvd::Station_Texts::Program_Name, kvd::Logged_Code(kvd::Run_Outcome::Interrupted));

    namespace C = kvd::Control_Texts;
    // The station's own options, added to --screenshot and to the options Qt takes for itself.
    const QCommandLineOption control_option("control", QString::fromStdString(C::Control_Option_Help), "ADDRESS");
    const QCommandLineOption token_option("control-token", QString::fromStdString(C::Token_Option_Help), "FILE");
    const QCommandLineOption trusted_keys(
        "trusted-keys",
        "The folder of public keys this line trusts (/etc/kvd738/trusted-keys unless given): while it is there, a job "
        "must be signed by one of them and unchanged since.",
        "DIR");
    const QCommandLineOption station_option("station", QString::fromStdString(kvd::Run_Texts::Station_Name_Help), "NAME");
    // Filled by Check only when --control is given; Make reads it later.
    std::optional<kvd::Control_Settings> control;
    // Set in Check, which runs before any window. Make then hands it to the window, so both
    // lambdas capture it by reference.
    kvd::Line_Trust trust;

    kvd::Window_Program program;
    program.Name = QString::fromStdString(kvd::Station_Texts::Program_Name);
    program.Argument = "JOB";
    program.Argument_Help = "The job file to open (a line's job, as kvd738 --save-job writes it).";
    program.Options = {control_option, token_option, trusted_keys, station_option};
    // A non-empty return ends the program with exit code 2, after the text has been printed to
    // stderr after the program name. "" lets the start go on.
    program.Check = [&](const QCommandLineParser& parser) -> std::string {
        // Computed on every run, given or not, so Make always receives a value.
        trust = kvd::System_Trust(parser.value(trusted_keys).toStdString());
        // A --station given but blank after trimming is refused; a missing --station passes.
        if (parser.isSet(station_option) && parser.value(station_option).trimmed().isEmpty())
            return kvd::Run_Texts::Station_Name_Empty;
        // A folder named on the command line that Signed_Only rejects stops the start, and the
        // message names the folder.
        if (parser.isSet(trusted_keys) && !kvd::Signed_Only(trust))
            return kvd::Filled(kvd::Production_Texts::Trusted_Keys_Missing, trust.Trusted_Keys);
        // --control-token alone is refused. With neither option, control stays empty and no port
        // is made.
        if (!parser.isSet(control_option))
            return parser.isSet(token_option) ? C::Token_Needs_Control : "";
        std::string error;
        // Read_Control_Settings reports failure through error, which Check returns as is, so any
        // text there means exit code 2.
        control = kvd::Read_Control_Settings(parser.value(control_option).toStdString(),
                                             parser.value(token_option).toStdString(), error);
        return error;
    };
    // Runs once QApplication exists and has taken its own options out of the command line.
    program.Make = [&](const QCommandLineParser& parser) -> std::unique_ptr<QWidget> {
        auto window = std::make_unique<kvd::Station_Window>(trust);
        // From here a stop signal ends the station as closing the window does, replacing the
        // immediate exit set up by Take_Early.
        window->Stop_On_Signals();
        // The name is trimmed, and empty when --station is absent.
        window->State().Set_Name(parser.value(station_option).trimmed().toStdString());
        if (control) {
            auto port = std::make_unique<kvd::Control_Port>(window->State(), *control);
            // On failure both the port and the window are destroyed, and the null return makes
            // Run_Window_Program exit with code 3.
            if (const std::string why = port->Listen(); !why.empty()) {
                std::fprintf(stderr, "%s: %s\n", qPrintable(program.Name), why.c_str());
                return nullptr;
            }
            // Flushed at once, so a process reading this output sees the address before the window
            // opens.
            std::printf("%s\n", kvd::Filled(C::Listening, port->Where()).c_str());
            std::fflush(stdout);
            // The window keeps the port from here on, so it lives as long as the station.
            window->Keep(std::move(port));
        }
        // Only the first positional argument is opened as the job.
        if (!parser.positionalArguments().isEmpty())
            window->Open_Job(parser.positionalArguments().first());
        return window;
    };
    return kvd::Run_Window_Program(argc, argv, program);
}
