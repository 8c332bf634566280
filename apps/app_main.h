// What every program's main does: the window of its family, started and shown.
#pragma once
#include "main_window.h"

namespace kvd {

// Options: --screenshot FILE saves the window as a picture once it has started and ends
// the program (for machines without a display).
int Run_Program(int argc, char** argv, const Device_Family& family);

} // namespace kvd
