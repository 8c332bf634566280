// The adapter pulled in the middle of an operation, for real: the simulator killed
// while the program waits in program mode. The operation fails once, says so once, and
// one click on the COM item reconnects once a board is back.
#include "avr_table.h"
#include "dispatcher.h"
#include "eeprom_table.h"
#include "fuse_windows.h"
#include "mcs51_table.h"
#include "qt_print.h"
#include "recording_panel.h"
#include "serial_link.h"
#include "sim_process.h"
#include "test_window.h"

#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace kvd {
namespace {

struct Program_Case {
    const Device_Family& Family;
    const char* Part;
    int Device_Index;
};

const Program_Case Programs[] = {
    {Kestrel_Family(), "AT90S2313", 0},
    {Osprey_Family(), "AT89S52", 13},
    {Harrier_Family(), "AT24LC02B", 0},
};

// The serial link with every line the logic asked it to send, and the simulator killed
// the moment the board has entered program mode: the pause follows with the port gone.
class Pulled_After_03 : public Board_Link {
public:
    Pulled_After_03(Serial_Link& link, test::Sim_Process& sim) : Link(link), Sim(sim) {}
    std::vector<std::string> Asked;

    std::string Send_Command(const std::string& line) override
    {
        Asked.push_back(line);
        const std::string reply = Link.Send_Command(line);
        if (line == "03\r")
            Sim.Kill();
        return reply;
    }
    bool Port_Open() const override { return Link.Port_Open(); }
    void Pause(int milliseconds) override { Link.Pause(milliseconds); }

private:
    Serial_Link& Link;
    test::Sim_Process& Sim;
};

TEST(Unplugged, Program_Fails_Once_With_No_Success_Line_In_Every_Program)
{
    for (const Program_Case& p : Programs) {
        SCOPED_TRACE(p.Part);
        QTemporaryDir dir;
        test::Sim_Process sim({"--chip", p.Part}, 1, dir.path());
        test::Port_Folder_Guard folder(dir.path());
        test::Recording_Panel panel;
        panel.Device_List_Text = p.Part;
        Program_State state;
        Apply_Device(state, p.Family.Table, p.Part);
        Fill_Buffer(state.Code_Buffer, "5A", 0, state.Max_Address);
        Serial_Link serial(panel, panel, 100);
        ASSERT_TRUE(serial.Open_Com_Port("38400,N,8,1", 1));
        Pulled_After_03 link(serial, sim);
        Dispatcher dispatch(p.Family, state, link, panel, panel, panel);

        EXPECT_EQ(dispatch.Program_Control("PROGRAM"), "ERR");
        EXPECT_EQ(panel.Status[2], "Program Chip Fail!!!");
        EXPECT_EQ(panel.Alerts, std::vector<int>{0});
        EXPECT_EQ(panel.Status[1], "Disconnect");
        EXPECT_TRUE(panel.Messages.empty());
        // The select line and "03", and not one line after the port went.
        EXPECT_EQ(link.Asked.size(), 2u);
        EXPECT_EQ(std::count(link.Asked.begin(), link.Asked.end(), "07\r"), 0);
    }
}

TEST(Unplugged, One_Click_Reconnects_When_The_Board_Is_Back)
{
    for (const Program_Case& p : Programs) {
        SCOPED_TRACE(p.Part);
        QTemporaryDir dir;
        test::Port_Folder_Guard folder(dir.path());
        auto sim = std::make_unique<test::Sim_Process>(QStringList{"--chip", p.Part}, 1, dir.path());
        test::Test_Window w(p.Family, dir.filePath("settings.vkj").toStdString(), 100);
        w.show();
        w.Start();
        w.Select_Device_Index(p.Device_Index);
        w.Action("mnuCom_Com1")->trigger();
        ASSERT_EQ(w.Status(2), "Connect Ready.");
        Fill_Buffer(w.State().Code_Buffer, "5A", 0, w.State().Max_Address);

        // Pulled while the board sits in program mode, before the first block.
        QTimer::singleShot(100, [&] { sim->Kill(); });
        w.Action("tbrProgram")->trigger();
        EXPECT_TRUE(w.Status(2).startsWith("Program Chip Fail!!!")) << w.Status(2).toStdString();
        EXPECT_EQ(w.Status(1), "Disconnect");
        EXPECT_LE(w.Alerts.size(), 1u);
        EXPECT_FALSE(w.Action("mnuCom_Com1")->isChecked());

        sim = std::make_unique<test::Sim_Process>(QStringList{"--chip", p.Part}, 1, dir.path());
        w.Action("mnuCom_Com1")->trigger();
        EXPECT_EQ(w.Status(1), " COM-1");
        EXPECT_EQ(w.Status(2), "Connect Ready.");
        w.Action("tbrProgram")->trigger();
        EXPECT_EQ(w.Status(2), "Program Chip Complete");
    }
}

// Kestrel's window with its real fuse windows.
class Fuse_Window_Kestrel : public test::Test_Window {
public:
    using Test_Window::Test_Window;
    void Show_Fuse_Window(Fuse_Window kind) override { Main_Window::Show_Fuse_Window(kind); }
};

TEST(Unplugged, Write_In_A_Fuse_Window_Says_No_Port_Once)
{
    struct Case {
        const char* What;
        int Noticed_Ms; // time for the link to notice before WRITE, 0 for none
    };
    for (const Case& c : {Case{"pulled while the window sits open", 500}, Case{"pulled as WRITE begins", 0}}) {
        SCOPED_TRACE(c.What);
        QTemporaryDir dir;
        test::Port_Folder_Guard folder(dir.path());
        test::Sim_Process sim({"--chip", "AT90S2313"}, 1, dir.path());
        Fuse_Window_Kestrel w(Kestrel_Family(), dir.filePath("settings.vkj").toStdString(), 100);
        w.show();
        w.Start();
        w.Action("mnuCom_Com1")->trigger();
        ASSERT_EQ(w.Status(2), "Connect Ready.");
        bool written = false, open_after_write = false;
        QString label;
        // The fuse window runs its first read before it shows; WRITE is pressed once it is up.
        QTimer press;
        QObject::connect(&press, &QTimer::timeout, [&] {
            auto* window = w.findChild<Fuse_Window_Base*>();
            if (!window || !window->isVisible() || written)
                return;
            written = true;
            sim.Kill();
            if (c.Noticed_Ms)
                QTest::qWait(c.Noticed_Ms);
            window->findChild<QPushButton*>("cmdWrite")->click();
            open_after_write = window->isVisible();
            label = window->findChild<QLabel*>("lblFuse_Action_Status")->text();
            window->close();
        });
        press.start(50);
        w.Action("tbrConfig")->trigger();
        EXPECT_TRUE(written);
        EXPECT_TRUE(open_after_write);
        EXPECT_EQ(label, "Write fuse bit fail!!!");
        EXPECT_EQ(w.Alerts, std::vector<int>{0});
        EXPECT_EQ(w.Status(1), "Disconnect");
        EXPECT_FALSE(w.Action("mnuCom_Com1")->isChecked());
    }
}

} // namespace
} // namespace kvd
