/*
 * Builds one status line for all boards. Each board gets its port, its operation and a percent; a
 * single board also gets a 20-mark bar and byte counts; the elapsed seconds close the line.
 */
#include "progress_line.h"

#include "result_text.h"
#include "run_texts.h"

#include <algorithm>

namespace kvd {

namespace {
constexpr size_t Bar_Width = 20; // a mark for each 5 %
}

std::string Progress_Line(const std::vector<Board_Progress>& boards, bool one_board, double elapsed)
{
    std::string line;
    for (const Board_Progress& b : boards) {
        // Whatever a walk reports, the line shows 0 to 100 %.
        const int32_t total = std::max(b.Total, 0);
        const int32_t done = std::clamp(b.Done, 0, total);
        // Widened to 64 bits so done * 100 cannot overflow: done 3000 of 8192 gives 300000 / 8192
        // = 36 %.
        const int percent = total > 0 ? int(int64_t(done) * 100 / total) : 0;
        line += b.Port + " " + Operation_Text(b.Operation) + " " + std::to_string(percent) + "%";
        if (one_board) {
            // 36 % gives 7 '#' and 13 '.', always 20 marks in all.
            const size_t filled = size_t(percent / 5);
            line += " [" + std::string(filled, '#') + std::string(Bar_Width - filled, '.') + "] "
                    + std::to_string(done) + "/" + std::to_string(total) + " " + Run_Texts::Bytes;
        }
        line += "  ";
    }
    return line + Seconds(elapsed);
}

} // namespace kvd
