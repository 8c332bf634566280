// The board link as a run drives it: each line and reply told with its time when asked,
// no new exchange once the run is stopped, and the count of replies that never came.
#pragma once
#include "board_link.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <string>

namespace kvd {

class Watched_Link : public Board_Link {
public:
    using Clock = std::chrono::steady_clock;
    // Each line sent and each reply: seconds since start, whether it was sent, its text
    // ("(no reply)" for a reply that never came).
    using Trace = std::function<void(double seconds, bool sent, const std::string& line)>;
    // trace: none for a quiet link.
    Watched_Link(Board_Link& inner, const std::atomic<bool>& stop, Clock::time_point start, Trace trace);

    // Once stopped, only Leave_Program_Mode still goes out: the exchange under way has
    // ended, and the board is let out of program mode.
    std::string Send_Command(const std::string& Str_Cmd) override;
    bool Port_Open() const override { return Inner.Port_Open(); }
    void Pause(int milliseconds) override;
    void Discard_Input() override { Inner.Discard_Input(); }

    // Exchanges that went out and got no reply line in time.
    int Silences() const { return Silent; }

private:
    bool Stopped() const { return Stop.load(); }
    void Tell(bool sent, const std::string& text) const;

    Board_Link& Inner;
    const std::atomic<bool>& Stop;
    Clock::time_point Start;
    Trace Trace_Line;
    int Silent = 0;
};

} // namespace kvd
