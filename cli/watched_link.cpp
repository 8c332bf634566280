/*
 * Wraps a Board_Link so that a run can be stopped between exchanges and each exchange traced. Once
 * the stop flag is set, commands other than leaving program mode are dropped with an empty reply,
 * and pauses are skipped. A command that reaches the board counts as silent when the port is open
 * but the reply is empty.
 */
#include "watched_link.h"

#include "command_set.h"

#include <cstdio>

namespace kvd {

Watched_Link::Watched_Link(Board_Link& inner, const std::atomic<bool>& stop, Clock::time_point start,
                           std::function<void(const std::string&)> trace)
    : Inner(inner), Stop(stop), Start(start), Trace_Line(std::move(trace))
{
}

std::string Watched_Link::Send_Command(const std::string& Str_Cmd)
{
    // Leaving program mode still goes out after a stop, so the board is not left in program mode.
    if (Stopped() && Str_Cmd != Cmd::Leave_Program_Mode)
        return {};
    // Only the command up to its first carriage return is traced.
    Trace('>', Str_Cmd.substr(0, Str_Cmd.find('\r')));
    const std::string reply = Inner.Send_Command(Str_Cmd);
    // An empty reply on a closed port is not counted as silent.
    if (reply.empty() && Inner.Port_Open())
        ++Silent;
    Trace('<', reply.empty() ? "(no reply)" : reply);
    return reply;
}

void Watched_Link::Pause(int milliseconds)
{
    if (!Stopped())
        Inner.Pause(milliseconds);
}

void Watched_Link::Trace(char direction, const std::string& text) const
{
    if (!Trace_Line)
        return;
    // Seconds since Start, printed with the same layout as the --verbose exchange lines.
    const double seconds = std::chrono::duration<double>(Clock::now() - Start).count();
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%9.3f %c ", seconds, direction);
    Trace_Line(stamp + text);
}

} // namespace kvd
