// The production report as the operator reads it (a table) and as a spreadsheet takes it (CSV).
#pragma once
#include "production_log.h"

#include <string>
#include <vector>

namespace kvd {

// One line per part, image and day, then the totals; yield is passed over chips.
std::string Report_Text(const std::vector<Report_Line>& lines);
// The same lines with a header row, one column per failing operation, quoted where a
// field needs it.
std::string Report_Csv(const std::vector<Report_Line>& lines);

} // namespace kvd
