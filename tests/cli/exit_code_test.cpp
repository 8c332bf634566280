// A chip's row in the production log keeps the exit code its run gave: the log's number
// for each outcome is the command line's.
#include "exit_codes.h"

#include <gtest/gtest.h>

namespace kvd {
namespace {

TEST(Exit_Code, The_Log_Keeps_For_Each_Outcome_The_Code_The_Command_Line_Exits_With)
{
    const std::pair<Run_Outcome, int> outcomes[] = {{Run_Outcome::Done, 0}, {Run_Outcome::Chip_Failed, 1},
                                                    {Run_Outcome::Refused, 2}, {Run_Outcome::Unreachable, 3},
                                                    {Run_Outcome::Interrupted, 130}};
    for (const auto& [outcome, code] : outcomes) {
        EXPECT_EQ(int(Exit_Code_Of(outcome)), code) << Outcome_Word(outcome);
        EXPECT_EQ(Logged_Code(outcome), code) << Outcome_Word(outcome);
    }
}

} // namespace
} // namespace kvd
