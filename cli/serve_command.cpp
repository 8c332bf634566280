/*
 * Starts a read-only line server on the requested address and port and prints the address it
 * serves. Before listening it opens the log once to read, so a log that cannot be read is reported
 * before any port is taken. It then hands control to the Qt event loop, which answers requests
 * until the process is stopped.
 */
#include "serve_command.h"

#include "cli_texts.h"
#include "exit_codes.h"
#include "job.h"
#include "line_server.h"
#include "production_text_fill.h"
#include "report_command.h"

#include <QCoreApplication>
#include <QUrl>

#include <cstdio>

namespace kvd {

namespace T = Cli_Texts;

int Run_Serve(const Serve_Request& request)
{
    // Every refusal prints the program name and the reason on standard error and gives
    // Exit_Unreachable, both for a bad log and for a failed listen.
    const auto refuse = [](const std::string& why) {
        std::fprintf(stderr, "%s: %s\n", T::Program.c_str(), why.c_str());
        return int(Exit_Unreachable);
    };
    // Checked once before answering, so that a wrong log is said at once; the server opens its own.
    std::string error;
    if (!Open_Log_To_Read(request.Log, error))
        return refuse(error);
    Line_Server server(request.Log);
    const QHostAddress address(request.Address);
    QString why;
    const quint16 port = server.Listen(address, request.Port, why);
    // Listen reports failure as port 0 with its reason in why; otherwise the URL below is built
    // from the returned port, not from request.Port.
    if (!port)
        return refuse(Filled(T::Cannot_Listen, request.Address, request.Port, why));
    QUrl url;
    url.setScheme("http");
    url.setHost(address.toString());
    url.setPort(port);
    url.setPath("/");
    std::printf("%s\n", Filled(T::Serving, request.Log, url.toString()).c_str());
    std::fflush(stdout);
    // exec returns only when the event loop quits, and its value becomes the exit code.
    return QCoreApplication::exec();
}

} // namespace kvd
