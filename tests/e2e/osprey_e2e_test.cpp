// Osprey as an operator uses it: a real sdcc file through AUTO PROGRAM with the lock,
// then READ LOCK, against kvd738-sim with an AT89S52 over a pseudo-terminal.
#include "mcs51_table.h"
#include "qt_print.h"
#include "sim_process.h"
#include "test_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kvd {
namespace {

// The simulator sits on port 2, which is why COM2 is the item that connects, and the whole run
// goes through the window's own widgets and actions.
TEST(Osprey_End_To_End, Auto_Program_With_Lock_Then_Read_Lock_Shows_The_Programmed_Bits)
{
    QTemporaryDir dir;
    test::Sim_Process sim({"--chip", "AT89S52"}, 2, dir.path());
    test::Port_Folder_Guard folder(dir.path());
    test::Test_Window w(Osprey_Family(), dir.filePath("config_osprey.vkj").toStdString());
    w.show();
    w.Start();
    EXPECT_TRUE(w.windowTitle().startsWith("Osprey "));
    EXPECT_TRUE(w.Find<QCheckBox>("chkLock_Bit3")->isEnabled());
    auto* list = w.Find<QComboBox>("cmbDevice_List");
    // Index 13 is the AT89S52 the simulator runs. The activated signal is emitted by hand because
    // setCurrentIndex alone does not emit it, and the window reacts only to that signal.
    list->setCurrentIndex(13);
    emit list->activated(13);
    w.Action("mnuCom_Com2")->trigger();
    ASSERT_EQ(w.Status(2), "Connect Ready.");

    const std::string file = std::string(KVD_FIXTURES) + "/blink_51.ihx";
    w.Open_Names.push_back(file);
    w.Action("tbrLoad")->trigger();
    for (const char* box : {"chkDetect_ID", "chkErase_Chip", "chkBlank_Check", "chkProgram_Code", "chkVerify_Code",
                            "chkLock_Bit", "chkLock_Bit2"})
        w.Find<QCheckBox>(box)->click();
    w.Find<QPushButton>("cmdAuto")->click();
    EXPECT_EQ(w.Status(2), "Lock bit Complete.");

    w.Find<QCheckBox>("chkLock_Bit1")->click(); // clears all three
    auto* read_lock = w.Find<QPushButton>("cmdRead_Lock");
    ASSERT_NE(read_lock, nullptr);
    // The boxes were cleared first so that any tick after READ LOCK can only come from the chip.
    // Lock bits 1 and 2 come back set and bit 3 does not, matching the two boxes ticked before
    // AUTO.
    read_lock->click();
    EXPECT_EQ(w.Status(2), "Read Lock Bit Complete.");
    EXPECT_TRUE(w.Find<QCheckBox>("chkLock_Bit1")->isChecked());
    EXPECT_TRUE(w.Find<QCheckBox>("chkLock_Bit2")->isChecked());
    EXPECT_FALSE(w.Find<QCheckBox>("chkLock_Bit3")->isChecked());
    const QStringList wire = sim.Lines_Received();
    // READ LOCK is its own short session at the end of the wire: select, "03", "24", "04". The
    // "1403" line is seen exactly once, so the read does not send it again.
    EXPECT_EQ(wire.mid(wire.size() - 4), (QStringList{"010121000000", "03", "24", "04"}));
    EXPECT_EQ(wire.count("1403"), 1);
    EXPECT_TRUE(w.Alerts.empty());
}

} // namespace
} // namespace kvd
