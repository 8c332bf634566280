/*
 * Splits text into lines for every text reader: For_Each_Line walks the text and hands each line
 * to a callback that can stop the walk, and Lines_Of collects every line as an owned string.
 */
#include "text_lines.h"

namespace kvd {

void For_Each_Line(std::string_view text, const std::function<bool(std::string_view)>& line)
{
    constexpr std::string_view Byte_Order_Mark = "\xEF\xBB\xBF";
    if (text.substr(0, Byte_Order_Mark.size()) == Byte_Order_Mark)
        text.remove_prefix(Byte_Order_Mark.size());
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            line(text.substr(start));
            return;
        }
        if (!line(text.substr(start, end - start)))
            return;
        // A CR LF pair counts as one line end, so "a\r\nb" gives two lines rather than an empty
        // one between them.
        start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
}

std::vector<std::string> Lines_Of(std::string_view text)
{
    std::vector<std::string> lines;
    For_Each_Line(text, [&](std::string_view line) {
        lines.emplace_back(line);
        return true;
    });
    return lines;
}

} // namespace kvd
