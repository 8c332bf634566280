/*
 * Runs a station without a window. It builds the station with a callback for changes in its work,
 * opens its control port, names it, opens its job and then waits in the Qt event loop. A stop
 * signal marks the run as stopping and stops the station. The loop quits only when stopping is set
 * and no site is working, whether that is already true when the signal comes or becomes true on a
 * later callback.
 */
#include "station_command.h"

#include "cli_texts.h"
#include "control_port.h"
#include "exit_codes.h"
#include "production_text_fill.h"
#include "station_state.h"
#include "stop_signals.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>

namespace kvd {

namespace T = Cli_Texts;

int Run_Station(const Station_Request& request)
{
    const auto say = [](const std::string& text) { std::fprintf(stderr, "%s: %s\n", T::Program.c_str(), text.c_str()); };
    bool stopping = false;
    // Once stopped, the program ends when no site works: every chip begun is recorded.
    std::function<void()> end_if_idle;
    // The callback reaches end_if_idle by reference, so it runs whatever end_if_idle is assigned
    // below; end_if_idle itself needs station, so it cannot be written before this line.
    Station station([&] { end_if_idle(); }, request.Trust);
    end_if_idle = [&] {
        if (stopping && !station.Working())
            QCoreApplication::quit();
    };
    Control_Port port(station, request.Control);
    // The port is opened before the job, so a port that cannot listen gives Exit_Unreachable even
    // when the job is also bad.
    if (const std::string why = port.Listen(); !why.empty()) {
        say(why);
        return Exit_Unreachable;
    }
    if (!request.Operator.empty())
        station.Set_Operator(request.Operator);
    station.Set_Name(request.Name);
    // A job that will not open is reported with the station's own not-ready reason, in English,
    // and gives Exit_Usage.
    if (!station.Open_Job(request.Job)) {
        say(station.Not_Ready().English());
        return Exit_Usage;
    }
    // Signals are watched only once the job is open, and watch lives until exec returns.
    const Stop_Signals watch([&](const std::string& why) {
        say(why);
        stopping = true;
        station.Stop(why);
        // The check runs at once here, so a station with no site working quits on the first signal
        // without waiting for a callback.
        end_if_idle();
    });
    std::printf("%s\n", Filled(T::Station_Listening, QFileInfo(QString::fromStdString(request.Job)).fileName(),
                               port.Where())
                            .c_str());
    std::fflush(stdout);
    QCoreApplication::exec();
    // However the loop ended, the result is Exit_Interrupted.
    return Exit_Interrupted;
}

} // namespace kvd
