// kvd738's terminal: result lines on standard output, messages and the progress line
// on standard error. Written from the main thread only.
#pragma once
#include <string>

namespace kvd {

// Whether standard error is a terminal, where a progress line can be redrawn in place.
bool Stderr_Is_Terminal();

// The progress line lives on standard error and is wiped before any other line is written.
class Terminal {
public:
    Terminal(bool quiet, bool progress) : Quiet(quiet), Shows_Progress(progress) {}

    // A result line; under --quiet only failed ones.
    void Out(const std::string& line, bool failed);
    void Err(const std::string& line);
    // Redraws the progress line, when there is one.
    void Draw(const std::string& line);
    void Wipe();

private:
    bool Quiet, Shows_Progress;
    bool Drawn = false;
};

} // namespace kvd
