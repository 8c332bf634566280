// Harrier's narrow window: its toolbar, its hidden groups and its five-line settings.
#include "eeprom_table.h"
#include "checksums.h"
#include "code_view_model.h"
#include "qt_print.h"
#include "sim_process.h"
#include "test_window.h"
#include "view_code_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolBar>
#include <gtest/gtest.h>

namespace kvd {
namespace {

// Each test gets its own temporary ports folder and settings file. SetUp points COM1 to COM8 at a
// missing file, so no real serial device is opened when the window starts.
class Harrier_Window : public ::testing::Test {
protected:
    QTemporaryDir Dir;
    QString Settings = Dir.filePath("config_harrier.vkj");
    test::Port_Folder_Guard Folder{Dir.path()};

    void SetUp() override
    {
        for (int n = 1; n <= 8; ++n)
            QFile::link(Dir.filePath("absent"), Dir.filePath(QString("COM%1").arg(n)));
    }
    std::unique_ptr<test::Test_Window> Open()
    {
        auto w = std::make_unique<test::Test_Window>(Harrier_Family(), Settings.toStdString(), 100);
        w->show();
        w->Start();
        return w;
    }
};

// The window is checked for its title, size, toolbar order, progress bar place and the seven
// enabled Check boxes with their captions as they stand.
TEST_F(Harrier_Window, Is_Narrow_With_Six_Buttons_And_Its_Groups_Out_Of_Sight)
{
    auto w = Open();
    EXPECT_EQ(w->windowTitle(), "Harrier");
    EXPECT_EQ(w->centralWidget()->size(), QSize(333, 350));
    QStringList keys;
    for (QAction* action : w->findChild<QToolBar*>("Toolbar1")->actions())
        if (!action->isSeparator())
            keys << action->objectName();
    EXPECT_EQ(keys, (QStringList{"tbrLoad", "tbrSave", "tbrRead", "tbrProgram", "tbrVerify", "tbrViewCode"}));
    EXPECT_EQ(w->Action("tbrViewCode")->toolTip(), "VIEW CODE BUFFER");
    EXPECT_EQ(w->Action("tbrViewCode")->text(), "VIEW");
    EXPECT_EQ(w->Find<QProgressBar>("ProgressBar1")->geometry(), QRect(8, 304, 321, 18));
    QStringList captions;
    for (int i = 1; i <= 7; ++i) {
        auto* box = w->Find<QCheckBox>(qPrintable(QString("Check%1").arg(i)));
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->isEnabled());
        captions << box->text();
    }
    EXPECT_EQ(captions, (QStringList{"Detect ID", "Erase Chip", "Blank Check", "Program Code", "Verify Code",
                                     "Lock Bit", "Write Conig"}));
    // AUTO sits at or beyond the right edge of the 333-wide central area, so it is out of sight
    // yet still enabled. Clicking it raises no alert.
    EXPECT_GE(w->Find<QPushButton>("cmdAuto")->x(), 333);
    EXPECT_TRUE(w->Find<QCheckBox>("chkLock_Bit3")->isEnabled());
    w->Find<QPushButton>("cmdAuto")->click(); // were it reached, it does nothing
    EXPECT_TRUE(w->Alerts.empty());

    // At 256 bytes in 16 rows, the viewer shows 16 bytes to a row.
    w->Action("tbrViewCode")->trigger();
    ASSERT_NE(w->Viewer(), nullptr);
    EXPECT_EQ(w->Viewer()->Model()->rowCount(), 16); // the AT24LC02B's 256 bytes
}

TEST_F(Harrier_Window, Keeps_Five_Settings_Lines_And_Reads_Line_4_By_Its_Last_Character)
{
    {
        auto w = Open();
        w->Select_Device_Index(7);
        w->Set_File_Name("/eeprom/image.hex");
        w->close();
    }
    QFile file(Settings);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The file is written when the window closes: five CRLF lines giving the header, the port, the
    // device index, the auto-reload flag and the file name.
    EXPECT_EQ(file.readAll(), QByteArray("OSPREY PROGRAMMER CONFIGURATION FILE\r\nCOM PORT =  0\r\nDEVICE =  7\r\n"
                                         "AUTO-RELOAD FILE = 1\r\n/eeprom/image.hex\r\n"));
    file.close();
    for (const auto& [line, ticked] : {std::pair{"AUTO-RELOAD FILE = 1 ", false}, std::pair{"RELOAD 7", true},
                                       std::pair{"AUTO-RELOAD FILE = 0", false}}) {
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray("H\r\nCOM PORT =  0\r\nDEVICE =  2\r\n") + line + "\r\nname.hex\r\n");
        file.close();
        auto w = Open();
        EXPECT_EQ(w->Auto_Reload(), ticked) << line;
        // Device index 2 sets Max_Address to 2047 in each case.
        EXPECT_EQ(w->State().Max_Address, 2047);
        EXPECT_EQ(w->File_Name(), "name.hex");
        EXPECT_TRUE(w->Messages.empty());
    }
}

// The viewer's figures cover the chosen part's whole range, so that choosing a part of
// another size while the viewer is open shows the figures for that part's range.
TEST_F(Harrier_Window, The_Viewers_Checksums_Follow_The_Chosen_Parts_Size)
{
    auto w = Open();
    w->Action("tbrViewCode")->trigger();
    ASSERT_TRUE(w->Viewer());
    auto* list = w->Find<QComboBox>("cmbDevice_List");
    for (const char* part : {"AT24LC02B", "AT24LC64", "AT24LC02B"}) {
        const int index = list->findText(part);
        ASSERT_GE(index, 0) << part;
        list->setCurrentIndex(index);
        emit list->activated(index);
        // The expected figures are computed over the newly chosen part's Max_Address. Going back
        // to the AT24LC02B shows that the range shrinks again rather than keeping the larger one.
        const Checksums expected = Image_Checksums(w->State().Code_Buffer, w->State().Max_Address);
        EXPECT_EQ(w->Viewer()->Shown_Checksums().toStdString(), Checksums_Text(expected)) << part;
    }
}

} // namespace
} // namespace kvd
