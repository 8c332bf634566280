#include "production_report.h"

#include "checksums.h"
#include "production_text_fill.h"
#include "production_texts.h"

#include <QString>

#include <algorithm>

namespace kvd {

namespace {

int Failed(const Report_Line& line) { return line.Chips - line.Passed; }

std::string Yield(const Report_Line& line)
{
    return QString::number(line.Chips ? 100.0 * line.Passed / line.Chips : 0.0, 'f', 1).toStdString() + '%';
}

// The fields of a line in the headings' order.
std::vector<std::string> Fields(const Report_Line& line)
{
    return {line.Part, line.Image, Crc_Digits(line.Image_Crc), line.Day, std::to_string(line.Chips),
            std::to_string(line.Passed), std::to_string(Failed(line)), Yield(line)};
}

std::string Csv_Field(const std::string& field)
{
    if (field.find_first_of(",\"\r\n") == std::string::npos && (field.empty() || (field.front() != ' ' && field.back() != ' ')))
        return field;
    std::string quoted = "\"";
    for (char c : field) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

} // namespace

std::string Report_Text(const std::vector<Report_Line>& lines)
{
    if (lines.empty())
        return Production_Texts::Report_Empty + '\n';
    Report_Line total{Production_Texts::Report_Total, "", "", 0, 0, 0, {}};
    for (const Report_Line& line : lines) {
        total.Chips += line.Chips;
        total.Passed += line.Passed;
        for (const auto& [operation, count] : line.Failed_By_Operation)
            total.Failed_By_Operation[operation] += count;
    }
    std::vector<std::vector<std::string>> rows{std::vector<std::string>(std::begin(Production_Texts::Report_Headings),
                                                                        std::end(Production_Texts::Report_Headings))};
    rows.front().push_back(Production_Texts::Report_Failures);
    std::vector<const Report_Line*> shown;
    for (const Report_Line& line : lines)
        shown.push_back(&line);
    shown.push_back(&total);
    for (const Report_Line* line : shown) {
        std::vector<std::string> row = Fields(*line);
        if (line == &total)
            row[2].clear();
        std::string failures;
        for (const auto& [operation, count] : line->Failed_By_Operation)
            failures += (failures.empty() ? "" : ", ") + operation + ' ' + std::to_string(count);
        row.push_back(failures);
        rows.push_back(row);
    }
    std::vector<size_t> widths(rows.front().size(), 0);
    for (const auto& row : rows)
        for (size_t i = 0; i < row.size(); ++i)
            widths[i] = std::max(widths[i], row[i].size());
    std::string text;
    for (const auto& row : rows) {
        std::string line;
        for (size_t i = 0; i < row.size(); ++i) {
            // Counts and yield line up on the right, names on the left.
            const bool number = i >= 4 && i + 1 < row.size();
            const std::string pad(widths[i] - row[i].size(), ' ');
            line += (i ? "  " : "") + (number ? pad + row[i] : row[i] + (i + 1 < row.size() ? pad : ""));
        }
        text += line.substr(0, line.find_last_not_of(' ') + 1) + '\n';
    }
    return text;
}

std::string Report_Csv(const std::vector<Report_Line>& lines, const std::vector<std::string>& operations)
{
    std::vector<std::string> columns = operations;
    columns.push_back(Production_Texts::Report_Unfinished);
    std::vector<std::string> header(std::begin(Production_Texts::Report_Headings),
                                    std::end(Production_Texts::Report_Headings));
    for (const std::string& column : columns)
        header.push_back(Filled(Production_Texts::Report_Failed_Column, column));
    header.push_back(Filled(Production_Texts::Report_Failed_Column, Production_Texts::Report_Other));
    std::vector<std::vector<std::string>> rows{header};
    for (const Report_Line& line : lines) {
        std::vector<std::string> row = Fields(line);
        row.back().pop_back(); // the yield without its %
        int other = Failed(line);
        for (const std::string& column : columns) {
            const auto found = line.Failed_By_Operation.find(column);
            const int count = found == line.Failed_By_Operation.end() ? 0 : found->second;
            row.push_back(std::to_string(count));
            other -= count;
        }
        row.push_back(std::to_string(other));
        rows.push_back(row);
    }
    std::string csv;
    for (const auto& row : rows) {
        for (size_t i = 0; i < row.size(); ++i)
            csv += (i ? "," : "") + Csv_Field(row[i]);
        csv += "\r\n";
    }
    return csv;
}

} // namespace kvd
