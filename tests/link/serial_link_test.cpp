// The serial link over real pseudo-terminals: chunks, leftovers, time-outs, lost ports.
#include "command_set.h"
#include "recording_com_menu.h"
#include "recording_dialogs.h"
#include "scripted_peer.h"
#include "serial_link.h"
#include "sim_process.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>
#include <sys/resource.h>

namespace kvd {
namespace {

using test::Port_Folder_Guard;

using test::Scripted_Peer;
using test::Sim_Process;

double Cpu_Seconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
           + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void Run_Events(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

class Serial_Link_Peer : public ::testing::Test {
protected:
    QTemporaryDir Dir;
    Port_Folder_Guard Folder{Dir.path()};
    Scripted_Peer Peer{Dir.path(), 5};
    test::Link_Panel Panel;
    Serial_Link Link{Panel, Panel, 100};

    void SetUp() override { ASSERT_TRUE(Link.Open_Com_Port(Cmd::Line_Settings, 5)); }
};

TEST_F(Serial_Link_Peer, A_Reply_In_Two_Chunks_Completes_With_The_Second)
{
    Peer.On_Line = [&](const std::string&) {
        Peer.Send("O");
        Peer.Send_Later("k\r", 50);
    };
    EXPECT_EQ(Link.Send_Command("90\r"), "Ok");
}

TEST_F(Serial_Link_Peer, Two_Lines_In_One_Chunk_Are_One_Reply_With_The_Inner_Carriage_Return)
{
    Peer.On_Line = [&](const std::string&) { Peer.Send("A\rB\r"); };
    EXPECT_EQ(Link.Send_Command("90\r"), "A\rB");
}

TEST_F(Serial_Link_Peer, An_Unfinished_Line_Becomes_The_Front_Of_The_Next_Reply)
{
    Peer.On_Line = [&](const std::string&) { Peer.Send("A\rB"); };
    EXPECT_EQ(Link.Send_Command("90\r"), ""); // never completes: times out
    Peer.On_Line = [&](const std::string&) { Peer.Send("C\r"); };
    EXPECT_EQ(Link.Send_Command("91\r"), "A\rBC");
}

TEST_F(Serial_Link_Peer, A_Line_Feed_Ends_Nothing_And_An_Empty_Line_Is_No_Reply)
{
    Peer.On_Line = [&](const std::string&) { Peer.Send("Ok\n"); };
    EXPECT_EQ(Link.Send_Command("90\r"), "");
    Peer.On_Line = [&](const std::string&) { Peer.Send("\r"); };
    EXPECT_EQ(Link.Send_Command("90\r"), "Ok\n"); // the unfinished line, completed at last
    EXPECT_EQ(Link.Send_Command("90\r"), "");     // a carriage return alone is no reply
}

TEST_F(Serial_Link_Peer, A_Late_Reply_Is_Taken_By_The_Next_Command_And_An_Idle_One_Is_Lost)
{
    Peer.On_Line = [&](const std::string& line) {
        if (line == "01")
            Peer.Send_Later("late\r", 500); // after the time-out, during the next wait
    };
    EXPECT_EQ(Link.Send_Command("01\r"), "");
    EXPECT_EQ(Link.Send_Command("02\r"), "late");

    Peer.On_Line = nullptr;
    Peer.Send("idle\r");
    Run_Events(100);
    EXPECT_EQ(Link.Last_Reply(), "idle");
    Peer.On_Line = [&](const std::string&) { Peer.Send("fresh\r"); };
    EXPECT_EQ(Link.Send_Command("03\r"), "fresh");
}

// An earlier exchange's late reply, waiting on the line, is no answer to the identity
// check that opens a connection or asks for the firmware.
TEST_F(Serial_Link_Peer, The_Identity_Check_Takes_No_Reply_That_Was_Waiting)
{
    Peer.On_Line = [&](const std::string& line) { Peer.Send(line == "90" ? "KVD\r" : "Ok\r"); };
    Peer.Send("Ok\r");
    QThread::msleep(50); // on the line, unread: no event has run
    const Board_Identity identity = Identify_Board(Link);
    EXPECT_TRUE(identity.Found) << identity.Reply;
    EXPECT_EQ(Link.Send_Command("04\r"), "Ok"); // and nothing is left over for the next exchange
}

// A board still at work on the command of a program that ended mid-exchange answers it
// only once the line was cleared: that answer comes in place of the identity's, which
// follows it. Another device's answer is no such reply: it is asked once.
TEST_F(Serial_Link_Peer, The_Identity_Check_Outwaits_A_Late_Reply_That_Comes_After_The_Line_Was_Cleared)
{
    struct Case {
        const char* Late; // what comes first, unasked
        bool Found;
        int Requests;
    };
    const Case cases[] = {{"Ok", true, 2}, {"Er", true, 2}, {"1E5206", true, 2}, {"XYZ", false, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Late);
        int requests = 0;
        Peer.On_Line = [&](const std::string& line) {
            if (line != "90") {
                Peer.Send("Ok\r");
            } else if (++requests > 1) {
                Peer.Send("KVD\r");
            } else {
                Peer.Send(c.Late + std::string("\r"));
                Peer.Send_Later("KVD\r", 300);
            }
        };
        const Board_Identity identity = Identify_Board(Link);
        EXPECT_EQ(identity.Found, c.Found) << identity.Reply;
        EXPECT_EQ(requests, c.Requests);
        if (c.Found) {
            EXPECT_EQ(Link.Send_Command("04\r"), "Ok"); // nothing left over for the next exchange
        }
        Run_Events(500);
        Link.Discard_Input();
    }
}

TEST_F(Serial_Link_Peer, Every_Line_Leaves_With_Exactly_The_Carriage_Return_It_Was_Given)
{
    std::vector<std::string> received;
    Peer.On_Line = [&](const std::string& line) {
        received.push_back(line);
        Peer.Send("Ok\r");
    };
    Link.Send_Command("110001020304050607\r");
    Link.Send_Command("160000\r");
    EXPECT_EQ(received, (std::vector<std::string>{"110001020304050607", "160000"}));
}

TEST(Serial_Link, With_No_Port_Open_It_Alerts_And_Returns_The_Previous_Reply_Unsent)
{
    Sim_Process sim({"--chip", "AT90S2313"});
    Port_Folder_Guard folder(sim.Folder());
    test::Link_Panel panel;
    Serial_Link link(panel, panel, 100);
    ASSERT_TRUE(link.Open_Com_Port(Cmd::Line_Settings, 1));
    EXPECT_EQ(link.Send_Command(Cmd::Identify), "KVD");
    link.Close_Port();
    EXPECT_EQ(link.Send_Command(Cmd::Read_Version), "KVD");
    EXPECT_EQ(panel.Alerts, std::vector<int>{0});
    EXPECT_EQ(sim.Lines_Received(), QStringList{"90"});
}

TEST(Serial_Link, A_Silent_Board_Costs_Three_To_Four_Seconds_And_No_Processor)
{
    Sim_Process sim({"--chip", "AT90S2313", "--no-reply", "1"});
    Port_Folder_Guard folder(sim.Folder());
    test::Link_Panel panel;
    Serial_Link link(panel, panel); // the real one-second tick
    ASSERT_TRUE(link.Open_Com_Port(Cmd::Line_Settings, 1));
    QElapsedTimer clock;
    const double cpu_before = Cpu_Seconds();
    clock.start();
    EXPECT_EQ(link.Send_Command(Cmd::Identify), "");
    const qint64 waited = clock.elapsed();
    EXPECT_GE(waited, 3000);
    EXPECT_LE(waited, 4100);
    EXPECT_LT(Cpu_Seconds() - cpu_before, 0.2);
    EXPECT_EQ(link.Send_Command(Cmd::Identify), "KVD"); // the next command is answered at once
}

TEST(Serial_Link, The_Time_Out_Count_Stops_At_1001)
{
    test::Link_Panel panel;
    Serial_Link link(panel, panel, 1);
    // A loaded machine runs fewer ticks per second: wait for the count, not for a time.
    QElapsedTimer clock;
    clock.start();
    while (link.Time_Out_Ticks() < 1001 && clock.elapsed() < 60000)
        Run_Events(100);
    Run_Events(100); // a hundred more ticks leave it where it stopped
    EXPECT_EQ(link.Time_Out_Ticks(), 1001);
}

TEST(Serial_Link, Opening_A_Port_Closes_The_One_Open_Even_When_The_New_One_Fails)
{
    QTemporaryDir dir;
    Sim_Process first({"--chip", "AT90S2313"}, 1, dir.path());
    Sim_Process third({"--chip", "ATTINY2313"}, 3, dir.path());
    QFile::link(dir.filePath("nothing-here"), dir.filePath("COM2"));
    Port_Folder_Guard folder(dir.path());
    test::Link_Panel panel;
    Serial_Link link(panel, panel, 100);
    ASSERT_TRUE(link.Open_Com_Port(Cmd::Line_Settings, 1));
    ASSERT_TRUE(link.Open_Com_Port(Cmd::Line_Settings, 3));
    EXPECT_EQ(link.Com_Port_Number(), 3);
    EXPECT_EQ(link.Send_Command(Cmd::Read_Signature), "1E910A");

    EXPECT_FALSE(link.Open_Com_Port(Cmd::Line_Settings, 2));
    EXPECT_EQ(panel.Messages, std::vector<std::string>{"Can't to open port!!!\n" + dir.filePath("COM2").toStdString()
                                                       + ": No such file or directory"});
    EXPECT_EQ(link.Com_Port_Number(), 0);
    link.Send_Command(Cmd::Identify);
    EXPECT_EQ(panel.Alerts, std::vector<int>{0});
    EXPECT_FALSE(link.Open_Com_Port(Cmd::Line_Settings, 9));
}

TEST(Serial_Link, A_Board_That_Vanishes_Mid_Exchange_Ends_It_At_Once_And_Quietly)
{
    Sim_Process sim({"--chip", "AT90S2313", "--delay", "3000"});
    Port_Folder_Guard folder(sim.Folder());
    test::Link_Panel panel;
    Serial_Link link(panel, panel); // the real tick: the wait must end by the loss, not the time-out
    ASSERT_TRUE(link.Open_Com_Port(Cmd::Line_Settings, 1));
    QTimer::singleShot(300, [&] { sim.Kill(); });
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(link.Send_Command(Cmd::Identify), "");
    EXPECT_LT(clock.elapsed(), 2500);
    EXPECT_EQ(link.Com_Port_Number(), 0);
    EXPECT_EQ(panel.Status[1], "Disconnect");

    const double cpu_before = Cpu_Seconds();
    Run_Events(1000); // a storm of errors would burn the processor here
    EXPECT_LT(Cpu_Seconds() - cpu_before, 0.2);
    link.Send_Command(Cmd::Identify);
    EXPECT_EQ(panel.Alerts, std::vector<int>{0});
}

TEST(Serial_Link, A_Command_To_A_Board_That_Vanished_While_Idle_Ends_At_Once)
{
    QTemporaryDir dir;
    Port_Folder_Guard folder(dir.path());
    auto peer = std::make_unique<Scripted_Peer>(dir.path(), 5);
    test::Link_Panel panel;
    Serial_Link link(panel, panel); // the real tick: the time-out would take three seconds
    ASSERT_TRUE(link.Open_Com_Port(Cmd::Line_Settings, 5));
    peer.reset();
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(link.Send_Command(Cmd::Identify), "");
    EXPECT_LT(clock.elapsed(), 2000);
    EXPECT_EQ(link.Com_Port_Number(), 0);
    EXPECT_EQ(panel.Status[1], "Disconnect");
}

} // namespace
} // namespace kvd
