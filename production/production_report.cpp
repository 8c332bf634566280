/*
 * Renders report lines, each a set of key fields with chip, pass and failure counts, as an aligned
 * text table and as CSV. Headings and Fields switch on the same Report_By cases, so key columns
 * and their values line up, and both end with the four counts. Report_Text sums a total line, adds
 * failures by cause and by operation as text columns, and hands the rows to Table_Text with the
 * range of count columns to right-align. Report_Csv instead spreads failures over fixed columns,
 * one per given operation plus unfinished and other, then one per cause, and writes each row
 * through Csv_Line.
 */
#include "production_report.h"

#include "checksums.h"
#include "production_text_fill.h"
#include "production_texts.h"

#include <QString>

#include <algorithm>
#include <map>
#include <string_view>

namespace kvd {

namespace {

namespace T = Production_Texts;

// Every chip that did not pass counts as failed here, unfinished ones included; Report_Csv's other
// column is what remains after the named columns.
int Failed(const Report_Line& line) { return line.Chips - line.Passed; }

// One decimal and a trailing %, e.g. 97.26 gives "97.3%"; Report_Csv strips that single last
// character to get a plain number.
std::string Yield(const Report_Line& line) { return QString::number(line.Yield(), 'f', 1).toStdString() + '%'; }

// "chip 3, stopped 1"
std::string Counts_Text(const std::map<std::string, int>& counts)
{
    // std::map walks its keys in sorted order, so the pairs come out alphabetically; an empty map
    // gives an empty string.
    std::string text;
    for (const auto& [key, count] : counts)
        text += (text.empty() ? "" : ", ") + key + ' ' + std::to_string(count);
    return text;
}

// The headings of what a line is keyed by, then those of its counts.
std::vector<std::string> Headings(Report_By by)
{
    // Indices 0 to 3 are the key headings and 4 on the counts; the day heading h[3] also heads the
    // hour report.
    const std::string* h = T::Report_Headings;
    std::vector<std::string> keys;
    switch (by) {
    case Report_By::Part_Image_Day: keys = {h[0], h[1], h[2], h[3]}; break;
    case Report_By::Station: keys = {T::Report_Station}; break;
    case Report_By::Site: keys = {T::Report_Station, T::Report_Port}; break;
    case Report_By::Operator: keys = {T::Report_Operator}; break;
    case Report_By::Hour: keys = {h[3], T::Report_Hour}; break;
    case Report_By::Day: keys = {h[3]}; break;
    }
    keys.insert(keys.end(), h + 4, std::end(T::Report_Headings));
    return keys;
}

// The fields of a line in the headings' order.
std::vector<std::string> Fields(const Report_Line& line, Report_By by)
{
    // Each case must give as many fields, in the same order, as the same case in Headings, or the
    // columns shift.
    std::vector<std::string> fields;
    switch (by) {
    case Report_By::Part_Image_Day: fields = {line.Part, line.Image, Crc_Digits(line.Image_Crc), line.Day}; break;
    case Report_By::Station: fields = {line.Station}; break;
    case Report_By::Site: fields = {line.Station, line.Port}; break;
    case Report_By::Operator: fields = {line.Operator}; break;
    case Report_By::Hour: fields = {line.Day, line.Hour}; break;
    case Report_By::Day: fields = {line.Day}; break;
    }
    for (const std::string& count : {std::to_string(line.Chips), std::to_string(line.Passed),
                                     std::to_string(Failed(line)), Yield(line)})
        fields.push_back(count);
    return fields;
}

} // namespace

std::string Csv_Line(const std::vector<std::string>& fields)
{
    std::string line;
    for (const std::string& given : fields) {
        // Addresses are compared, not text, so only the first element itself goes without a
        // leading comma.
        if (&given != &fields.front())
            line += ',';
        // A spreadsheet takes a cell that begins so for a formula and runs it: a job's, an
        // image's or an operator's text could then fetch or run whatever it names. The '
        // keeps it text, as a spreadsheet's own users write it.
        const std::string field = !given.empty() && std::string_view("=+-@").find(given.front()) != std::string_view::npos
                                      ? "'" + given
                                      : given;
        // A field goes bare only with no comma, quote, CR or LF and no space at either end;
        // otherwise it is quoted with each quote doubled, so a"b becomes "a""b". The apostrophe is
        // added before this test.
        if (field.find_first_of(",\"\r\n") == std::string::npos
            && (field.empty() || (field.front() != ' ' && field.back() != ' '))) {
            line += field;
            continue;
        }
        line += '"';
        for (char c : field) {
            if (c == '"')
                line += '"';
            line += c;
        }
        line += '"';
    }
    return line + "\r\n";
}

std::string Report_Text(const std::vector<Report_Line>& lines, Report_By by)
{
    if (lines.empty())
        return T::Report_Empty + '\n';
    Report_Line total;
    for (const Report_Line& line : lines) {
        total.Chips += line.Chips;
        total.Passed += line.Passed;
        for (const auto& [operation, count] : line.Failed_By_Operation)
            total.Failed_By_Operation[operation] += count;
        for (const auto& [cause, count] : line.Failed_By_Cause)
            total.Failed_By_Cause[cause] += count;
    }
    std::vector<std::vector<std::string>> rows{Headings(by)};
    rows.front().push_back(T::Report_Causes);
    rows.front().push_back(T::Report_Failures);
    // The heading row is key headings, four counts and two failure columns; by site that is 2 + 4
    // + 2 = 8 cells, so keys is 2.
    const size_t keys = rows.front().size() - 6; // the key's columns, before the four counts and the failures
    std::vector<const Report_Line*> shown;
    for (const Report_Line& line : lines)
        shown.push_back(&line);
    shown.push_back(&total);
    for (const Report_Line* line : shown) {
        std::vector<std::string> row = Fields(*line, by);
        if (line == &total) {
            std::fill(row.begin(), row.begin() + keys, "");
            row.front() = T::Report_Total;
        } else if (by == Report_By::Operator && row.front().empty()) {
            row.front() = T::Report_No_Operator;
        }
        row.push_back(Counts_Text(line->Failed_By_Cause));
        row.push_back(Counts_Text(line->Failed_By_Operation));
        rows.push_back(row);
    }
    // Such a chip may yet end as passed or failed: its end may wait in a station's journal.
    const bool unfinished = total.Failed_By_Operation.count(T::Report_Unfinished) > 0;
    // Columns from keys up to the last two, the four counts, line up on the right.
    return Table_Text(rows, keys, rows.front().size() - 2) + (unfinished ? T::Report_Unfinished_Note + '\n' : "");
}

std::string Table_Text(const std::vector<std::vector<std::string>>& rows, size_t numbers_from, size_t numbers_to)
{
    std::vector<size_t> widths(rows.front().size(), 0);
    for (const auto& row : rows)
        for (size_t i = 0; i < row.size(); ++i)
            widths[i] = std::max(widths[i], row[i].size());
    std::string text;
    for (const auto& row : rows) {
        std::string line;
        for (size_t i = 0; i < row.size(); ++i) {
            // Counts line up on the right, names on the left.
            const bool number = i >= numbers_from && i < numbers_to;
            const std::string pad(widths[i] - row[i].size(), ' ');
            // Right-aligned cells are always padded; a left-aligned last cell is not, so it adds
            // no trailing spaces.
            line += (i ? "  " : "") + (number ? pad + row[i] : row[i] + (i + 1 < row.size() ? pad : ""));
        }
        // Trailing spaces of empty last cells are cut; a line of spaces alone becomes empty, as
        // npos + 1 wraps to 0.
        text += line.substr(0, line.find_last_not_of(' ') + 1) + '\n';
    }
    return text;
}

std::string Report_Csv(const std::vector<Report_Line>& lines, const std::vector<std::string>& operations, Report_By by)
{
    std::vector<std::string> columns = operations;
    columns.push_back(T::Report_Unfinished);
    std::vector<std::string> header = Headings(by);
    for (const std::string& column : columns)
        header.push_back(Filled(T::Report_Failed_Column, column));
    header.push_back(Filled(T::Report_Failed_Column, T::Report_Other));
    // A fixed order, so the columns do not depend on what the log holds.
    const Chip_Cause causes[] = {Chip_Cause::Chip, Chip_Cause::Stopped, Chip_Cause::Board, Chip_Cause::Log};
    for (const Chip_Cause cause : causes)
        header.push_back(Filled(T::Report_Cause_Column, Cause_Word(cause)));
    std::vector<std::vector<std::string>> rows{header};
    for (const Report_Line& line : lines) {
        std::vector<std::string> row = Fields(line, by);
        row.back().pop_back(); // the yield without its %
        // Starts from all failed chips and loses each column's count: 5 failed, 2 and 1 at two
        // operations and 1 unfinished leave 1 other.
        int other = Failed(line);
        for (const std::string& column : columns) {
            const auto found = line.Failed_By_Operation.find(column);
            const int count = found == line.Failed_By_Operation.end() ? 0 : found->second;
            row.push_back(std::to_string(count));
            other -= count;
        }
        row.push_back(std::to_string(other));
        for (const Chip_Cause cause : causes) {
            const auto found = line.Failed_By_Cause.find(Cause_Word(cause));
            // A cause no line recorded is written as 0.
            row.push_back(std::to_string(found == line.Failed_By_Cause.end() ? 0 : found->second));
        }
        rows.push_back(row);
    }
    std::string csv;
    for (const auto& row : rows)
        csv += Csv_Line(row);
    return csv;
}

} // namespace kvd
