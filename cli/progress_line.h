// The progress line: each board's operation and how far it has got, a bar when there
// is one board, and the time since the run began.
#pragma once
#include "job.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kvd {

// Where one board's operation under way stands, in bytes.
struct Board_Progress {
    std::string Port;
    Job_Operation Operation;
    int32_t Done, Total;
};

// boards: those that have begun an operation. one_board: the run has a single board,
// which gets the bar.
std::string Progress_Line(const std::vector<Board_Progress>& boards, bool one_board, double elapsed);

} // namespace kvd
