// Kestrel's window with real widgets, found by their names, against simulated boards.
#include "avr_table.h"
#include "about_dialog.h"
#include "checksums.h"
#include "code_view_model.h"
#include "command_set.h"
#include "qt_print.h"
#include "sim_process.h"
#include "spoilt_images.h"
#include "test_window.h"
#include "view_code_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <gtest/gtest.h>

#include <map>

namespace kvd {
namespace {

using test::Sim_Process;
using test::Test_Window;

// A file that is missing or cannot be opened gives an empty string, so a comparison with the
// expected settings fails rather than stopping the test.
std::string Read_All(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

void Write_All(const QString& path, const std::string& text)
{
    QFile file(path);
    // ASSERT_TRUE in a void helper returns from the helper only; the calling test goes on with
    // whatever the file held before.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text.data(), qint64(text.size()));
}

// Ports COM3 (an AT90S2313) and COM4 (an ATTINY2313) exist; the rest link to nothing.
class Kestrel_Window : public ::testing::Test {
protected:
    QTemporaryDir Dir;
    // Members are made in declaration order, so both simulators and their COM3 and COM4 links in
    // Dir exist before the port folder guard and any window.
    Sim_Process Third{{"--chip", "AT90S2313"}, 3, Dir.path()};
    // The 10 ms delay makes a walk on the ATTINY2313 slow enough for a timer to act while it runs,
    // as the test of a running operation does.
    Sim_Process Fourth{{"--chip", "ATTINY2313", "--delay", "10"}, 4, Dir.path()};
    test::Port_Folder_Guard Folder{Dir.path()};
    QString Settings = Dir.filePath("config_kestrel.vkj");

    void SetUp() override
    {
        // Every other COM number gets a link to a missing file, so COM1 to COM8 all exist as names
        // but only COM3 and COM4 lead to a device; the first test expects just those two menu
        // items enabled.
        for (int n : {1, 2, 5, 6, 7, 8})
            QFile::link(Dir.filePath("absent"), Dir.filePath(QString("COM%1").arg(n)));
    }
    std::unique_ptr<Test_Window> Open_Window()
    {
        auto window = std::make_unique<Test_Window>(Kestrel_Family(), Settings.toStdString(), 100);
        // Shown first and then started, so by the time this returns the settings have been read
        // and any saved port opened, as the tests that expect "Connect Ready." rely on.
        window->show();
        window->Start();
        return window;
    }
    // The fifteen-line settings file: port 0, part 0, reload on, every box clear and no
    // file name, with lines replaced by their number (1 to 15) and the file cut after
    // line_count lines.
    static std::string Settings_Text(const std::map<int, std::string>& changes = {}, int line_count = 15)
    {
        const char* defaults[] = {"H", "COM PORT =  0", "DEVICE =  0", "AUTO-RELOAD FILE = 1", "DETECT ID =  0",
                                  "ERASE CHIP =  0", "BLANK CHECK =  0", "PROGRAM CODE =  0", "DETECT ID =  0",
                                  "WRITE CONFIG =  0", "WRITE LOCK BIT =  0", "LOCK BIT-1 =  0", "LOCK BIT-2 =  0",
                                  "LOCK BIT-3 =  0", ""};
        std::string text;
        for (int n = 1; n <= line_count; ++n) {
            const auto change = changes.find(n);
            text += (change != changes.end() ? change->second : std::string(defaults[n - 1])) + "\r\n";
        }
        return text;
    }
};

TEST_F(Kestrel_Window, Starting_Without_Settings_Says_Where_They_Were_Looked_For_And_Applies_Row_0)
{
    auto w = Open_Window();
    // Exactly one message, naming the path the settings were sought at.
    EXPECT_EQ(w->Messages, std::vector<std::string>{"Error to load config " + Settings.toStdString()});
    EXPECT_EQ(w->Find<QComboBox>("cmbDevice_List")->currentText(), "AT90S2313");
    EXPECT_EQ(w->Find<QLabel>("lblDevice_Type")->text(), "AVR");
    // Row 0's part sets the buffer range and Max_Address 2047 (07FFH).
    EXPECT_EQ(w->Find<QLabel>("lblBuffer_Size")->text(), "0000H-07FFH");
    EXPECT_EQ(w->State().Device_ID, "1E9101");
    EXPECT_EQ(w->State().Max_Address, 2047);
    EXPECT_EQ(w->Status(1), "Disconnect");
    // No port is checked, because without settings the port is 0; only the two ports that lead to
    // a simulator may be chosen.
    for (int n = 1; n <= 8; ++n) {
        EXPECT_FALSE(w->Action(qPrintable(QString("mnuCom_Com%1").arg(n)))->isChecked()) << n;
        EXPECT_EQ(w->Action(qPrintable(QString("mnuCom_Com%1").arg(n)))->isEnabled(), n == 3 || n == 4) << n;
    }
    EXPECT_TRUE(w->Action("mnuOption_Auto_Reload")->isChecked());
    EXPECT_FALSE(w->Find<QCheckBox>("chkLock_Bit3")->isEnabled());
    EXPECT_FALSE(w->Find<QCheckBox>("chkWrite_Config")->isEnabled());
    EXPECT_EQ(w->windowTitle().left(8), "Kestrel ");
}

TEST_F(Kestrel_Window, Each_Com_Item_Tells_The_Device_It_Leads_To)
{
    auto w = Open_Window();
    // aboutToShow is emitted by hand, so whatever it refreshes runs without a popup; the tips give
    // the link's path in Dir, not the device behind it.
    emit w->Find<QMenu>("mnuCom")->aboutToShow();
    EXPECT_EQ(w->Action("mnuCom_Com3")->toolTip(), Dir.filePath("COM3"));
    EXPECT_EQ(w->Action("mnuCom_Com4")->statusTip(), Dir.filePath("COM4"));
    EXPECT_EQ(w->Action("mnuCom_Com1")->toolTip(), Dir.filePath("COM1")); // its own link, though it leads nowhere
}

TEST_F(Kestrel_Window, Panel_2_Is_Never_Under_The_Progress_Bar_And_Each_Walk_Starts_It_Empty)
{
    auto w = Open_Window();
    auto* bar = w->Find<QProgressBar>("ProgressBar1");
    auto* panel = w->Find<QLabel>("StatusBar1_Panel2");
    // The panel's right edge in the central widget's coordinates, compared below with the bar's
    // left edge.
    const auto right_edge = [&] { return panel->mapTo(w->centralWidget(), QPoint(panel->width(), 0)).x(); };
    const auto shows_whole = [&] {
        // The text fits when its width plus the label's indent is no wider than the label's
        // contents.
        return panel->fontMetrics().horizontalAdvance(panel->text()) + panel->indent() <= panel->contentsRect().width();
    };

    w->Set_Status(2, "Device ID = Not Correct Device. [1E910A]"); // idle: the bar is away
    QApplication::processEvents();
    EXPECT_FALSE(bar->isVisible());
    EXPECT_TRUE(shows_whole());

    w->Operation_Running(true);
    w->Set_Status(2, "Firmware Version : KVD-738 firmware 2.1");
    QApplication::processEvents();
    EXPECT_TRUE(bar->isVisible());
    EXPECT_LE(right_edge(), bar->x());
    // The tooltip holds the whole status even where the shortened panel cannot show it.
    EXPECT_EQ(panel->toolTip(), "Firmware Version : KVD-738 firmware 2.1"); // whole, whatever fits
    w->Operation_Running(false);
    QApplication::processEvents();
    EXPECT_TRUE(shows_whole());

    w->Action("mnuCom_Com3")->trigger();
    w->Action("tbrRead")->trigger();
    EXPECT_EQ(bar->value(), 2040);
    // Eight bytes of 12 at the start make the chip not blank after programming, so the blank check
    // stops at its first block.
    Fill_Buffer(w->State().Code_Buffer, "12", 0, 7);
    w->Action("tbrProgram")->trigger();
    ASSERT_EQ(w->Status(2), "Program Chip Complete");
    w->Action("tbrBlank")->trigger(); // fails at its first block
    EXPECT_EQ(w->Status(2), "Not Blank Chip!!!.");
    // The read left the bar at 2040; back at 0 shows the blank check reset it before it failed.
    EXPECT_EQ(bar->value(), 0);
}

TEST_F(Kestrel_Window, Settings_Survive_Exit_And_Restart_Byte_For_Byte)
{
    {
        auto w = Open_Window();
        w->Action("mnuCom_Com3")->trigger();
        EXPECT_EQ(w->Status(1), " COM-3");
        EXPECT_EQ(w->Status(2), "Connect Ready.");
        auto* list = w->Find<QComboBox>("cmbDevice_List");
        list->setCurrentIndex(1);
        // setCurrentIndex alone does not emit activated, so the signal is emitted by hand as an
        // operator's pick would.
        emit list->activated(1);
        for (const char* box : {"chkDetect_ID", "chkErase_Chip", "chkProgram_Code", "chkVerify_Code", "chkLock_Bit1"})
            w->Find<QCheckBox>(box)->click();
        w->Find<QLineEdit>("txtFile_Name")->setText("/data/code.hex");
        w->Action("mnuFile_Exit")->trigger();
        EXPECT_FALSE(w->isVisible());
    }
    EXPECT_EQ(Read_All(Settings),
              Settings_Text({{1, "OSPREY PROGRAMMER CONFIGURATION FILE"}, {2, "COM PORT =  3"}, {3, "DEVICE =  1"},
                             {5, "DETECT ID =  1"}, {6, "ERASE CHIP =  1"}, {8, "PROGRAM CODE =  1"},
                             {9, "DETECT ID =  1"}, {12, "LOCK BIT-1 =  1"}, {15, "/data/code.hex"}}));
    auto w = Open_Window();
    EXPECT_TRUE(w->Messages.empty());
    EXPECT_EQ(w->Status(1), " COM-3");
    EXPECT_EQ(w->Status(2), "Connect Ready.");
    EXPECT_TRUE(w->Action("mnuCom_Com3")->isChecked());
    EXPECT_EQ(w->Find<QComboBox>("cmbDevice_List")->currentText(), "ATTINY2313");
    EXPECT_EQ(w->State().Device_ID, "1E910A");
    EXPECT_TRUE(w->Find<QCheckBox>("chkVerify_Code")->isChecked());
    EXPECT_FALSE(w->Find<QCheckBox>("chkBlank_Check")->isChecked());
    EXPECT_TRUE(w->Find<QCheckBox>("chkLock_Bit1")->isChecked());
    EXPECT_EQ(w->Find<QLineEdit>("txtFile_Name")->text(), "/data/code.hex");
    // One "90" for each window that opened COM3: the one before exit and the one after restart.
    EXPECT_EQ(Third.Lines_Received(), (QStringList{"90", "90"}));
}

TEST_F(Kestrel_Window, Settings_Lines_That_Matter_Are_Read_As_The_Operator_Would_Set_Them)
{
    struct Case {
        const char* What;
        std::string Text;
        bool Message;
        int Port;
        QString Device;
        bool Auto_Reload;
        bool Verify_Code;
        QString File;
    };
    // Port 0 is what Com_Port_Number gives when no port is open, and an empty Device means nothing
    // is chosen in the list.
    const Case cases[] = {
        {"a saved port that the scan left disabled opens nothing, without a word",
         Settings_Text({{2, "COM PORT =  5"}, {3, "DEVICE =  1"}, {9, "DETECT ID =  1"}, {15, "f.hex"}}),
         false, 0, "ATTINY2313", true, true, "f.hex"},
        {"DEVICE -1 leaves no part chosen",
         Settings_Text({{3, "DEVICE = -1"}}),
         false, 0, "", true, false, ""},
        {"a position past the list stops the reading after the port is open",
         Settings_Text({{2, "COM PORT =  3"}, {3, "DEVICE =  2"}, {4, "AUTO-RELOAD FILE = 0"}, {5, "DETECT ID =  1"}}, 5),
         true, 3, "AT90S2313",
         true, false, ""},
        {"a line 4 with a trailing space unticks the option",
         Settings_Text({{4, "AUTO-RELOAD FILE = 1 "}, {9, "DETECT ID =  1"}, {15, "x.hex"}}),
         false, 0, "AT90S2313", false, true, "x.hex"},
        {"a file cut after line 8 keeps the start-up values of the rest",
         Settings_Text({{3, "DEVICE =  1"}, {4, "AUTO-RELOAD FILE = 0"}, {5, "DETECT ID =  1"}, {6, "ERASE CHIP =  1"},
                        {7, "BLANK CHECK =  1"}, {8, "PROGRAM CODE =  1"}},
                       8),
         true, 0, "ATTINY2313", false, false, ""},
    };
    for (const Case& c : cases) {
        // Each case writes its own settings before its window opens, so whatever a previous window
        // left in the file is overwritten.
        Write_All(Settings, c.Text);
        auto w = Open_Window();
        EXPECT_EQ(w->Messages.size(), c.Message ? 1u : 0u) << c.What;
        EXPECT_EQ(w->Link().Com_Port_Number(), c.Port) << c.What;
        EXPECT_EQ(w->Find<QComboBox>("cmbDevice_List")->currentText(), c.Device) << c.What;
        EXPECT_EQ(w->Action("mnuOption_Auto_Reload")->isChecked(), c.Auto_Reload) << c.What;
        EXPECT_EQ(w->Find<QCheckBox>("chkVerify_Code")->isChecked(), c.Verify_Code) << c.What;
        EXPECT_EQ(w->Find<QLineEdit>("txtFile_Name")->text(), c.File) << c.What;
        w->Link().Close_Port();
    }
}

TEST_F(Kestrel_Window, Lock_Boxes_Follow_Their_Rules_Whoever_Changes_Them)
{
    auto w = Open_Window();
    auto* bit1 = w->Find<QCheckBox>("chkLock_Bit1");
    auto* bit2 = w->Find<QCheckBox>("chkLock_Bit2");
    auto* bit3 = w->Find<QCheckBox>("chkLock_Bit3");
    // Ticking bit 2 ticks bit 1 too; unticking bit 2 then unticks bit 3, and unticking bit 1
    // leaves nothing ticked.
    bit2->click();
    EXPECT_TRUE(bit1->isChecked() && bit2->isChecked() && !bit3->isChecked());
    // Bit 3 is disabled for this part, yet set from code it still follows the same rule as a
    // click.
    w->Set_Lock_Box(3, true); // as the program sets it
    EXPECT_TRUE(bit1->isChecked() && bit2->isChecked() && bit3->isChecked());
    bit2->click();
    EXPECT_TRUE(bit1->isChecked() && !bit2->isChecked() && !bit3->isChecked());
    bit2->click();
    bit1->click();
    EXPECT_FALSE(bit1->isChecked() || bit2->isChecked() || bit3->isChecked());
    QAction* reload = w->Action("mnuOption_Auto_Reload");
    // Two triggers return the option to the checked state it had at start.
    reload->trigger();
    reload->trigger();
    EXPECT_TRUE(reload->isChecked());
}

TEST_F(Kestrel_Window, Exit_Writes_The_Settings_Once)
{
    auto w = Open_Window();
    w->Action("mnuFile_Exit")->trigger();
    ASSERT_TRUE(QFile::exists(Settings));
    // The file made by Exit is removed, so if close() wrote it a second time it would be back.
    QFile::remove(Settings);
    w->close();
    QCoreApplication::processEvents();
    EXPECT_FALSE(QFile::exists(Settings));
}

TEST_F(Kestrel_Window, A_Right_Click_On_The_Window_Offers_The_Action_Items_That_Do_Nothing)
{
    auto w = Open_Window();
    auto* menu = w->findChild<QMenu*>("mnuAction");
    ASSERT_NE(menu, nullptr);
    // The right click lands on the central widget rather than a control, which is where the menu
    // is offered.
    QTest::mouseClick(w->centralWidget(), Qt::RightButton, {}, QPoint(250, 90));
    EXPECT_TRUE(menu->isVisible());
    QStringList items;
    for (QAction* item : menu->actions())
        items << item->text();
    EXPECT_EQ(items, (QStringList{"Reset", "Erase", "Secure Device", "Read Checksum", "Read ID"}));
    const QString before = w->Status(2);
    // Erase is the second item; the status and the simulator on COM3 are checked after it.
    menu->actions().at(1)->trigger();
    menu->hide();
    EXPECT_EQ(w->Status(2), before);
    EXPECT_TRUE(Third.Lines_Received().isEmpty());
}

TEST_F(Kestrel_Window, Every_Toolbar_Button_And_Auto_Program_Reach_The_Dispatcher)
{
    auto w = Open_Window(); // no port open: every board mode says so with alert 0
    const char* board_keys[] = {"tbrRead", "tbrBlank", "tbrErase", "tbrProgram", "tbrVerify",
                                "tbrLock", "tbrConfig", "tbrDetect_ID"};
    for (const char* key : board_keys)
        w->Action(key)->trigger();
    // One alert 0 for each of the eight board keys, because no port is open.
    EXPECT_EQ(w->Alerts, std::vector<int>(std::size(board_keys), 0));
    w->Action("tbrLoad")->trigger();
    EXPECT_EQ(w->Open_Asked, 1);
    w->Action("tbrSave")->trigger();
    EXPECT_EQ(w->Save_Asked, 1);
    // Save asks for a name once and leaves this status while it asks.
    EXPECT_EQ(w->Status(2), "Saving File .....");
    w->Find<QCheckBox>("chkErase_Chip")->click();
    w->Find<QPushButton>("cmdAuto")->click();
    // Auto with erase ticked adds exactly one alert, not one for each step it would take.
    EXPECT_EQ(w->Alerts.size(), std::size(board_keys) + 1);
    QStringList captions;
    for (QAction* action : w->findChild<QToolBar*>("Toolbar1")->actions())
        if (!action->isSeparator())
            captions << action->text();
    EXPECT_EQ(captions, (QStringList{"LOAD", "SAVE", "READ", "BLANK", "ERASE", "PROG", "VERIFY", "LOCK", "CONFIG", "ID"}));
}

TEST_F(Kestrel_Window, While_An_Operation_Runs_Nothing_That_Could_Send_Is_Enabled_And_Closing_Waits)
{
    // COM4 with row 1, the ATTINY2313 whose simulator replies 10 ms late.
    Write_All(Settings, Settings_Text({{2, "COM PORT =  4"}, {3, "DEVICE =  1"}}));
    auto w = Open_Window();
    ASSERT_EQ(w->Status(2), "Connect Ready.");
    // Removed so the later check proves the close, deferred until the walk ended, wrote the
    // settings again.
    QFile::remove(Settings);
    std::map<std::string, bool> enabled_during;
    bool visible_after_close = false;
    // trigger() on tbrBlank returns only after the walk, so this timer fires 300 ms into it, while
    // the operation runs.
    QTimer::singleShot(300, w.get(), [&] {
        enabled_during["Toolbar1"] = w->findChild<QToolBar*>("Toolbar1")->isEnabled();
        enabled_during["cmdAuto"] = w->Find<QPushButton>("cmdAuto")->isEnabled();
        enabled_during["mnuCom"] = w->findChild<QMenu*>("mnuCom")->isEnabled();
        enabled_during["mnuFile_LoadFile"] = w->Action("mnuFile_LoadFile")->isEnabled();
        enabled_during["mnuHelp_Firmware"] = w->Action("mnuHelp_Firmware")->isEnabled();
        enabled_during["cmbDevice_List"] = w->Find<QComboBox>("cmbDevice_List")->isEnabled();
        w->close();
        // Read straight after close(): the window must still be showing while the walk runs.
        visible_after_close = w->isVisible();
        w->Action("tbrErase")->trigger(); // refused: nothing more goes out
    });
    w->Action("tbrBlank")->trigger(); // 256 blocks, 10 ms each
    for (const auto& [name, enabled] : enabled_during)
        EXPECT_FALSE(enabled) << name;
    // Six entries prove the timer ran; without it the loop above would pass with nothing to check.
    EXPECT_EQ(enabled_during.size(), 6u);
    EXPECT_TRUE(visible_after_close);
    EXPECT_EQ(w->Status(2), "Blank Chip.");
    // Lets the deferred close run after the walk, which hides the window and writes the settings.
    QTest::qWait(200);
    EXPECT_FALSE(w->isVisible());
    EXPECT_TRUE(QFile::exists(Settings));
    // No line "10" may be on COM4's list, since the erase triggered during the walk was refused.
    EXPECT_FALSE(Fourth.Lines_Received().contains("10"));
    EXPECT_TRUE(w->findChild<QToolBar*>("Toolbar1")->isEnabled());
}

TEST_F(Kestrel_Window, Config_Opens_The_Chosen_Parts_Fuse_Window_And_View_Buffer_The_Viewer)
{
    Write_All(Settings, Settings_Text({{2, "COM PORT =  3"}}));
    auto w = Open_Window();
    w->Action("tbrConfig")->trigger();
    EXPECT_EQ(w->Fuse_Windows, std::vector<Fuse_Window>{Fuse_Window::frmConfig_AT90S2313});
    // "90" is the connect sent when COM3 opened from the settings; the three lines after it come
    // from CONFIG.
    EXPECT_EQ(Third.Lines_Received(), (QStringList{"90", "010201000000", "03", "04"}));

    w->Action("mnuFile_View_Buffer")->trigger();
    View_Code_Window* viewer = w->Viewer();
    ASSERT_NE(viewer, nullptr);
    EXPECT_TRUE(viewer->isVisible());
    // 128 rows cover the 2048-byte buffer of row 0's part.
    EXPECT_EQ(viewer->Model()->rowCount(), 128);
    w->Action("mnuFile_View_Buffer")->trigger(); // brought to the front, not a second one
    EXPECT_EQ(w->Viewer(), viewer);
    EXPECT_EQ(w->findChildren<View_Code_Window*>().size(), 1);
}

TEST(Kestrel_Window_Port_Check, An_Operation_Started_While_The_Board_Is_Asked_Who_It_Is_Is_Refused)
{
    QTemporaryDir dir;
    // The 600 ms reply delay keeps the first exchange with the board running when the 200 ms timer
    // fires.
    Sim_Process slow({"--chip", "AT90S2313", "--delay", "600"}, 1, dir.path());
    test::Port_Folder_Guard folder(dir.path());
    Test_Window w(Kestrel_Family(), dir.filePath("config_kestrel.vkj").toStdString());
    w.show();
    w.Start();
    bool toolbar_enabled = true;
    QTimer::singleShot(200, &w, [&] {
        toolbar_enabled = w.findChild<QToolBar*>("Toolbar1")->isEnabled();
        w.Action("tbrErase")->trigger();
    });
    // trigger() returns only after the board has answered, so the timer runs inside this call.
    w.Action("mnuCom_Com1")->trigger();
    EXPECT_EQ(w.Status(2), "Connect Ready.");
    EXPECT_FALSE(toolbar_enabled);
    // The single "90" is the identification; the erase triggered during it sent nothing.
    EXPECT_EQ(slow.Lines_Received(), QStringList{"90"});
}

TEST(About_Window, Names_The_Board_And_The_Version)
{
    QWidget main;
    // Given a parent widget, so the dialog is checked as it would open over the main window.
    About_Dialog about(&main);
    EXPECT_EQ(about.objectName(), "frmAbout");
    EXPECT_EQ(about.windowTitle(), "About KVD-738");
    EXPECT_EQ(about.size(), QSize(322, 166));
    EXPECT_EQ(about.findChild<QPlainTextEdit*>("txtAbout")->toPlainText(),
              "This program is support for the\n KVD-738 programmer.        \n"
              "The programmer is communication via the PC serial port");
    EXPECT_EQ(about.findChild<QLabel*>("lblTitle")->text(), "KVD-738 Programmer Software");
    EXPECT_EQ(about.findChild<QLabel*>("lblVersion")->text(), "Version 1.0.1");
    auto* ok = about.findChild<QPushButton*>("cmdOK");
    EXPECT_TRUE(ok->isDefault());
}

// The figures an operator compares with a release note follow the buffer: LOAD ends with
// the CRC-32, and the viewer shows CRC-32 and sum after a load, a read and an edit. A
// file LOAD refuses leaves buffer and figures as they were.
TEST_F(Kestrel_Window, Load_Read_And_Edit_Show_The_Buffers_Checksums)
{
    auto w = Open_Window();
    w->Action("mnuCom_Com3")->trigger();
    w->Action("mnuFile_View_Buffer")->trigger();
    ASSERT_TRUE(w->Viewer());
    // Recomputed from the buffer on each call, so it can be compared with what the viewer shows at
    // every step.
    const auto figures = [&] {
        return QString::fromStdString(Checksums_Text(Image_Checksums(w->State().Code_Buffer, w->State().Max_Address)));
    };
    EXPECT_EQ(w->Viewer()->Shown_Checksums(), figures()); // the empty buffer: all FF

    // Open_Names holds the file name the next open dialog returns.
    w->Open_Names.push_back(test::Fixture("blink_avr.elf").toStdString());
    w->Action("tbrLoad")->trigger();
    EXPECT_EQ(w->State().Code_Buffer.Cell_Text(0), "12");
    const std::string crc = Crc_Text(Image_Checksums(w->State().Code_Buffer, w->State().Max_Address));
    // The status must start with the CRC-32 of the loaded buffer, followed by the ELF section it
    // left out.
    EXPECT_TRUE(w->Status(2).startsWith(QString::fromStdString("Load file complete, " + crc + "; ignored: .eeprom")))
        << w->Status(2).toStdString();
    const QString loaded = w->Viewer()->Shown_Checksums();
    EXPECT_EQ(loaded, figures());
    EXPECT_TRUE(loaded.startsWith(QString::fromStdString(crc)));

    const Code_Buffer before = w->State().Code_Buffer;
    // Each spoilt image must give one message and leave both the buffer and the shown figures as
    // they were after the ELF load.
    for (const test::Spoilt_Image& image : test::Spoilt_Images(Dir.path())) {
        w->Messages.clear();
        w->Open_Names.push_back(image.Path);
        w->Action("mnuFile_LoadFile")->trigger();
        EXPECT_EQ(w->Messages.size(), 1u) << image.What;
        EXPECT_TRUE(w->State().Code_Buffer == before) << image.What;
        EXPECT_EQ(w->Viewer()->Shown_Checksums(), loaded) << image.What;
    }

    // The chip on COM3 reads back all FF, so the figures must move away from the loaded ones.
    w->Action("tbrRead")->trigger(); // the simulator's chip is blank
    EXPECT_TRUE(w->State().Code_Buffer.Cell_Text(0) == "FF");
    EXPECT_EQ(w->Viewer()->Shown_Checksums(), figures());
    EXPECT_NE(w->Viewer()->Shown_Checksums(), loaded);

    const QString read = w->Viewer()->Shown_Checksums();
    // Answers holds the value the edit prompt returns; the space key on the grid edits cell 0 to
    // 5A.
    w->Answers.push_back("5A");
    w->Viewer()->Grid()->setFocus();
    QTest::keyClick(w->Viewer()->Grid(), Qt::Key_Space);
    EXPECT_EQ(w->State().Code_Buffer.Cell_Text(0), "5A");
    EXPECT_EQ(w->Viewer()->Shown_Checksums(), figures());
    EXPECT_NE(w->Viewer()->Shown_Checksums(), read);
}

} // namespace
} // namespace kvd
