// The operator's word between the rounds of --repeat, read from standard input while
// the run's stop is watched.
#pragma once
#include <functional>
#include <optional>
#include <string>

namespace kvd {

class Round_Prompt {
public:
    // answer tells the operator that a line was no answer, before the question is asked again.
    explicit Round_Prompt(std::function<void(const std::string& line)> answer) : Answer(std::move(answer)) {}

    // Waits for an answer: Enter alone programs the next round (true); q, quit, the end
    // of input or stop ends the run (false); any other line is answered and waited past,
    // so that a word typed by mistake never starts a round. Lines typed ahead are kept
    // for the rounds that follow.
    bool Next_Round(const std::function<bool()>& stopped);

private:
    // The next whole line typed, waiting for it; nothing once the input ends or the run stops.
    std::optional<std::string> Next_Line(const std::function<bool()>& stopped);

    std::function<void(const std::string&)> Answer;
    std::string Pending;
    bool Input_Ended = false;
};

} // namespace kvd
