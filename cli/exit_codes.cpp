#include "exit_codes.h"

namespace kvd {

// The log keeps each chip's outcome as the exit code a run of it alone has.
Exit_Code Exit_Code_Of(Run_Outcome outcome) { return Exit_Code(Logged_Code(outcome)); }

} // namespace kvd
