// kvd738 station: a station without a window, the same as Station's, driven through its
// control port until a signal stops it.
#pragma once
#include "command_line.h"

namespace kvd {

// Exit 2 when the job cannot be read, 3 when the port cannot listen, else 130 once a
// signal has stopped it and the chips in work are recorded.
int Run_Station(const Station_Request& request);

} // namespace kvd
