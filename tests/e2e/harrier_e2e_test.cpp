// Harrier as an operator uses it, against kvd738-sim over a pseudo-terminal: a file
// loaded, programmed, verified, read back and saved, then compared by srec_cmp.
#include "eeprom_table.h"
#include "fixture_files.h"
#include "image_file.h"
#include "qt_print.h"
#include "sim_process.h"
#include "test_window.h"
#include "view_code_window.h"

#include <QTableView>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <random>

namespace kvd {
namespace {

class Harrier_End_To_End : public ::testing::Test {
protected:
    QTemporaryDir Dir;
    test::Port_Folder_Guard Folder{Dir.path()};

    // Runs the whole round with the part at device_index in COMport's socket, for
    // random bytes from first to last; returns the lines the board received.
    QStringList Round_Trip(const char* chip, int port, int device_index, int32_t first, int32_t last)
    {
        test::Sim_Process sim({"--chip", chip}, port, Dir.path());
        test::Test_Window w(Harrier_Family(), Dir.filePath("config_harrier.vkj").toStdString());
        w.show();
        w.Start();
        w.Select_Device_Index(device_index);
        w.Action(qPrintable(QString("mnuCom_Com%1").arg(port)))->trigger();
        EXPECT_EQ(w.Status(2), "Connect Ready.");

        Code_Buffer image;
        std::mt19937 random{uint32_t(last)};
        for (int32_t a = first; a <= last; ++a)
            image.Set_Cell(a, uint8_t(random()));
        const QString original = Dir.filePath("image.hex");
        EXPECT_TRUE(Save_Image_File(image, w, original.toStdString(), last));

        w.Open_Names.push_back(original.toStdString());
        w.Action("tbrLoad")->trigger();
        w.Action("tbrProgram")->trigger();
        EXPECT_EQ(w.Status(2), "Program Chip Complete");
        w.Action("tbrVerify")->trigger();
        EXPECT_EQ(w.Status(2), "Verify Complete.");
        w.State().Code_Buffer = Code_Buffer();
        w.Action("tbrRead")->trigger();
        EXPECT_EQ(w.Status(2), "Reading Complete.");
        const QString saved = Dir.filePath("read-back.hex");
        w.Save_Names.push_back(saved.toStdString());
        w.Action("tbrSave")->trigger();
        EXPECT_EQ(w.Status(2), "Save file complete");

        EXPECT_EQ(test::Srec_Compare(original, saved), 0);
        EXPECT_TRUE(w.Alerts.empty());
        return sim.Lines_Received();
    }
};

TEST_F(Harrier_End_To_End, An_AT24LC256_Takes_A_Small_File_And_Gives_It_Back)
{
    // A few records in the middle, as a data logger's image might be.
    const QStringList wire = Round_Trip("AT24LC256", 6, 6, 0x100, 0x10FF);
    EXPECT_EQ(wire.count("11" + QString(16, 'F')), 4096 - 512); // the whole part, blank around the file
    EXPECT_EQ(wire.count("17A0"), 3);
    EXPECT_EQ(wire.mid(wire.size() - 3), (QStringList{"04", "07", "04"}));
}

TEST_F(Harrier_End_To_End, The_AT24C1024_Goes_Round_Whole_Over_The_Line)
{
    const QStringList wire = Round_Trip("AT24C1024", 7, 7, 0, 131071);
    EXPECT_EQ(wire.count("17A2"), 3); // the second half, programmed, verified and read
}

TEST_F(Harrier_End_To_End, A_Failed_Verify_Says_Where_And_The_Viewer_Opens_There)
{
    test::Sim_Process sim({"--chip", "AT24LC02B"}, 2, Dir.path());
    test::Test_Window w(Harrier_Family(), Dir.filePath("config_harrier.vkj").toStdString());
    w.show();
    w.Start();
    w.Select_Device_Index(0);
    w.Action("mnuCom_Com2")->trigger();
    ASSERT_EQ(w.Status(2), "Connect Ready.");
    // A blank chip against a buffer that differs at 0x23 and 0xF0.
    Fill_Buffer(w.State().Code_Buffer, "FF", 0, 255);
    w.State().Code_Buffer.Set_Cell(0x23, 0x3C);
    w.State().Code_Buffer.Set_Cell(0xF0, 0x00);
    w.Action("tbrVerify")->trigger();
    EXPECT_EQ(w.Status(2), "Verify Fail!!!. at 0x0023: file 3C, chip FF (differing bytes in its block: 1 of 8)");

    w.Action("tbrViewCode")->trigger();
    ASSERT_NE(w.Viewer(), nullptr);
    const QModelIndex current = w.Viewer()->Grid()->currentIndex();
    EXPECT_EQ(current.row(), 2);
    EXPECT_EQ(current.column(), 4);
}

} // namespace
} // namespace kvd
