// A run on every board given, all at once, and the whole program around it.
#pragma once
#include "command_line.h"

#include <QStringList>

namespace kvd {

// Each board in a thread of its own with its own event loop, link and state; this
// thread alone writes to the terminal. Gives the exit code: the worst of the boards,
// or Exit_Interrupted after Ctrl-C.
int Run_Job(const Job& job);

// kvd738: parse, then list, help or run. Gives the exit code.
int Cli_Main(const QStringList& arguments);

} // namespace kvd
