// kvd738 list: a customer's lists in the production log: a file imported as a list, the
// lists and one list's records by state, records withdrawn.
#pragma once
#include "command_line.h"

namespace kvd {

// Does what the request asks, in words or JSON lines on standard output. The exit code: 0;
// 1 for a list the log does not hold; 2 for a file or a request refused (a value given
// twice, a file imported before, a record not free); 3 when the log cannot be reached.
int Run_List(const List_Request& request);

} // namespace kvd
