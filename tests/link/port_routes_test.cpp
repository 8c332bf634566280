// Where the COM items lead on a machine whose ports are given, and what a port that
// will not open tells the operator.
#include "com_menu.h"
#include "command_set.h"
#include "port_names.h"
#include "qt_print.h"
#include "recording_com_menu.h"
#include "serial_link.h"
#include "sim_process.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <grp.h>
#include <linux/capability.h>
#include <map>
#include <sys/syscall.h>
#include <unistd.h>

namespace kvd {
namespace {

// A machine with an onboard pair of ports, a modem and four adapters, two of them also
// known by id; the enumeration lists them in no particular order. The nodes are files
// in a folder of the test's own, so no device of this machine takes part.
class Com_Routes_Test : public ::testing::Test {
protected:
    QTemporaryDir Nodes, Folder;
    std::vector<Serial_Device> Machine;

    void SetUp() override
    {
        for (const char* name : {"ttyS0", "ttyS1", "ttyUSB0", "ttyUSB1", "ttyUSB2", "ttyUSB10", "ttyACM0", "pty"})
            QFile(Nodes.filePath(name)).open(QIODevice::WriteOnly);
        for (const char* name : {"ttyS1", "ttyUSB10", "ttyS0", "ttyUSB1", "ttyACM0", "ttyUSB0", "ttyUSB2"})
            Machine.push_back({Node(name), Node(name)});
        Machine.push_back({"/dev/serial/by-id/usb-Zeta_0", Node("ttyUSB0")});
        Machine.push_back({"/dev/serial/by-id/usb-Alpha_7", Node("ttyUSB1")});
    }
    QString Node(const QString& name) const { return QFileInfo(Nodes.filePath(name)).canonicalFilePath(); }
    // "COMn" is the folder's link, "by-id/…" an adapter's name, "tty…" a node, "" nowhere.
    QString Expected_Path(const QString& name) const
    {
        if (name.startsWith("COM"))
            return Folder.filePath(name);
        if (name.startsWith("by-id/"))
            return "/dev/serial/" + name;
        return name.isEmpty() ? QString() : Node(name);
    }
};

TEST_F(Com_Routes_Test, Items_Take_The_Machines_Ports_In_A_Fixed_Order_And_The_Folders_Links_Win)
{
    struct Case {
        const char* Name;
        std::map<int, QString> Links; // COMn → node it links to, "" for a dangling link
        std::array<QString, Com_Count> Expected;
    };
    const Case cases[] = {
        {"no links: adapters by id, then ACM, USB by number, onboard last",
         {},
         {"by-id/usb-Alpha_7", "by-id/usb-Zeta_0", "ttyACM0", "ttyUSB2", "ttyUSB10", "ttyS0", "ttyS1", ""}},
        {"links keep their items; a port a link reaches is not offered again; dangling stays nowhere",
         {{1, "pty"}, {3, "ttyUSB2"}, {5, ""}},
         {"COM1", "by-id/usb-Alpha_7", "COM3", "by-id/usb-Zeta_0", "COM5", "ttyACM0", "ttyUSB10", "ttyS0"}},
        {"a link to an adapter's node hides the adapter's id too",
         {{2, "ttyUSB1"}},
         {"by-id/usb-Zeta_0", "COM2", "ttyACM0", "ttyUSB2", "ttyUSB10", "ttyS0", "ttyS1", ""}},
        {"every item linked: the machine's ports are not reached",
         {{1, ""}, {2, ""}, {3, ""}, {4, ""}, {5, ""}, {6, ""}, {7, ""}, {8, "pty"}},
         {"COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7", "COM8"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        for (int n = 1; n <= Com_Count; ++n)
            QFile::remove(Folder.filePath(QString("COM%1").arg(n)));
        for (const auto& [n, node] : c.Links)
            QFile::link(node.isEmpty() ? Nodes.filePath("absent") : Node(node), Folder.filePath(QString("COM%1").arg(n)));

        const Com_Routes routes = Route_Com_Ports(Folder.path(), Machine);
        for (int n = 1; n <= Com_Count; ++n) {
            EXPECT_EQ(routes[n - 1].Path, Expected_Path(c.Expected[n - 1])) << "COM-" << n;
            EXPECT_EQ(routes[n - 1].From_Folder, c.Expected[n - 1].startsWith("COM")) << "COM-" << n;
        }
    }
}

// Takes from this thread the capabilities that let root open any file, so that root
// meets a device's permission bits as an ordinary user does.
class Without_File_Override {
public:
    Without_File_Override()
    {
        if (::geteuid() != 0 || ::syscall(SYS_capget, &Header, Saved) != 0)
            return;
        __user_cap_data_struct reduced[2] = {Saved[0], Saved[1]};
        for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH})
            reduced[cap / 32].effective &= ~(1u << (cap % 32));
        Dropped = ::syscall(SYS_capset, &Header, reduced) == 0;
    }
    ~Without_File_Override()
    {
        if (Dropped)
            ::syscall(SYS_capset, &Header, Saved);
    }
    Without_File_Override(const Without_File_Override&) = delete;
    Without_File_Override& operator=(const Without_File_Override&) = delete;

private:
    __user_cap_header_struct Header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct Saved[2] = {};
    bool Dropped = false;
};

// Joining the device's group helps only when the group may read and write it; a node only
// its owner may use sends nobody to a group (root's among them).
TEST(Port_Open_Failure, A_Group_Is_Named_Only_When_Joining_It_Would_Let_The_User_Open_The_Device)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can give a node to another user";
    const group* dialout = ::getgrnam("dialout");
    ASSERT_NE(dialout, nullptr);
    struct Case {
        const char* What;
        QFile::Permissions Group_Rights;
        QString Expected;
    };
    const Case cases[] = {
        {"the group reads and writes", QFile::ReadGroup | QFile::WriteGroup, "dialout"},
        {"the owner alone", {}, ""},
        {"the group only reads", QFile::ReadGroup, ""},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        const QString node = dir.filePath("ttyUSB0");
        QFile(node).open(QIODevice::WriteOnly);
        ASSERT_EQ(::chown(QFile::encodeName(node).constData(), 65534, dialout->gr_gid), 0);
        QFile::setPermissions(node, QFile::ReadOwner | QFile::WriteOwner | c.Group_Rights);
        Without_File_Override as_a_user;
        EXPECT_EQ(Group_To_Join(node), c.Expected) << c.What;
    }
}

TEST(Port_Open_Failure, A_Device_The_User_May_Not_Use_Names_Itself_The_Reason_And_The_Group_To_Join)
{
    // A node owned by another user and the serial group, as /dev/ttyUSB0 is; an ordinary
    // user can only make one that nobody may open, which sends nobody to a group.
    QTemporaryDir dir;
    const QString node = dir.filePath("ttyUSB0");
    QFile(node).open(QIODevice::WriteOnly);
    if (::geteuid() == 0) {
        const group* dialout = ::getgrnam("dialout");
        ASSERT_NE(dialout, nullptr);
        ASSERT_EQ(::chown(QFile::encodeName(node).constData(), 65534, dialout->gr_gid), 0);
        QFile::setPermissions(node, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup);
    } else {
        QFile::setPermissions(node, {});
    }
    const QString group_name = QFileInfo(node).group();
    QFile::link(node, dir.filePath("COM6"));
    test::Port_Folder_Guard folder(dir.path());
    test::Link_Panel panel;
    Serial_Link link(panel, panel, 100);
    Com_Menu menu(link, panel, panel, panel);

    {
        Without_File_Override as_a_user;
        menu.Click_Com(6);
    }
    ASSERT_EQ(panel.Messages.size(), 1u);
    const QString message = QString::fromStdString(panel.Messages[0]);
    EXPECT_TRUE(message.startsWith("Can't to open port!!!\n")) << panel.Messages[0];
    EXPECT_TRUE(message.contains(dir.filePath("COM6") + ": Permission denied")) << panel.Messages[0];
    if (::geteuid() == 0) {
        EXPECT_TRUE(message.contains("group \"" + group_name + "\"")) << panel.Messages[0];
        EXPECT_TRUE(message.contains("log in again")) << panel.Messages[0];
    } else { // a node nobody may use: no group would help
        EXPECT_FALSE(message.contains("group")) << panel.Messages[0];
    }
    EXPECT_EQ(link.Com_Port_Number(), 0);
    EXPECT_TRUE(panel.Alerts.empty());

    // With the rights to open it, the file fails as no serial port, and nobody is sent to a group.
    if (::geteuid() == 0) {
        panel.Messages.clear();
        EXPECT_FALSE(link.Open_Com_Port(Cmd::Line_Settings, 6));
        ASSERT_EQ(panel.Messages.size(), 1u);
        EXPECT_FALSE(QString::fromStdString(panel.Messages[0]).contains("group")) << panel.Messages[0];
    }
}

TEST(Port_Open_Failure, An_Item_That_Leads_Nowhere_Says_So)
{
    EXPECT_EQ(Cannot_Open_Text(7, "", ""), "Can't to open port!!!\nCOM-7 leads to no serial device on this machine.");
}

} // namespace
} // namespace kvd
