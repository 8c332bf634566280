// A customer's list as its file gives it: a plain file of one value a line, or a column of
// a CSV whose first row names the columns; each value with its line, the file's SHA-256,
// and no value twice.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kvd {

struct List_Record {
    int64_t Line = 0; // the file's line the record begins on, from 1
    std::string Value;
};

struct List_File {
    std::string Name;   // the file's name without its folder
    std::string Sha256; // of the file's bytes, 64 lower-case hex digits
    std::string Column; // the CSV's column read; "" for a plain file
    std::vector<List_Record> Records;
};

// The file at path: a CSV when column is given or the name ends in .csv (without column,
// one with a single column), else one value a line. Values are trimmed and blank lines
// left out. A value given twice is refused with both lines, and named unless secret.
// Nothing and why in error.
std::optional<List_File> Read_List_File(const std::string& path, const std::string& column, bool secret,
                                        std::string& error);

} // namespace kvd
