// One board's part of a run: open its port, make sure a KVD-738 answers, then run the
// job's operations through the dispatcher, exactly as the window's buttons do.
#pragma once
#include "job.h"
#include "production_log.h"
#include "watched_link.h"

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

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
    // The production log could not record the board's chip; why names the log.
    virtual void Log_Error(const std::string& why) = 0;
    // What the production log says of the board's chip's number (a counter nearly spent).
    virtual void Log_Note(const std::string& note) = 0;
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
    bool Chip = false;                        // the board answered and a chip was begun
    std::vector<Operation_Result> Operations; // each operation's result, in order
    bool Log_Failed = false;                  // the chip could not be recorded: the run ends
};

// What a chip of a production run is programmed from: the run's image, checked against
// its CRC-32 each time it is loaded, with the chip's serial number in.
struct Chip_Image {
    std::string File;
    uint32_t Crc = 0;
    std::optional<Serial_Field> Field; // none: no serial number
    uint64_t Serial = 0;
};

// What goes on around each chip once its board answers: its number and its row in the
// production log.
class Chip_Record {
public:
    virtual ~Chip_Record() = default;
    // Before the chip's first operation: what it is programmed from (none: the files as
    // they are), and what the operator should hear of its number ("" for nothing). False
    // and why when the chip cannot be recorded; nothing is sent to it.
    virtual bool Begin(std::optional<Chip_Image>& image, std::string& why, std::string& note) = 0;
    // How the chip ended. False and why when that could not be recorded.
    virtual bool End(const Board_Result& result, std::string& why) = 0;
};

Board_Result Run_Board(const Job& job, const Port_Choice& port, const std::atomic<bool>& stop,
                       Watched_Link::Clock::time_point start, Run_Output& out, Chip_Record* record = nullptr);

} // namespace kvd
