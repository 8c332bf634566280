// kvd738 report: the production log's chips counted by part, image and day.
#pragma once
#include "command_line.h"

namespace kvd {

// Prints the report on standard output, as a table, CSV or JSON lines. The exit code: 0, or 3 when
// the log cannot be read (the reason on standard error).
int Run_Report(const Report_Request& request);

} // namespace kvd
