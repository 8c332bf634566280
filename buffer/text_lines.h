// Cutting a text file into lines, one way for every reader of text files.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kvd {

// Calls line for each line of text, until it returns false. A line ends at CR LF,
// CR or LF (files come from every system's editors); a line end at the very end
// opens no further line; a UTF-8 byte-order mark that an editor put at the start
// is no part of the first line.
void For_Each_Line(std::string_view text, const std::function<bool(std::string_view)>& line);

std::vector<std::string> Lines_Of(std::string_view text);

} // namespace kvd
