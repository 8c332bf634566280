// Harrier as an operator uses it, against kvd738-sim with an AT24LC256 over a pseudo-terminal.
#include "eeprom_operations.h"
#include "eeprom_table.h"
#include "intel_hex.h"
#include "qt_print.h"
#include "sim_process.h"
#include "test_window.h"

#include <QComboBox>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <random>

namespace kvd {
namespace {

TEST(Harrier_End_To_End, Load_Program_Verify_Read_And_Save)
{
    QTemporaryDir dir;
    test::Sim_Process sim({"--chip", "AT24LC256"}, 6, dir.path());
    test::Port_Folder_Guard folder(dir.path());
    test::Test_Window w(Harrier_Family(), dir.filePath("config_harrier.vkj").toStdString());
    w.Set_Toolbar_Handler([&w](const std::string& key) { Eeprom_Toolbar_Click(w.Dispatch().Context(), key); });
    w.show();
    w.Start();
    w.Select_Device_Index(6);
    w.Action("mnuCom_Com6")->trigger();
    ASSERT_EQ(w.Status(2), "Connect Ready.");

    // A file of a few scattered records, as a data logger's image might be.
    Code_Buffer image;
    std::mt19937 random(5);
    for (int32_t a = 0x100; a < 0x1100; ++a)
        image.Set_Cell(a, uint8_t(random()));
    const QString original = dir.filePath("image.hex");
    ASSERT_TRUE(Save_Hex_File(image, w, original.toStdString(), 0x10FF));

    w.Open_Names.push_back(original.toStdString());
    w.Action("tbrLoad")->trigger();
    w.Action("tbrProgram")->trigger();
    EXPECT_EQ(w.Status(2), "Program Chip Complete");
    w.Action("tbrVerify")->trigger();
    EXPECT_EQ(w.Status(2), "Verify Complete.");
    w.State().Code_Buffer = Code_Buffer();
    w.Action("tbrRead")->trigger();
    EXPECT_EQ(w.Status(2), "Reading Complete.");
    const QString saved = dir.filePath("read-back.hex");
    w.Save_Names.push_back(saved.toStdString());
    w.Action("tbrSave")->trigger();
    EXPECT_EQ(w.Status(2), "Save file complete");

    QProcess compare;
    compare.start("srec_cmp", {original, "-intel", saved, "-intel", "-crop", "-within", original, "-intel"});
    ASSERT_TRUE(compare.waitForFinished(30000));
    EXPECT_EQ(compare.exitCode(), 0) << compare.readAllStandardError().toStdString();
    const QStringList wire = sim.Lines_Received();
    EXPECT_EQ(wire.count("11" + QString(16, 'F')), 4096 - 512); // the whole part, blank around the file
    EXPECT_EQ(wire.count("17A0"), 3);
    EXPECT_EQ(wire.mid(wire.size() - 3), (QStringList{"04", "07", "04"}));
}

TEST(Harrier_End_To_End, The_AT24C1024_Goes_Round_Whole_Over_The_Line)
{
    QTemporaryDir dir;
    test::Sim_Process sim({"--chip", "AT24C1024"}, 7, dir.path());
    test::Port_Folder_Guard folder(dir.path());
    test::Test_Window w(Harrier_Family(), dir.filePath("config_harrier.vkj").toStdString());
    w.Set_Toolbar_Handler([&w](const std::string& key) { Eeprom_Toolbar_Click(w.Dispatch().Context(), key); });
    w.show();
    w.Start();
    w.Select_Device_Index(7);
    w.Action("mnuCom_Com7")->trigger();

    Code_Buffer image;
    std::mt19937 random(9);
    for (int32_t a = 0; a < Buffer_Cells; ++a)
        image.Set_Cell(a, uint8_t(random()));
    const QString original = dir.filePath("full.hex");
    ASSERT_TRUE(Save_Hex_File(image, w, original.toStdString(), 131071));
    w.Open_Names.push_back(original.toStdString());
    w.Action("tbrLoad")->trigger();
    w.Action("tbrProgram")->trigger();
    EXPECT_EQ(w.Status(2), "Program Chip Complete");
    w.State().Code_Buffer = Code_Buffer();
    w.Action("tbrRead")->trigger();
    EXPECT_EQ(w.Status(2), "Reading Complete.");
    const QString saved = dir.filePath("read-back.hex");
    w.Save_Names.push_back(saved.toStdString());
    w.Action("tbrSave")->trigger();
    EXPECT_EQ(w.Status(2), "Save file complete");

    QProcess compare;
    compare.start("srec_cmp", {original, "-intel", saved, "-intel"});
    ASSERT_TRUE(compare.waitForFinished(30000));
    EXPECT_EQ(compare.exitCode(), 0) << compare.readAllStandardError().toStdString();
    EXPECT_EQ(sim.Lines_Received().count("17A2"), 2); // the second half, programmed and read
}

} // namespace
} // namespace kvd
