// The COM menu's logic against simulated boards linked into a ports folder.
#include "com_menu.h"
#include "command_set.h"
#include "port_names.h"
#include "recording_com_menu.h"
#include "recording_dialogs.h"
#include "serial_link.h"
#include "sim_process.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kvd {
namespace {

using test::Sim_Process;

// Ports 1 and 4 hold boards, port 3 a board with a foreign identity; the others are
// links to nothing, so no real device of the machine takes part.
class Com_Menu_Test : public ::testing::Test {
protected:
    // Member order matters here. Dir comes before the simulators that put their ports in it, the
    // guard comes after them, and Link is built before Menu, which takes it.
    QTemporaryDir Dir;
    Sim_Process First{{"--chip", "AT90S2313"}, 1, Dir.path()};
    Sim_Process Foreign{{"--chip", "AT90S2313", "--identity", "XYZ"}, 3, Dir.path()};
    Sim_Process Fourth{{"--chip", "AT90S2313", "--firmware", "V9.9"}, 4, Dir.path()};
    test::Port_Folder_Guard Folder{Dir.path()};
    test::Link_Panel Panel;
    Serial_Link Link{Panel, Panel, 100};
    Com_Menu Menu{Link, Panel, Panel, Panel};

    // The remaining ports point at a missing file, so only ports 1, 3 and 4 exist.
    void SetUp() override
    {
        for (int n : {2, 5, 6, 7, 8})
            QFile::link(Dir.filePath("absent"), Dir.filePath(QString("COM%1").arg(n)));
    }
};

// The scan closes the open port and clears every tick. It enables exactly the ports present,
// including the one with a foreign identity, and enables Scan Port because at least one port
// exists.
TEST_F(Com_Menu_Test, A_Scan_Enables_Exactly_The_Ports_Present_And_Closes_The_Open_One)
{
    Menu.Click_Com(1);
    ASSERT_EQ(Link.Com_Port_Number(), 1);
    Menu.Scan_Com_Ports(8);
    for (int n = 1; n <= 8; ++n) {
        EXPECT_EQ(Panel.Com_Enabled[n], n == 1 || n == 3 || n == 4) << n;
        EXPECT_FALSE(Panel.Com_Ticked[n]) << n;
    }
    EXPECT_EQ(Link.Com_Port_Number(), 0);
    EXPECT_TRUE(Panel.Scan_Port_Enabled);
}

TEST_F(Com_Menu_Test, Choosing_A_Port_Opens_It_Ticks_It_Alone_And_Checks_For_The_Board)
{
    Menu.Click_Com(1);
    Menu.Click_Com(4);
    EXPECT_EQ(Link.Com_Port_Number(), 4);
    EXPECT_EQ(Panel.Status[1], " COM-4");
    EXPECT_EQ(Panel.Status[2], "Connect Ready.");
    for (int n = 1; n <= 8; ++n)
        EXPECT_EQ(Panel.Com_Ticked[n], n == 4) << n;
    // Each board received exactly one identify when its port was opened. Clicking the port already
    // chosen sends nothing and raises no alert.
    EXPECT_EQ(First.Lines_Received(), QStringList{"90"});
    EXPECT_EQ(Fourth.Lines_Received(), QStringList{"90"});

    Menu.Click_Com(4); // already the chosen one: nothing is sent
    EXPECT_EQ(Fourth.Lines_Received(), QStringList{"90"});
    EXPECT_TRUE(Panel.Alerts.empty());
}

// A wrong identity gives alert 1, yet the port stays open and ticked.
TEST_F(Com_Menu_Test, A_Board_With_Another_Identity_Is_Not_Found_But_Stays_Open)
{
    Menu.Click_Com(3);
    EXPECT_EQ(Panel.Status[2], "Programmer not found!!!.");
    EXPECT_EQ(Panel.Alerts, std::vector<int>{1});
    EXPECT_EQ(Link.Com_Port_Number(), 3);
    EXPECT_TRUE(Panel.Com_Ticked[3]);
}

TEST_F(Com_Menu_Test, A_Port_That_Will_Not_Open_Leaves_No_Port_No_Tick_And_Says_Why_Without_Cable_Advice)
{
    // COM2 leads nowhere; COM5 leads to a device that is no serial port and refuses.
    QFile::remove(Dir.filePath("COM5"));
    ASSERT_TRUE(QFile::link("/dev/null", Dir.filePath("COM5")));
    struct Case {
        int Port;
        std::string Reason;
    };
    // The message is "Can't to open port!!!", a newline and the path, then ": " and the reason
    // where the system gives one. For /dev/null the reason is not pinned. A failure leaves port 0
    // and no tick, so the second click tries again, and it reports through a message rather than
    // an alert.
    for (const Case& c : {Case{2, "No such file or directory"}, Case{5, ""}}) {
        SCOPED_TRACE(c.Port);
        Panel.Messages.clear();
        Menu.Click_Com(1);
        ASSERT_EQ(Panel.Status[1], " COM-1");
        ASSERT_EQ(Panel.Status[2], "Connect Ready.");
        for (int click = 1; click <= 2; ++click) { // the second click tries again
            Menu.Click_Com(c.Port);
            ASSERT_EQ(Panel.Messages.size(), size_t(click));
            const std::string& message = Panel.Messages.back();
            const std::string device = "Can't to open port!!!\n" + Dir.filePath(QString("COM%1").arg(c.Port)).toStdString();
            EXPECT_EQ(message.substr(0, device.size()), device);
            if (!c.Reason.empty()) {
                EXPECT_EQ(message, device + ": " + c.Reason);
            }
            EXPECT_EQ(Link.Com_Port_Number(), 0);
            EXPECT_EQ(Panel.Status[1], "Disconnect");
            EXPECT_EQ(Panel.Status[2], "Programmer not found!!!."); // not the first port's "Connect Ready."
            for (int n = 1; n <= 8; ++n)
                EXPECT_FALSE(Panel.Com_Ticked[n]) << n;
        }
        EXPECT_TRUE(Panel.Alerts.empty());
    }
    // Each case reconnected to port 1 once, so port 1 received two identifies.
    EXPECT_EQ(First.Lines_Received(), (QStringList{"90", "90"}));
}

TEST_F(Com_Menu_Test, Scan_Port_Leaves_No_Port_And_Says_Disconnect)
{
    Menu.Click_Com(1);
    Menu.Click_Scan_Port();
    EXPECT_EQ(Link.Com_Port_Number(), 0);
    EXPECT_EQ(Panel.Status[1], "Disconnect");
    // Scan Port also clears the second status field to empty.
    EXPECT_EQ(Panel.Status[2], "");
}

TEST_F(Com_Menu_Test, The_Firmware_Item_Asks_For_The_Version_Only_Of_A_Board_That_Identifies)
{
    // With no port open, the firmware item raises alert 0 and sends nothing.
    Menu.Click_Check_Firmware();
    EXPECT_EQ(Panel.Alerts, std::vector<int>{0}); // no port yet: nothing sent

    Menu.Click_Com(4);
    Menu.Click_Check_Firmware();
    EXPECT_EQ(Panel.Status[2], "Firmware Version : V9.9");
    // The firmware check identifies first, then sends "91". The status shows the version that was
    // given to the simulator with --firmware.
    EXPECT_EQ(Fourth.Lines_Received(), (QStringList{"90", "90", "91"}));

    Panel.Status[2] = "unchanged";
    Menu.Click_Com(3);
    Panel.Status[2] = "unchanged";
    Menu.Click_Check_Firmware();
    EXPECT_EQ(Panel.Status[2], "unchanged");
    // The foreign board fails to identify, so no "91" is sent and the status stays unchanged. Its
    // two "90" lines come from opening the port and from the check.
    EXPECT_EQ(Foreign.Lines_Received(), (QStringList{"90", "90"}));
}

// When every port points nowhere, the scan enables all eight items and disables Scan Port.
TEST(Com_Menu, With_No_Serial_Device_At_All_Every_Item_Is_Offered_And_Scan_Port_Is_Disabled)
{
    QTemporaryDir dir;
    for (int n = 1; n <= 8; ++n)
        QFile::link(dir.filePath("absent"), dir.filePath(QString("COM%1").arg(n)));
    test::Port_Folder_Guard folder(dir.path());
    test::Link_Panel panel;
    Serial_Link link(panel, panel, 100);
    Com_Menu menu(link, panel, panel, panel);
    menu.Scan_Com_Ports(8);
    for (int n = 1; n <= 8; ++n)
        EXPECT_TRUE(panel.Com_Enabled[n]) << n;
    EXPECT_FALSE(panel.Scan_Port_Enabled);
}

// Port_Path follows the guarded folder. /dev/null counts as present because it is a character
// device, and numbers 0 and 9 report false.
TEST(Com_Menu, Port_Names_Follow_The_Ports_Folder_Else_The_Serial_Devices)
{
    QTemporaryDir dir;
    QFile::link("/dev/null", dir.filePath("COM2"));
    test::Port_Folder_Guard folder(dir.path());
    EXPECT_EQ(Port_Path(2), dir.filePath("COM2"));
    EXPECT_TRUE(Com_Port_Exists(2)); // /dev/null is a character device
    EXPECT_FALSE(Com_Port_Exists(0));
    EXPECT_FALSE(Com_Port_Exists(9));
}

} // namespace
} // namespace kvd
