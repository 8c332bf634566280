// A handler drives a headless station over its control port, chip after chip on four
// sites, with faults placed among the chips: every chip it sorted is what the log recorded.
#include "handler_sim.h"

#include <gtest/gtest.h>

#include <map>

namespace kvd {
namespace {

using test::Handler_Fault;

TEST(Handler, Two_Hundred_Cycles_On_Four_Sites_With_Faults_Sort_Every_Chip_As_The_Log_Records_It)
{
    test::Handler_Line line(4);
    ASSERT_TRUE(line.Start_Station());
    test::Handler_Sim handler(line.Control(), line.Boards(), "handler-7");
    // A wrong chip now and then, a chip that passed put back in its socket, and twice a
    // board that stops answering mid-chip.
    const auto plan = [](int cycle) {
        if (cycle == 61 || cycle == 143)
            return Handler_Fault::Board_Stops;
        if (cycle % 23 == 7)
            return Handler_Fault::Wrong_Chip;
        if (cycle % 19 == 11)
            return Handler_Fault::Verify_Fails;
        return Handler_Fault::None;
    };
    ASSERT_TRUE(handler.Run(200, plan)) << handler.Error;
    ASSERT_EQ(handler.Bins().size(), 200u);

    // What each fault leaves: the bin, the start's code, and whether a chip was begun.
    struct Expected {
        bool Pass_Bin;
        const char* Code;
        bool Chip;
    };
    const std::map<Handler_Fault, Expected> expected{
        {Handler_Fault::None, {true, "ok", true}},
        {Handler_Fault::Wrong_Chip, {false, "wrong_signature", false}},
        {Handler_Fault::Verify_Fails, {false, "verify_mismatch", true}},
        {Handler_Fault::Board_Stops, {false, "no_reply", true}},
    };
    std::map<Handler_Fault, int> seen;
    for (const test::Sorted_Chip& chip : handler.Bins()) {
        const Expected& e = expected.at(chip.Fault);
        ++seen[chip.Fault];
        SCOPED_TRACE("site " + std::to_string(chip.Site) + ", fault " + std::to_string(int(chip.Fault)));
        EXPECT_EQ(chip.Pass_Bin, e.Pass_Bin);
        EXPECT_EQ(chip.Idle.value("code").toString(), e.Code);
        EXPECT_EQ(!chip.End.isEmpty(), e.Chip);
    }
    for (const auto& [fault, what] : expected)
        EXPECT_GT(seen[fault], 0) << "fault " << int(fault) << " never placed";
    const std::vector<std::string> differs = handler.Check_Against_Log(line.Log());
    EXPECT_TRUE(differs.empty()) << differs.size() << " differ; the first: " << differs.front();
}

} // namespace
} // namespace kvd
