// kvd738-sim as an operator starts it: by its command line, over its pseudo-terminal.
#include "command_set.h"
#include "disk_files.h"
#include "recording_com_menu.h"
#include "recording_dialogs.h"
#include "serial_link.h"
#include "sim_process.h"

#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kvd {
namespace {

TEST(Sim_Command_Line, An_AT90S2313_On_Port_1_Answers_Identify_Signature_And_Blocks)
{
    // The simulator is started for port 1 and must have made the COM1 link in its folder before
    // the link is opened.
    test::Sim_Process sim({"--chip", "AT90S2313"}, 1);
    EXPECT_TRUE(QFileInfo(sim.Folder() + "/COM1").isSymLink());
    test::Port_Folder_Guard folder(sim.Folder());
    test::Link_Panel panel;
    Serial_Link link(panel, panel, 100);
    ASSERT_TRUE(link.Open_Com_Port(Cmd::Line_Settings, 1));
    EXPECT_EQ(link.Send_Command(Cmd::Identify), Cmd::Identity_Text);
    // Only the first six hex digits of the signature are checked.
    EXPECT_EQ(link.Send_Command(Cmd::Read_Signature).substr(0, 6), "1E9101");
    link.Send_Command(Cmd::Reset_Address);
    const std::string block = link.Send_Command(Cmd::Read_Block);
    // A block is 16 uppercase hex digits, 8 bytes; its content is not fixed before the erase, so
    // only the form is checked.
    EXPECT_TRUE(QRegularExpression("^[0-9A-F]{16}$").match(QString::fromStdString(block)).hasMatch()) << block;

    // After an erase and a return to address 0, two consecutive writes must land one block apart,
    // because the reads after the second reset return them in the same order.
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
    // Both simulators share one folder as COM2 and COM3, so one Serial_Link can reach either by
    // number.
    test::Sim_Process two_lines({"--chip", "AT24LC02B", "--lower", "--identity", "A\rB"}, 2, dir.path());
    test::Sim_Process chunked({"--chip", "AT24LC02B", "--chunked"}, 3, dir.path());
    test::Port_Folder_Guard folder(dir.path());
    test::Link_Panel panel;
    Serial_Link link(panel, panel, 100);
    ASSERT_TRUE(link.Open_Com_Port(Cmd::Line_Settings, 2));
    // The identity contains a carriage return, yet it arrives in one chunk and is taken as a
    // single reply.
    EXPECT_EQ(link.Send_Command(Cmd::Identify), "A\rB"); // two lines in one chunk are one reply
    link.Send_Command(Cmd::Reset_Address);
    // --lower makes the erased block come back as lower-case hex.
    EXPECT_EQ(link.Send_Command(Cmd::Read_Block), "ffffffffffffffff");
    ASSERT_TRUE(link.Open_Com_Port(Cmd::Line_Settings, 3));
    // With --chunked the reply comes one character at a time and must still be put together into
    // KVD.
    EXPECT_EQ(link.Send_Command(Cmd::Identify), "KVD"); // one character at a time
}

// A socket option it cannot follow stops the simulator before it serves anything, and a
// control path that leads to a file other than a socket leaves that file as it was.
class Sim_Socket_Options : public test::File_Test {};

TEST_F(Sim_Socket_Options, One_It_Cannot_Follow_Ends_It_With_The_Reason)
{
    // Write creates the file inside Dir and returns its path; the file then serves as a control
    // path that is not a socket.
    const QString notes = QString::fromStdString(Write("notes.txt", "kept"));
    struct Case {
        QStringList Arguments;
        int Code;
        QString Says;
    };
    const Case cases[] = {
        {{"--socket", "empty", "--chip", "AT89S52"}, 2, "kvd738-sim: --socket empty takes no --chip\n"},
        {{"--socket", "full"}, 2, "kvd738-sim: --socket takes empty\n"},
        {{"--control", notes}, 1, "kvd738-sim: control socket " + notes + ": Address already in use\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Arguments.join(' ').toStdString());
        QProcess sim;
        // Every case adds --link to the test's own folder so that the absent COM1 link can be
        // checked there.
        sim.start(KVD738_SIM_PATH, c.Arguments + QStringList{"--link", Dir.path()});
        ASSERT_TRUE(sim.waitForFinished(5000));
        EXPECT_EQ(sim.exitCode(), c.Code);
        // Only the start of stderr is compared, so further detail after the reason does not break
        // the check.
        EXPECT_TRUE(QString::fromUtf8(sim.readAllStandardError()).startsWith(c.Says));
        EXPECT_TRUE(sim.readAllStandardOutput().isEmpty());
        EXPECT_FALSE(QFileInfo(Dir.filePath("COM1")).isSymLink());
    }
    // The control-path case must not delete or overwrite the ordinary file it was given.
    EXPECT_EQ(Read(notes.toStdString()), "kept");
}

} // namespace
} // namespace kvd
