// kvd738 key new, sign and supervisor add: an engineer's key pair, a job file signed, a
// line's supervisor named with a PIN asked without echo.
#pragma once
#include "command_line.h"

namespace kvd {

// Each prints what it did on standard output and why not on standard error; the exit code
// is 0, or 2 for a request that cannot be done as asked.
int Run_Key_New(const Trust_Request& request);
int Run_Sign(const Trust_Request& request);
int Run_Supervisor_Add(const Trust_Request& request);

} // namespace kvd
