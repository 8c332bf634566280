// A run on every board given, all at once.
#pragma once
#include "job.h"

namespace kvd {

// Each board in a thread of its own with its own event loop, link and state; this
// thread alone writes to the terminal. Gives the exit code: the worst of the boards,
// or Exit_Interrupted after Ctrl-C.
int Run_Job(const Job& job);

} // namespace kvd
