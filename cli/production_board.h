// One board's share of a production run, in the board's own thread: its connection to
// the production log, the run's counter, and each chip's number and row.
#pragma once
#include "board_run.h"
#include "production_log.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kvd {

class Production_Board : public Chip_Record {
public:
    Production_Board(const Job& job, const Port_Choice& port) : Run(job), Port(port) {}

    // Opens the log and the run's counter, when the run has them: Exit_Done, or the exit
    // code and why (Exit_Usage for a start that would move the counter back). With notes,
    // the run's start is given to the counter, and notes take what the operator should hear
    // of it (a start ignored, the counter moved on or nearly spent); the run's first
    // opening does it, before the boards', so that one board's new counter is no note for
    // the next.
    Exit_Code Open(std::string& why, std::vector<std::string>* notes);
    bool Begin(std::optional<Chip_Image>& image, std::string& why, std::string& note) override;
    bool End(const Board_Result& result, std::string& why) override;

private:
    const Job& Run;
    const Port_Choice& Port;
    std::unique_ptr<Production_Log> Log;
    std::optional<Serial_Counter> Counter;
    int64_t Chip_Id = 0;
};

} // namespace kvd
