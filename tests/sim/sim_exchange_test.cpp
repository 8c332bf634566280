// kvd738-sim's exchange loop over its pseudo-terminal: every fault option with and
// without the line's clock, and the traffic log as tests and operators read it.
#include "command_set.h"
#include "pty_endpoint.h"
#include "qt_print.h"
#include "recording_com_menu.h"
#include "serial_link.h"
#include "sim_process.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTest>
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <unistd.h>
#include <vector>

namespace kvd {
namespace {

// Commands, Command_Lines and Plain_Replies line up index by index: each entry is a command as
// sent, the line the simulator logs receiving, and its reply without faults.
const std::vector<std::string> Commands{Cmd::Identify,      Cmd::Reset_Address,
                                        Cmd::Write_Block("DEADBEEF01234567"), Cmd::Reset_Address,
                                        Cmd::Read_Block,    Cmd::Read_Version};
const QStringList Command_Lines{"90", "160000", "11DEADBEEF01234567", "160000", "22", "91"};
const std::vector<std::string> Plain_Replies{"KVD", "Ok", "Ok", "Ok", "DEADBEEF01234567", "KVD-738 firmware 2.1"};

// The vector is taken by value, so each fault case edits its own copy and Plain_Replies stays
// untouched.
std::vector<std::string> With(std::vector<std::string> replies, size_t index, const std::string& reply)
{
    replies[index] = reply;
    return replies;
}

struct Fault_Case {
    const char* Name;
    QStringList Options;
    std::vector<std::string> Replies;
};

class Sim_Exchange : public ::testing::TestWithParam<Fault_Case> {};

TEST_P(Sim_Exchange, Answers_Alike_With_And_Without_The_Line_Clock_And_Logs_Each_Command_Before_Its_Reply)
{
    // Each case runs twice, once with no --baud and once at 38400, and must give the same replies
    // both times.
    for (const QStringList& clock : {QStringList{}, QStringList{"--baud", "38400"}}) {
        SCOPED_TRACE(clock.join(' ').toStdString());
        test::Sim_Process sim(QStringList{"--chip", "AT90S2313"} + GetParam().Options + clock);
        test::Port_Folder_Guard folder(sim.Folder());
        test::Link_Panel panel;
        Serial_Link link(panel, panel, 100);
        ASSERT_TRUE(link.Open_Com_Port(Cmd::Line_Settings, 1));
        std::vector<std::string> replies;
        for (const std::string& command : Commands)
            replies.push_back(link.Send_Command(command));
        EXPECT_EQ(replies, GetParam().Replies);
        EXPECT_EQ(sim.Lines_Received(), Command_Lines); // read at once, with the simulator running
    }
}

INSTANTIATE_TEST_SUITE_P(
    Every_Option, Sim_Exchange,
    ::testing::Values(
        Fault_Case{"Plain", {}, Plain_Replies},
        Fault_Case{"Lower", {"--lower"}, With(Plain_Replies, 4, "deadbeef01234567")},
        Fault_Case{"Chunked", {"--chunked"}, Plain_Replies},
        Fault_Case{"Delay", {"--delay", "20"}, Plain_Replies},
        Fault_Case{"No_Reply", {"--no-reply", "2"}, With(Plain_Replies, 1, "")},
        Fault_Case{"Bad_Reply", {"--bad-reply", "3"}, With(Plain_Replies, 2, "Er")},
        Fault_Case{"Texts", {"--identity", "XYZ", "--firmware", "v9"},
                   With(With(Plain_Replies, 0, "XYZ"), 5, "v9")}),
    [](const ::testing::TestParamInfo<Fault_Case>& info) { return std::string(info.param.Name); });

QStringList Log_Entries(const QString& path)
{
    QFile file(path);
    // A log that cannot be opened counts as having no entries, so a polling caller simply tries
    // again.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
}

// The entries without their time stamps, once every stamp is checked to be one.
QStringList Without_Stamps(const QStringList& entries)
{
    static const QRegularExpression stamp("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3} ");
    QStringList rest;
    for (const QString& entry : entries) {
        EXPECT_TRUE(stamp.match(entry).hasMatch()) << entry.toStdString();
        // A stamp is 23 characters (date 10, T, time 8, a dot, 3 digits of milliseconds) plus a
        // space, 24 in all, which mid(24) cuts away.
        rest << entry.mid(24);
    }
    return rest;
}

// Less-than marks a line received, greater-than a reply, and a dash a command that got none; 93 is
// the third command, so --no-reply 3 silences it.
const QStringList Whole_Conversation{"< 90", "> KVD", "< 23", "> 1E9101", "< 93", "- (no reply)", "< 91",
                                     "> KVD-738 firmware 2.1"};

void Converse(test::Sim_Process& sim)
{
    test::Port_Folder_Guard folder(sim.Folder());
    test::Link_Panel panel;
    Serial_Link link(panel, panel, 100);
    ASSERT_TRUE(link.Open_Com_Port(Cmd::Line_Settings, 1));
    // 93 is written with its own carriage return, since a plain string does not go through the
    // command helpers.
    for (const std::string& command : {Cmd::Identify, Cmd::Read_Signature, std::string("93\r"), Cmd::Read_Version})
        link.Send_Command(command);
}

class Sim_Stop_Signal : public ::testing::TestWithParam<int> {};

TEST_P(Sim_Stop_Signal, Leaves_The_Whole_Log_And_Takes_Its_Link_Away)
{
    test::Sim_Process sim({"--chip", "AT90S2313", "--baud", "38400", "--no-reply", "3"});
    Converse(sim);
    // The log is read only after the process has ended, so every entry must have been written
    // before it stopped.
    ASSERT_TRUE(sim.End_By_Signal(GetParam()));
    EXPECT_EQ(Without_Stamps(Log_Entries(sim.Log_Path())), Whole_Conversation);
    // Each stop signal must also remove the COM1 link it made.
    EXPECT_FALSE(QFileInfo(sim.Folder() + "/COM1").isSymLink());
}

INSTANTIATE_TEST_SUITE_P(Terminate_Interrupt_Hang_Up, Sim_Stop_Signal, ::testing::Values(SIGTERM, SIGINT, SIGHUP));

TEST(Sim_Log, A_Quiet_Line_Brings_The_Last_Reply_Into_The_Log_Without_A_Stop)
{
    test::Sim_Process sim({"--chip", "AT90S2313", "--baud", "38400", "--no-reply", "3"});
    Converse(sim);
    QStringList entries;
    // The log is polled up to 100 × 50 ms, five seconds, until all eight entries appear while the
    // simulator keeps running.
    for (int tries = 0; tries < 100 && entries.size() < Whole_Conversation.size(); ++tries) {
        QTest::qWait(50);
        entries = Log_Entries(sim.Log_Path());
    }
    EXPECT_EQ(Without_Stamps(entries), Whole_Conversation);
}

TEST(Sim_Log, A_Stop_During_A_Long_Delay_Ends_The_Simulator_With_The_Command_Logged)
{
    test::Sim_Process sim({"--chip", "AT90S2313", "--delay", "60000"});
    // The terminal is opened raw, without a Serial_Link, so the test only writes and never waits
    // for the reply.
    const sim::Raw_Terminal program((sim.Folder() + "/COM1").toStdString());
    ASSERT_EQ(::write(program.Fd(), "90\r", 3), 3);
    // The wait of up to 100 × 20 ms makes sure the command was received, and so is inside its
    // delay, before the signal is sent.
    for (int tries = 0; tries < 100 && sim.Lines_Received().isEmpty(); ++tries)
        QTest::qWait(20);
    ASSERT_EQ(sim.Lines_Received(), QStringList{"90"});
    EXPECT_TRUE(sim.End_By_Signal(SIGTERM));
    // The reply was never sent, so the log holds the received line alone.
    EXPECT_EQ(Without_Stamps(Log_Entries(sim.Log_Path())), QStringList{"< 90"});
}

} // namespace
} // namespace kvd
