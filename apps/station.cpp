// Station: the operator's window of a production line, on the boards a job names.
#include "app_main.h"
#include "run_event.h"
#include "station_texts.h"
#include "station_window.h"
#include "stop_signals.h"

int main(int argc, char** argv)
{
    // Before anything else: until the window listens, a stop signal ends the program at
    // once, saying so (nothing has begun). From then on it ends the station as closing it does.
    kvd::Stop_Signals::Take_Early(kvd::Station_Texts::Program_Name, kvd::Logged_Code(kvd::Run_Outcome::Interrupted));
    kvd::Window_Program program;
    program.Name = QString::fromStdString(kvd::Station_Texts::Program_Name);
    program.Argument = "JOB";
    program.Argument_Help = "The job file to open (a line's job, as kvd738 --save-job writes it).";
    program.Make = [](const QStringList& arguments) -> std::unique_ptr<QWidget> {
        auto window = std::make_unique<kvd::Station_Window>();
        window->Stop_On_Signals();
        if (!arguments.isEmpty())
            window->Open_Job(arguments.first());
        return window;
    };
    return kvd::Run_Window_Program(argc, argv, program);
}
