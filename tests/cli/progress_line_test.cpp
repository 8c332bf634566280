// The progress line from whatever a board's walk reports: never past 100 %, never a
// bar of negative length, whatever the counts.
#include "progress_line.h"

#include <gtest/gtest.h>

namespace kvd {
namespace {

TEST(Progress_Line, Shows_0_To_100_Percent_Whatever_The_Counts)
{
    struct Case {
        int32_t Done, Total;
        std::string Shown;
    };
    const Case cases[] = {
        {2048, 48, "COM1 write 100% [####################] 48/48 bytes  1.5 s"}, // a blank's count, a write's total
        {0, 0, "COM1 write 0% [....................] 0/0 bytes  1.5 s"},
        {8192, 8192, "COM1 write 100% [####################] 8192/8192 bytes  1.5 s"},
        {24, 48, "COM1 write 50% [##########..........] 24/48 bytes  1.5 s"},
        {-8, 48, "COM1 write 0% [....................] 0/48 bytes  1.5 s"},
        {8, -1, "COM1 write 0% [....................] 0/0 bytes  1.5 s"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.Done) + "/" + std::to_string(c.Total));
        EXPECT_EQ(Progress_Line({{"COM1", Job_Operation::Write, c.Done, c.Total}}, true, 1.5), c.Shown);
    }
}

TEST(Progress_Line, Several_Boards_Get_Their_Percentages_Without_A_Bar)
{
    const std::vector<Board_Progress> boards{{"COM1", Job_Operation::Blank, 4096, 2048},
                                             {"COM2", Job_Operation::Read, 1024, 8192}};
    EXPECT_EQ(Progress_Line(boards, false, 12.34), "COM1 blank 100%  COM2 read 12%  12.3 s");
    EXPECT_EQ(Progress_Line({}, false, 0), "0.0 s");
}

} // namespace
} // namespace kvd
