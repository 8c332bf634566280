// The operator's word between the rounds of --repeat, read from standard input while
// Ctrl-C is watched.
#pragma once
#include <atomic>
#include <string>

namespace kvd {

class Round_Prompt {
public:
    // Waits for a line: one beginning with q, the end of input or stop ends the run
    // (false); any other line, Enter alone among them, programs the next round (true).
    // Lines typed ahead are kept for the rounds that follow.
    bool Next_Round(const std::atomic<bool>& stop);

private:
    std::string Pending;
    bool Input_Ended = false;
};

} // namespace kvd
