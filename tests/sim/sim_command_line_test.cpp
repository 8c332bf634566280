// kvd738-sim as an operator starts it: by its command line, over its pseudo-terminal.
#include "command_set.h"
#include "recording_com_menu.h"
#include "recording_dialogs.h"
#include "serial_link.h"
#include "sim_process.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kvd {
namespace {

TEST(Sim_Command_Line, An_AT90S2313_On_Port_1_Answers_Identify_Signature_And_Blocks)
{
    test::Sim_Process sim({"--chip", "AT90S2313"}, 1);
    EXPECT_TRUE(QFileInfo(sim.Folder() + "/COM1").isSymLink());
    test::Port_Folder_Guard folder(sim.Folder());
    test::Link_Panel panel;
    Serial_Link link(panel, panel, 100);
    ASSERT_TRUE(link.Open_Com_Port(Cmd::Line_Settings, 1));
    EXPECT_EQ(link.Send_Command(Cmd::Identify), Cmd::Identity_Text);
    EXPECT_EQ(link.Send_Command(Cmd::Read_Signature).substr(0, 6), "1E9101");
    link.Send_Command(Cmd::Reset_Address);
    const std::string block = link.Send_Command(Cmd::Read_Block);
    EXPECT_TRUE(QRegularExpression("^[0-9A-F]{16}$").match(QString::fromStdString(block)).hasMatch()) << block;

    link.Send_Command(Cmd::Erase_Device);
    link.Send_Command(Cmd::Reset_Address);
    EXPECT_EQ(link.Send_Command(Cmd::Write_Block("DEADBEEF01234567")), "Ok");
    EXPECT_EQ(link.Send_Command(Cmd::Write_Block("89ABCDEF00112233")), "Ok");
    link.Send_Command(Cmd::Reset_Address);
    EXPECT_EQ(link.Send_Command(Cmd::Read_Block), "DEADBEEF01234567");
    EXPECT_EQ(link.Send_Command(Cmd::Read_Block), "89ABCDEF00112233");
}

TEST(Sim_Command_Line, Transport_Faults_Reach_The_Program_As_It_Would_See_Them)
{
    QTemporaryDir dir;
    test::Sim_Process two_lines({"--chip", "AT24LC02B", "--lower", "--identity", "A\rB"}, 2, dir.path());
    test::Sim_Process chunked({"--chip", "AT24LC02B", "--chunked"}, 3, dir.path());
    test::Port_Folder_Guard folder(dir.path());
    test::Link_Panel panel;
    Serial_Link link(panel, panel, 100);
    ASSERT_TRUE(link.Open_Com_Port(Cmd::Line_Settings, 2));
    EXPECT_EQ(link.Send_Command(Cmd::Identify), "A\rB"); // two lines in one chunk are one reply
    link.Send_Command(Cmd::Reset_Address);
    EXPECT_EQ(link.Send_Command(Cmd::Read_Block), "ffffffffffffffff");
    ASSERT_TRUE(link.Open_Com_Port(Cmd::Line_Settings, 3));
    EXPECT_EQ(link.Send_Command(Cmd::Identify), "KVD"); // one character at a time
}

} // namespace
} // namespace kvd
