// kvd738 report: the production log's chips counted by part, image and day (or by station,
// site, operator, hour or day), or every chip that carried one serial number.
#pragma once
#include "command_line.h"

#include <memory>
#include <string>

namespace kvd {

// Prints the report on standard output, as a table, CSV or JSON lines. The exit code: 0; 1
// for a serial number never handed out; 3 when the log cannot be read (the reason on
// standard error).
int Run_Report(const Report_Request& request);

// The log at location opened for reading only, as report and serve read it; nothing and
// why in error when it cannot be (a missing file or a folder named as such).
std::unique_ptr<Production_Log> Open_Log_To_Read(const std::string& location, std::string& error);

} // namespace kvd
