// kvd738's exit codes, and a run's outcome as one.
#pragma once
#include "run_event.h"

namespace kvd {

enum Exit_Code : int { Exit_Done = 0, Exit_Chip_Failed = 1, Exit_Usage = 2, Exit_Unreachable = 3, Exit_Interrupted = 130 };

Exit_Code Exit_Code_Of(Run_Outcome outcome);

} // namespace kvd
