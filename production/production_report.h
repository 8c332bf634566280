// The production report as the operator reads it (a table) and as a spreadsheet takes it (CSV).
#pragma once
#include "production_log.h"

#include <string>
#include <vector>

namespace kvd {

// One line of comma-separated values, each field quoted where it needs it, ended by CR LF;
// a field that begins with =, +, - or @ is written after a ', so that a spreadsheet keeps it text.
std::string Csv_Line(const std::vector<std::string>& fields);
// Rows as a table: columns two spaces apart, those from numbers_from up to numbers_to
// lined up on the right, the others on the left.
std::string Table_Text(const std::vector<std::vector<std::string>>& rows, size_t numbers_from, size_t numbers_to);
// One line per key (part, image and day unless by says otherwise), then the totals; yield
// is passed over the chips that passed or failed of themselves.
std::string Report_Text(const std::vector<Report_Line>& lines, Report_By by = Report_By::Part_Image_Day);
// The same lines with a header row, quoted where a field needs it, in columns that are the
// same whatever the log holds: the yield a plain number, then the failures at each of
// operations, the unfinished chips and the failures at any other operation, which add up
// to the failed chips; then the failures by each cause, which with the unfinished chips add
// up to them too.
std::string Report_Csv(const std::vector<Report_Line>& lines, const std::vector<std::string>& operations,
                       Report_By by = Report_By::Part_Image_Day);

} // namespace kvd
