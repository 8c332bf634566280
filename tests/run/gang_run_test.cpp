// The run engine driven from inside one process, as the line's window drives it: two runs
// side by side, each with its own stop; a board started on its own while another works;
// rounds, counts and the order of the events; a run given up mid-chip.
#include "chip_lookup.h"
#include "gang_run.h"
#include "mcs51_table.h"
#include "sim_process.h"

#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace kvd {
namespace {

using Kind = Run_Event::Kind;

// Every event a run told, in order, as a window's observer hears them.
class Event_Log : public Run_Observer {
public:
    void On_Event(const Run_Event& event) override { Events.push_back(event); }

    std::vector<Run_Event> Of(Kind kind, int board = -2) const
    {
        std::vector<Run_Event> found;
        for (const Run_Event& event : Events)
            if (event.What == kind && (board == -2 || event.Board == board))
                found.push_back(event);
        return found;
    }
    bool Has(Kind kind, int board = -2) const { return !Of(kind, board).empty(); }
    // Waits in the event loop, where the events come; false when it does not come in time
    // (a bound on a hang only).
    bool Wait_For(Kind kind, int board = -2, size_t count = 1) const
    {
        return QTest::qWaitFor([&] { return Of(kind, board).size() >= count; }, 60000);
    }

    std::vector<Run_Event> Events;
};

// An AT89C2051 on each board: a blank check of a slow board (38400 baud, a moment before
// each reply) takes more than two seconds, of a quick one a fraction of one.
Job Job_On(const std::vector<const test::Sim_Process*>& boards, Job_Operation operation)
{
    Job job;
    job.Family = &Osprey_Family();
    job.Part = Find_Device(job.Family->Table, "AT89C2051");
    for (const test::Sim_Process* board : boards)
        job.Ports.push_back({(board->Folder() + "/COM1").toStdString(), 0});
    job.Steps = {{operation, {}, 0}};
    return job;
}

std::unique_ptr<test::Sim_Process> Board(bool slow, const QString& delay = "4")
{
    return std::make_unique<test::Sim_Process>(slow ? QStringList{"--chip", "AT89C2051", "--baud", "38400", "--delay", delay}
                                                    : QStringList{"--chip", "AT89C2051"});
}

TEST(Gang_Run, Two_Runs_In_One_Process_Each_Stop_Only_Their_Own_Boards)
{
    const auto first_board = Board(true), second_board = Board(true);
    Event_Log first_events, second_events;
    Gang_Run first(Job_On({first_board.get()}, Job_Operation::Blank), first_events);
    Gang_Run second(Job_On({second_board.get()}, Job_Operation::Blank), second_events);
    first.Open();
    second.Open();
    ASSERT_TRUE(first_events.Wait_For(Kind::Run_Ready) && second_events.Wait_For(Kind::Run_Ready));
    ASSERT_TRUE(first.Start_Round() && second.Start_Round());
    ASSERT_TRUE(first_events.Wait_For(Kind::Progress) && second_events.Wait_For(Kind::Progress));

    first.Stop("the operator stopped line A");
    EXPECT_FALSE(first.Can_Begin());
    EXPECT_TRUE(second.Can_Begin());
    ASSERT_TRUE(first_events.Wait_For(Kind::Round_Ended));
    const Run_Event& stopped = first_events.Of(Kind::Round_Ended).front();
    EXPECT_EQ(stopped.Boards.at(0).Outcome, Run_Outcome::Interrupted);
    EXPECT_EQ(first_board->Lines_Received().last(), "04") << "out of program mode";
    EXPECT_FALSE(second_events.Has(Kind::Round_Ended)) << "the other run's board works on";

    ASSERT_TRUE(second_events.Wait_For(Kind::Round_Ended));
    const Run_Event& finished = second_events.Of(Kind::Round_Ended).front();
    EXPECT_EQ(finished.Boards.at(0).Outcome, Run_Outcome::Done);
    EXPECT_EQ(finished.Counts.Passed, 1);
    EXPECT_EQ(second_board->Lines_Received().count("28"), 2048 / 8) << "the whole part checked";
    first.Finish();
    second.Finish();
    ASSERT_TRUE(first_events.Wait_For(Kind::Run_Ended) && second_events.Wait_For(Kind::Run_Ended));
    EXPECT_EQ(first_events.Events.back().Outcome, Run_Outcome::Interrupted);
    EXPECT_EQ(first_events.Events.back().Reason, "the operator stopped line A");
    EXPECT_EQ(second_events.Events.back().Outcome, Run_Outcome::Done);
}

// A site's key starts its board alone: the others go on or wait, each chip is counted as
// it ends, and a busy board or a round over it is refused.
TEST(Gang_Run, A_Board_Started_On_Its_Own_Ends_While_Another_Works)
{
    const auto slow = Board(true), quick = Board(false);
    Event_Log events;
    Gang_Run run(Job_On({slow.get(), quick.get()}, Job_Operation::Blank), events);
    EXPECT_FALSE(run.Start_Board(0)) << "not before the run is open";
    run.Open();
    ASSERT_TRUE(events.Wait_For(Kind::Run_Ready));
    ASSERT_TRUE(run.Start_Board(0));
    EXPECT_TRUE(run.Busy(0));
    EXPECT_FALSE(run.Start_Board(0));
    ASSERT_TRUE(events.Wait_For(Kind::Progress, 0));
    ASSERT_TRUE(run.Start_Board(1));
    EXPECT_FALSE(run.Start_Round()) << "a round is every board at once";

    ASSERT_TRUE(events.Wait_For(Kind::Board_Idle, 1));
    EXPECT_TRUE(run.Busy(0));
    EXPECT_FALSE(events.Has(Kind::Chip_Ended, 0));
    EXPECT_EQ(events.Of(Kind::Chip_Ended, 1).front().Counts.Passed, 1);
    ASSERT_TRUE(run.Start_Board(1)) << "the quick board again, while the slow one still works";
    ASSERT_TRUE(events.Wait_For(Kind::Board_Idle, 1, 2));
    ASSERT_TRUE(events.Wait_For(Kind::Board_Idle, 0));
    EXPECT_EQ(run.Counts().Passed, 3);
    EXPECT_FALSE(events.Has(Kind::Round_Ended)) << "boards started on their own make no round";

    // A round: every board at once, its end once both have ended.
    ASSERT_TRUE(run.Start_Round());
    ASSERT_TRUE(events.Wait_For(Kind::Round_Ended));
    const Run_Event round = events.Of(Kind::Round_Ended).front();
    EXPECT_EQ(round.Counts.Round, 1);
    EXPECT_EQ(round.Counts.Passed, 5);
    ASSERT_EQ(round.Boards.size(), 2u);
    EXPECT_EQ(round.Boards[0].Port, Job_On({slow.get()}, Job_Operation::Blank).Ports[0].Name);

    // Each board's events in the order they happened: the chip, its operation, its end.
    for (int board : {0, 1}) {
        std::vector<Kind> kinds;
        for (const Run_Event& event : events.Events)
            if (event.Board == board && event.What != Kind::Progress)
                kinds.push_back(event.What);
        const std::vector<Kind> chip{Kind::Chip_Begun, Kind::Operation_Begun, Kind::Operation_Ended, Kind::Chip_Ended,
                                     Kind::Board_Idle};
        std::vector<Kind> expected{Kind::Board_Ready};
        for (int chips = board == 0 ? 2 : 3; chips > 0; --chips)
            expected.insert(expected.end(), chip.begin(), chip.end());
        EXPECT_EQ(kinds, expected) << board;
    }
    EXPECT_EQ(events.Events.front().What, Kind::Run_Started);
    run.Finish();
    ASSERT_TRUE(events.Wait_For(Kind::Run_Ended));
    EXPECT_EQ(events.Events.back().Outcome, Run_Outcome::Done);
    EXPECT_FALSE(run.Start_Board(0)) << "nothing after the end";
}

// A round's numbers go to its boards in site order, so that a tray's chips are numbered as
// they lie: the first site's board, slow to answer, still takes the lowest, and a round of
// some sites only keeps their order.
TEST(Gang_Run, A_Rounds_Numbers_Go_To_Its_Boards_In_Site_Order)
{
    const auto slow = Board(true, "150");
    const auto second = Board(false), third = Board(false);
    const QTemporaryDir folder;
    Job job = Job_On({slow.get(), second.get(), third.get()}, Job_Operation::Erase);
    job.Production.Log = folder.filePath("line.db").toStdString();
    job.Production.Serial = Serial_Field{0x100, 4, Serial_Form::Le};
    job.Production.Serial_Start = 100;
    Event_Log events;
    Gang_Run run(job, events);
    run.Open();
    ASSERT_TRUE(events.Wait_For(Kind::Run_Ready));
    ASSERT_TRUE(run.Start_Round());
    ASSERT_TRUE(events.Wait_For(Kind::Round_Ended));
    ASSERT_TRUE(run.Start_Round({2, 0}));
    ASSERT_TRUE(events.Wait_For(Kind::Round_Ended, -2, 2));
    run.Finish();
    ASSERT_TRUE(events.Wait_For(Kind::Run_Ended));
    EXPECT_EQ(events.Events.back().Outcome, Run_Outcome::Done);

    // Each chip's site and number, as the log holds them, by number.
    std::string error;
    const auto log = Production_Log::Open(job.Production.Log, error, Production_Log::Access::Read_Only);
    ASSERT_TRUE(log) << error;
    const auto chips = Find_Chips(*log, {});
    ASSERT_TRUE(chips) << log->Error();
    std::vector<std::pair<uint64_t, size_t>> sites;
    for (const Logged_Chip& chip : *chips) {
        const auto port = std::find_if(job.Ports.begin(), job.Ports.end(), [&](const Port_Choice& p) { return p.Name == chip.Port; });
        sites.emplace_back(chip.Serial.value_or(0), size_t(port - job.Ports.begin()));
    }
    std::sort(sites.begin(), sites.end());
    EXPECT_EQ(sites, (std::vector<std::pair<uint64_t, size_t>>{{100, 0}, {101, 1}, {102, 2}, {103, 0}, {104, 2}}));
}

// A window closed mid-chip: the run goes with it, its board out of program mode.
TEST(Gang_Run, A_Run_Given_Up_Mid_Chip_Leaves_Its_Board_Out_Of_Program_Mode)
{
    const auto board = Board(true);
    Event_Log events;
    {
        Gang_Run run(Job_On({board.get()}, Job_Operation::Blank), events);
        run.Open();
        ASSERT_TRUE(events.Wait_For(Kind::Run_Ready));
        ASSERT_TRUE(run.Start_Round());
        ASSERT_TRUE(events.Wait_For(Kind::Progress));
    }
    const QStringList wire = board->Lines_Received();
    EXPECT_EQ(wire.last(), "04");
    EXPECT_LT(wire.count("28"), 2048 / 8);
    EXPECT_FALSE(events.Has(Kind::Run_Ended)) << "nobody is told after the run has gone";
}

} // namespace
} // namespace kvd
