/*
 * Wraps another board link for a run: each exchange is traced with seconds since start, the shared
 * stop flag blocks new commands except leaving program mode, and empty replies are counted.
 */
#include "watched_link.h"

#include "command_set.h"

namespace kvd {

Watched_Link::Watched_Link(Board_Link& inner, const std::atomic<bool>& stop, Clock::time_point start, Trace trace)
    : Inner(inner), Stop(stop), Start(start), Trace_Line(std::move(trace))
{
}

std::string Watched_Link::Send_Command(const std::string& Str_Cmd)
{
    if (Stopped() && Str_Cmd != Cmd::Leave_Program_Mode)
        return {};
    Tell(true, Str_Cmd.substr(0, Str_Cmd.find('\r')));
    const std::string reply = Inner.Send_Command(Str_Cmd);
    // An empty reply while the port is closed is not counted, so Silences counts only replies the
    // open port never brought.
    if (reply.empty() && Inner.Port_Open())
        ++Silent;
    Tell(false, reply.empty() ? "(no reply)" : reply);
    return reply;
}

void Watched_Link::Pause(int milliseconds)
{
    if (!Stopped())
        Inner.Pause(milliseconds);
}

void Watched_Link::Tell(bool sent, const std::string& text) const
{
    if (Trace_Line)
        Trace_Line(std::chrono::duration<double>(Clock::now() - Start).count(), sent, text);
}

} // namespace kvd
