// The settings file against real faults: a write that meets a full disk keeps the
// last good settings, and a file edited by hand still reads by its lines.
#include "disk_files.h"
#include "recording_com_menu.h"
#include "recording_dialogs.h"
#include "settings.h"

#include <QDir>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace kvd {
namespace {

// The controls the settings file reads from and fills, with a device list of two rows,
// as Kestrel's.
class Settings_Panel : public test::Recording_Dialogs,
                       public test::Recording_Files<Settings_Controls>,
                       public test::Recording_Com_Menu {
public:
    // The device row the panel currently reports; starts at the first row.
    int Index = 0;
    int Device_Index() const override { return Index; }
    // Accepts -1 and the two row indices 0 and 1; any other index is refused and leaves Index as
    // it was.
    bool Select_Device_Index(int index) override
    {
        if (index < -1 || index > 1)
            return false;
        Index = index;
        return true;
    }
};

// The values are spelled out because the lambda's result comes back as the plain int outcome. That
// int only tells a failure that showed its message apart from one that did not.
enum Save_Outcome { Failure_Said = 0, Success_Said = 1, Failure_Without_Its_Message = 2 };

class Settings_File : public test::File_Test {};

// Every pass starts from the same good file. The save is run under a size limit too small for the
// file, so the save must fail.
TEST_F(Settings_File, A_Save_That_Meets_A_Full_Disk_Says_So_And_Keeps_The_Last_Good_Settings)
{
    const std::string earlier = "OSPREY PROGRAMMER CONFIGURATION FILE\r\nCOM PORT =  3\r\nDEVICE =  1\r\n"
                                "AUTO-RELOAD FILE = 1\r\n/projects/blink/build/blink.hex\r\n";
    // Both settings forms must fail the same way and leave the same file behind.
    for (const Settings_Form form : {Settings_Form::Full, Settings_Form::Short}) {
        // Writing the file again on each pass means the second form starts from the good text, not
        // from whatever the first pass left.
        const std::string path = Write("config_kestrel.vkj", earlier);
        // The limit of 50 is below the length of earlier, so no full settings file fits.
        const int outcome = test::Exit_Code_Under_File_Size_Limit(50, [&] {
            Settings_Panel panel;
            // A file name that differs from the stored one, so any overwrite that got through
            // would show when the file is read back.
            panel.File_Name_Box = "/projects/other/build/other.hex";
            if (Save_Config(path, panel, panel, 4, form))
                return Success_Said;
            // Failure_Said only when the single message shown is the save error. No message, or
            // any extra one, counts as Failure_Without_Its_Message.
            return panel.Messages == std::vector<std::string>{Settings_Texts::Save_Error} ? Failure_Said
                                                                                          : Failure_Without_Its_Message;
        });
        EXPECT_EQ(outcome, Failure_Said);
        // The earlier text must survive byte for byte.
        EXPECT_EQ(Read(path), earlier);
        EXPECT_EQ(Folder_Entries(), QStringList{"config_kestrel.vkj"}) << "the half-written copy must be gone";
    }
}

TEST_F(Settings_File, Lines_Read_Alike_Whatever_Ends_Them_And_After_A_Byte_Order_Mark)
{
    // The four texts differ only in line endings or a leading UTF-8 byte-order mark. The CR text
    // also has no terminator after its last line.
    const std::pair<const char*, std::string> cases[] = {
        {"CR LF", "H\r\nCOM PORT =  0\r\nDEVICE =  1\r\nAUTO-RELOAD FILE = 0\r\n/a/b.hex\r\n"},
        {"LF", "H\nCOM PORT =  0\nDEVICE =  1\nAUTO-RELOAD FILE = 0\n/a/b.hex\n"},
        {"CR", "H\rCOM PORT =  0\rDEVICE =  1\rAUTO-RELOAD FILE = 0\r/a/b.hex"},
        {"a byte-order mark", "\xEF\xBB\xBFH\r\nCOM PORT =  0\r\nDEVICE =  1\r\nAUTO-RELOAD FILE = 0\r\n/a/b.hex\r\n"},
    };
    for (const auto& [what, text] : cases) {
        Settings_Panel panel;
        // The same panel serves for all three control arguments, and the int callback does
        // nothing.
        EXPECT_TRUE(Load_Config(Write("config_harrier.vkj", text), panel, panel, panel, [](int) {}, Settings_Form::Short)) << what;
        EXPECT_TRUE(panel.Messages.empty()) << what;
        // DEVICE = 1 must reach the panel through Select_Device_Index.
        EXPECT_EQ(panel.Index, 1) << what;
        EXPECT_EQ(panel.File_Name_Box, "/a/b.hex") << what;
    }
}

// The test expects the user folder unless the program folder holds the settings file already or
// sits one level below a folder with CMakeCache.txt.
TEST_F(Settings_File, Settings_Stay_Beside_The_Program_Only_In_A_Portable_Copy_Or_A_Build_Tree)
{
    const QString user_folder = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    QDir(Dir.path()).mkpath("usr/bin");
    QDir(Dir.path()).mkpath("portable");
    // A settings file already beside the program marks this folder as a portable copy.
    Write("portable/config_kestrel.vkj", "H\r\n");
    QDir(Dir.path()).mkpath("build/apps");
    // CMakeCache.txt one level above build/apps marks a build tree.
    Write("build/CMakeCache.txt", "");
    struct Case {
        const char* What;
        QString Program_Folder;
        QString Expected_Folder;
    };
    const Case cases[] = {
        {"an installed program, writable bin/ or not", Dir.filePath("usr/bin"), user_folder},
        {"a portable copy with its settings beside it", Dir.filePath("portable"), Dir.filePath("portable")},
        {"a program in its build tree", Dir.filePath("build/apps"), Dir.filePath("build/apps")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QString::fromStdString(Settings_Path("config_kestrel.vkj", c.Program_Folder)),
                  QDir(c.Expected_Folder).filePath("config_kestrel.vkj"))
            << c.What;
    // Working out the path must not create anything in the installed program's folder.
    EXPECT_TRUE(QDir(Dir.filePath("usr/bin")).isEmpty());
}

} // namespace
} // namespace kvd
