// A run from the command line: the engine's run driven round after round, its events
// in words on the terminal or as JSON lines, a signal as its stop, and its exit code.
#pragma once
#include "job.h"

namespace kvd {

// json: standard output carries JSON lines in place of the result lines. The exit code:
// the worst of the boards, or Exit_Interrupted after a stop.
int Run_Command(const Job& job, bool json);

} // namespace kvd
