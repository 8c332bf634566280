// The production report as the operator reads it (a table) and as a spreadsheet takes it (CSV).
#pragma once
#include "production_log.h"

#include <string>
#include <vector>

namespace kvd {

// One line per part, image and day, then the totals; yield is passed over chips.
std::string Report_Text(const std::vector<Report_Line>& lines);
// The same lines with a header row, quoted where a field needs it, in columns that are the
// same whatever the log holds: the yield a plain number, then the failures at each of
// operations, the unfinished chips and the failures at any other operation, which add up
// to the failed chips.
std::string Report_Csv(const std::vector<Report_Line>& lines, const std::vector<std::string>& operations);

} // namespace kvd
