// One board's part of a run: open its port, make sure a KVD-738 answers, then run the
// job's operations through the dispatcher, exactly as the window's buttons do.
#pragma once
#include "job.h"
#include "watched_link.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace kvd {

// Where a board's run reports; the calls come from the board's own thread.
class Run_Output {
public:
    virtual ~Run_Output() = default;
    // One line per operation; failed lines are errors too.
    virtual void Result(const std::string& line, bool failed) = 0;
    // What the operator should know about a file that loaded, on standard error.
    virtual void Note(const std::string& file, const std::string& note) = 0;
    // The board cannot be reached: device names it once ("COM1 (/dev/ttyUSB0)").
    virtual void Port_Error(const std::string& device, const std::string& why) = 0;
    // --verbose: the board's conversation.
    virtual void Trace(const std::string& line) = 0;
    // How far the operation under way has got, in bytes.
    virtual void Progress(Job_Operation operation, int32_t done, int32_t total) = 0;
};

struct Board_Result {
    Exit_Code Code = Exit_Done;
    std::string Step;   // the operation that failed or was cut short, "" when none
    std::string Reason; // why, for the summary
    double Seconds = 0;
};

Board_Result Run_Board(const Job& job, const Port_Choice& port, const std::atomic<bool>& stop,
                       Watched_Link::Clock::time_point start, Run_Output& out);

} // namespace kvd
