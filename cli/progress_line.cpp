#include "progress_line.h"

#include "cli_texts.h"
#include "result_text.h"

namespace kvd {

std::string Progress_Line(const std::vector<Board_Progress>& boards, bool one_board, double elapsed)
{
    std::string line;
    for (const Board_Progress& b : boards) {
        const int percent = b.Total > 0 ? int(int64_t(b.Done) * 100 / b.Total) : 0;
        line += b.Port + " " + Operation_Text(b.Operation) + " " + std::to_string(percent) + "%";
        if (one_board) {
            const int filled = percent / 5;
            line += " [" + std::string(size_t(filled), '#') + std::string(size_t(20 - filled), '.') + "] "
                    + std::to_string(b.Done) + "/" + std::to_string(b.Total) + " " + Cli_Texts::Bytes;
        }
        line += "  ";
    }
    return line + Seconds(elapsed);
}

} // namespace kvd
