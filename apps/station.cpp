// Station: the operator's window of a production line, on the boards a job names.
#include "app_main.h"
#include "production_text_fill.h"
#include "production_texts.h"
#include "station_texts.h"
#include "station_window.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    kvd::Window_Program program;
    program.Name = QString::fromStdString(kvd::Station_Texts::Program_Name);
    program.Argument = "JOB";
    program.Argument_Help = "The job file to open (a line's job, as kvd738 --save-job writes it).";
    const QCommandLineOption trusted_keys(
        "trusted-keys",
        "The folder of public keys this line trusts (/etc/kvd738/trusted-keys unless given): while it is there, a job "
        "must be signed by one of them and unchanged since.",
        "DIR");
    program.Options = {trusted_keys};
    program.Make = [&](const QCommandLineParser& parser) -> std::unique_ptr<QWidget> {
        const kvd::Line_Trust trust = kvd::System_Trust(parser.value(trusted_keys).toStdString());
        if (parser.isSet(trusted_keys) && !kvd::Signed_Only(trust)) {
            std::fprintf(stderr, "Station: %s\n", kvd::Filled(kvd::Production_Texts::Trusted_Keys_Missing, trust.Trusted_Keys).c_str());
            std::exit(2);
        }
        auto window = std::make_unique<kvd::Station_Window>(trust);
        if (const QStringList arguments = parser.positionalArguments(); !arguments.isEmpty())
            window->Open_Job(arguments.first());
        return window;
    };
    return kvd::Run_Window_Program(argc, argv, program);
}
