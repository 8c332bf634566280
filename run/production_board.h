// One board's share of a production run, in the board's own thread: its connection to
// the production log, the run's counter, and each chip's number and row.
#pragma once
#include "board_run.h"
#include "production_log.h"

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kvd {

class Production_Board : public Chip_Record {
public:
    // stop: the run's; once it is raised, a log that does not answer is not waited for.
    Production_Board(const Job& job, const Port_Choice& port, const std::atomic<bool>* stop = nullptr)
        : Run(job), Port(port), Stop(stop)
    {
    }

    // Opens the log and the run's counter, when the run has them: Done, or Unreachable and
    // why (Refused for a start that would move the counter back). With notes,
    // the run's start is given to the counter, and notes take what the operator should hear
    // of it (a start ignored, the counter moved on or nearly spent); the run's first
    // opening does it, before the boards', so that one board's new counter is no note for
    // the next.
    Run_Outcome Open(std::string& why, std::vector<std::string>* notes);
    // Why the last Open or Enough_Records failed, for a machine: log_lost, counter_refused,
    // list_refused or list_short.
    Result_Code Failure() const { return Failure_Code; }
    // Whether each list of the run holds a free record for every one of chips chips:
    // Done, Refused with short_of saying which list is short and how many are left, or
    // Unreachable and why.
    Run_Outcome Enough_Records(int chips, std::string& short_of);
    bool Begin(std::optional<Chip_Image>& image, std::string& why, std::string& note) override;
    bool End(Board_Result& result, std::string& why, std::string& kept) override;
    // Who stands at the station for the chips from now on ("" when not known).
    void Set_Operator(const std::string& name) { Operator = name; }
    // What the opening did with the station's journal of chips for the log, a line each.
    std::vector<std::string> Journal_Notes() const;

private:
    const Job& Run;
    const Port_Choice& Port;
    const std::atomic<bool>* Stop;
    std::unique_ptr<Production_Log> Log;
    std::optional<Serial_Counter> Counter;
    int64_t Chip_Id = 0;
    std::string Operator;
    Result_Code Failure_Code = Result_Code::Log_Lost;
};

} // namespace kvd
