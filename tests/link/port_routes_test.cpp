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

#include <algorithm>
#include <atomic>
#include <grp.h>
#include <linux/capability.h>
#include <map>
#include <thread>
#include <sys/syscall.h>
#include <unistd.h>

namespace kvd {
namespace {

// A machine with an onboard pair of ports, a modem and four adapters, two of them also
// known by id; the enumeration lists them in no particular order. The nodes are files
// in a folder of the test's own, so no device of this machine takes part.
class Com_Routes_Test : public ::testing::Test {
protected:
    QTemporaryDir Nodes, Folder, Configuration;
    std::vector<Serial_Device> Machine;

    void SetUp() override
    {
        for (const char* name : {"ttyS0", "ttyS1", "ttyUSB0", "ttyUSB1", "ttyUSB2", "ttyUSB10", "ttyACM0", "pty"})
            QFile(Nodes.filePath(name)).open(QIODevice::WriteOnly);
        for (const char* name : {"ttyS1", "ttyUSB10", "ttyS0", "ttyUSB1", "ttyACM0", "ttyUSB0", "ttyUSB2"})
            Machine.push_back({Node(name), Node(name)});
        Machine.push_back({"/dev/serial/by-id/usb-Zeta_0", Node("ttyUSB0"), "usb-Zeta_0"});
        Machine.push_back({"/dev/serial/by-id/usb-Alpha_7", Node("ttyUSB1"), "usb-Alpha_7"});
    }
    QString Node(const QString& name) const { return QFileInfo(Nodes.filePath(name)).canonicalFilePath(); }
    QString Table_Path() const { return Configuration.filePath("com_ports"); }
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

TEST_F(Com_Routes_Test, An_Adapter_Keeps_Its_Number_The_Folders_Links_Win_And_Other_Ports_Follow_In_A_Fixed_Order)
{
    struct Case {
        const char* Name;
        std::map<int, QString> Links; // COMn → node it links to, "" for a dangling link
        std::map<int, QString> Kept;  // the table before: COMn → adapter
        std::vector<QString> Pulled;  // adapters (with their nodes) not on the machine
        std::array<QString, Com_Count> Expected;
        std::map<int, QString> Kept_After;
    };
    const Case cases[] = {
        {"first seen: adapters take the lowest numbers by name, the other ports follow, onboard last",
         {},
         {},
         {},
         {"by-id/usb-Alpha_7", "by-id/usb-Zeta_0", "ttyACM0", "ttyUSB2", "ttyUSB10", "ttyS0", "ttyS1", ""},
         {{1, "usb-Alpha_7"}, {2, "usb-Zeta_0"}}},
        {"a pulled adapter's number leads nowhere and no other port takes it",
         {},
         {{1, "usb-Alpha_7"}, {2, "usb-Zeta_0"}},
         {"usb-Alpha_7"},
         {"", "by-id/usb-Zeta_0", "ttyACM0", "ttyUSB2", "ttyUSB10", "ttyS0", "ttyS1", ""},
         {{1, "usb-Alpha_7"}, {2, "usb-Zeta_0"}}},
        {"a new adapter takes the lowest number kept for none, whichever adapters are plugged in",
         {},
         {{1, "usb-Gone_1"}, {3, "usb-Zeta_0"}},
         {},
         {"", "by-id/usb-Alpha_7", "by-id/usb-Zeta_0", "ttyACM0", "ttyUSB2", "ttyUSB10", "ttyS0", "ttyS1"},
         {{1, "usb-Gone_1"}, {2, "usb-Alpha_7"}, {3, "usb-Zeta_0"}}},
        {"links keep their items, and no adapter is given one; a port a link reaches is not offered again; "
         "dangling stays nowhere",
         {{1, "pty"}, {3, "ttyUSB2"}, {5, ""}},
         {},
         {},
         {"COM1", "by-id/usb-Alpha_7", "COM3", "by-id/usb-Zeta_0", "COM5", "ttyACM0", "ttyUSB10", "ttyS0"},
         {{2, "usb-Alpha_7"}, {4, "usb-Zeta_0"}}},
        {"a link to an adapter's node hides the adapter: it gets no number",
         {{2, "ttyUSB1"}},
         {},
         {},
         {"by-id/usb-Zeta_0", "COM2", "ttyACM0", "ttyUSB2", "ttyUSB10", "ttyS0", "ttyS1", ""},
         {{1, "usb-Zeta_0"}}},
        {"a link over a kept number wins; the adapter keeps the number and is not offered by its node",
         {{1, "pty"}},
         {{1, "usb-Alpha_7"}},
         {},
         {"COM1", "by-id/usb-Zeta_0", "ttyACM0", "ttyUSB2", "ttyUSB10", "ttyS0", "ttyS1", ""},
         {{1, "usb-Alpha_7"}, {2, "usb-Zeta_0"}}},
        {"every number kept for an adapter that is gone: the adapters met now get none and lead nowhere",
         {},
         {{1, "g1"}, {2, "g2"}, {3, "g3"}, {4, "g4"}, {5, "g5"}, {6, "g6"}, {7, "g7"}, {8, "g8"}},
         {},
         {"", "", "", "", "", "", "", ""},
         {{1, "g1"}, {2, "g2"}, {3, "g3"}, {4, "g4"}, {5, "g5"}, {6, "g6"}, {7, "g7"}, {8, "g8"}}},
        {"every item linked: the machine's ports are not reached",
         {{1, ""}, {2, ""}, {3, ""}, {4, ""}, {5, ""}, {6, ""}, {7, ""}, {8, "pty"}},
         {},
         {},
         {"COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7", "COM8"},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        for (int n = 1; n <= Com_Count; ++n)
            QFile::remove(Folder.filePath(QString("COM%1").arg(n)));
        for (const auto& [n, node] : c.Links)
            QFile::link(node.isEmpty() ? Nodes.filePath("absent") : Node(node), Folder.filePath(QString("COM%1").arg(n)));
        QFile::remove(Table_Path());
        if (!c.Kept.empty()) {
            QFile table(Table_Path());
            ASSERT_TRUE(table.open(QIODevice::WriteOnly));
            for (const auto& [n, adapter] : c.Kept)
                table.write(QString("COM%1=%2\n").arg(n).arg(adapter).toUtf8());
        }
        std::vector<Serial_Device> machine;
        for (const Serial_Device& device : Machine) {
            const bool pulled = std::any_of(c.Pulled.begin(), c.Pulled.end(), [&](const QString& adapter) {
                return std::any_of(Machine.begin(), Machine.end(), [&](const Serial_Device& d) {
                    return d.Adapter == adapter && d.Node == device.Node;
                });
            });
            if (!pulled)
                machine.push_back(device);
        }

        const Com_Table table = Number_New_Adapters(Table_Path(), Folder.path(), machine);
        const Com_Routes routes = Route_Com_Ports(Folder.path(), machine, table);
        for (int n = 1; n <= Com_Count; ++n) {
            EXPECT_EQ(routes[n - 1].Path, Expected_Path(c.Expected[n - 1])) << "COM-" << n;
            EXPECT_EQ(routes[n - 1].From_Folder, c.Expected[n - 1].startsWith("COM")) << "COM-" << n;
            const auto kept = c.Kept_After.find(n);
            const QString adapter = kept == c.Kept_After.end() ? QString() : kept->second;
            EXPECT_EQ(Read_Com_Table(Table_Path())[n - 1], adapter) << "COM-" << n;
            EXPECT_EQ(routes[n - 1].Adapter, routes[n - 1].From_Folder ? QString() : adapter) << "COM-" << n;
        }
    }
}

// Programs that meet new adapters at the same moment take turns with the table: each
// adapter ends up with a number of its own, and none is lost. Each thread is one
// program's look at the machine; the turns are taken on the file, whoever asks.
TEST_F(Com_Routes_Test, Programs_Numbering_New_Adapters_At_Once_Give_Each_Its_Own_Number)
{
    // A program that finds the table locked waits at least a tenth of a second, and
    // longer each time: a few programs and rounds keep the test short.
    constexpr int Rounds = 5, Programs = 4;
    for (int round = 0; round < Rounds; ++round) {
        QFile::remove(Table_Path());
        std::atomic<int> waiting{Programs};
        std::vector<std::thread> programs;
        for (int p = 0; p < Programs; ++p) {
            programs.emplace_back([&, p] {
                // Each program sees the adapters already numbered and one new one of its own.
                std::vector<Serial_Device> machine;
                const QString own = QString("usb-Board_%1").arg(p);
                machine.push_back({"/dev/serial/by-id/" + own, Node("pty") + QString::number(p), own});
                --waiting;
                while (waiting > 0)
                    std::this_thread::yield();
                Number_New_Adapters(Table_Path(), Folder.path(), machine);
            });
        }
        for (std::thread& program : programs)
            program.join();
        const Com_Table table = Read_Com_Table(Table_Path());
        QSet<QString> numbered(table.begin(), table.end());
        numbered.remove(QString());
        ASSERT_EQ(numbered.size(), Programs) << "round " << round;
        for (int n = 1; n <= Programs; ++n) // the lowest numbers, none left out
            EXPECT_FALSE(table[size_t(n - 1)].isEmpty()) << "round " << round << ", COM" << n;
    }
}

// Two boards on USB adapters, the first one pulled: its COM item leads nowhere and says
// why, and the second board, whose number stays as it was, hears nothing meant for the first.
TEST(Pulled_Adapter, Its_Number_Leads_Nowhere_And_The_Next_Board_Keeps_Its_Own)
{
    test::Adapter_Boards boards({"AT90S2313", "AT89S52"});
    test::Link_Panel panel;
    Serial_Link link(panel, panel, 100);
    Com_Menu menu(link, panel, panel, panel);
    menu.Click_Com(1);
    EXPECT_EQ(panel.Status[2], "Connect Ready.");
    EXPECT_EQ(boards.Board(1).Lines_Received(), QStringList{"90"});

    boards.Pull(1);
    menu.Click_Scan_Port();
    EXPECT_FALSE(panel.Com_Enabled[1]);
    EXPECT_TRUE(panel.Com_Enabled[2]);
    menu.Click_Com(1);
    EXPECT_EQ(panel.Messages, std::vector<std::string>{"Can't to open port!!!\nCOM1: adapter usb-Board_1 is not plugged in"});
    EXPECT_EQ(panel.Status[2], "Programmer not found!!!.");
    EXPECT_EQ(boards.Board(2).Lines_Received(), QStringList());
    menu.Click_Com(2);
    EXPECT_EQ(panel.Status[2], "Connect Ready.");
    EXPECT_EQ(boards.Board(2).Lines_Received(), QStringList{"90"});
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
    EXPECT_EQ(Cannot_Open_Text(7, {}, ""), "Can't to open port!!!\nCOM-7 leads to no serial device on this machine.");
    EXPECT_EQ(Cannot_Open_Text(2, {"", false, "usb-FTDI_A1"}, ""),
              "Can't to open port!!!\nCOM2: adapter usb-FTDI_A1 is not plugged in");
}

} // namespace
} // namespace kvd
