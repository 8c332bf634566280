// Kestrel as an operator uses it: its window against kvd738-sim over a pseudo-terminal,
// a real avr-objcopy file through AUTO PROGRAM, then READ and SAVE.
#include "avr_table.h"
#include "qt_print.h"
#include "chip_operations.h"
#include "fixture_files.h"
#include "sim_process.h"
#include "test_window.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kvd {
namespace {

// Each run of one repeated line shown once, as "line xN".
QStringList Summary(const QStringList& lines)
{
    QStringList out;
    // i jumps to the end of each run, so the loop header has no increment.
    for (int i = 0; i < lines.size();) {
        int j = i;
        while (j < lines.size() && lines[j] == lines[i])
            ++j;
        // For {"28","28","04"} the run of two gives "28 x2", then "04" is kept as it is.
        out << (j - i > 1 ? QString("%1 x%2").arg(lines[i]).arg(j - i) : lines[i]);
        i = j;
    }
    return out;
}

TEST(Kestrel_End_To_End, Auto_Program_Then_Read_And_Save_Give_Back_The_File)
{
    QTemporaryDir dir;
    // The simulator's port 1 is the one mnuCom_Com1 connects to.
    test::Sim_Process sim({"--chip", "AT90S2313"}, 1, dir.path());
    test::Port_Folder_Guard folder(dir.path());
    test::Test_Window w(Kestrel_Family(), dir.filePath("config_kestrel.vkj").toStdString());
    w.show();
    w.Start();
    w.Action("mnuCom_Com1")->trigger();
    ASSERT_EQ(w.Status(2), "Connect Ready.");

    const QString original = QString(KVD_FIXTURES) + "/blink_avr.hex";
    w.Open_Names.push_back(original.toStdString());
    w.Action("tbrLoad")->trigger();
    for (const char* box : {"chkDetect_ID", "chkErase_Chip", "chkBlank_Check", "chkProgram_Code", "chkVerify_Code",
                            "chkLock_Bit", "chkLock_Bit1"})
        w.Find<QCheckBox>(box)->click();
    w.Find<QPushButton>("cmdAuto")->click();
    // After AUTO, the status line shows its last step, the lock bit.
    EXPECT_EQ(w.Status(2), "Lock bit Complete.");
    // With the tail of 32, program and verify cover the file and 32 bytes more.
    const int32_t blocks = Blocks_Up_To(w.State().Last_Address);

    // Clearing the buffer means the saved file can only hold what READ got back from the chip.
    w.State().Code_Buffer = Code_Buffer();
    w.Action("tbrRead")->trigger();
    EXPECT_EQ(w.Status(2), "Reading Complete.");
    // READ must set the lock-bit box from the chip.
    EXPECT_TRUE(w.Find<QCheckBox>("chkLock_Bit1")->isChecked());
    const QString saved = dir.filePath("read-back.hex");
    w.Save_Names.push_back(saved.toStdString());
    w.Action("tbrSave")->trigger();
    EXPECT_EQ(w.Status(2), "Save file complete");
    // The fresh folder has no config_kestrel.vkj, so the only message expected is the failed
    // config load.
    EXPECT_TRUE(w.Messages.size() == 1 && w.Messages[0].rfind("Error to load config", 0) == 0);
    EXPECT_TRUE(w.Alerts.empty());

    EXPECT_EQ(test::Srec_Compare(original, saved), 0);

    // Each session on the wire opens with "010201000000", "03" and closes with "07", "04".
    const QStringList bracket_end{"07", "04"};
    QStringList expected{"90"};
    expected << "010201000000" << "03" << "23" << bracket_end;
    expected << "010201000000" << "03" << "10" << bracket_end;
    expected << "010201000000" << "03" << "160000" << "28 x256" << bracket_end;
    expected << "010201000000" << "03" << "160000";
    const QStringList wire = Summary(sim.Lines_Received());
    // Strictly greater, so the 17-line tail checked below comes after this prefix.
    ASSERT_GT(wire.size(), expected.size());
    EXPECT_EQ(wire.mid(0, expected.size()), expected);
    // Verify reads one "22" line for each block up to the last address.
    const QString verify_reads = QString("22 x%1").arg(blocks);
    // The last 17 lines hold three sessions: verify (5 lines), lock (5) and read (7).
    EXPECT_EQ(wire.mid(wire.size() - 17),
              (QStringList{"03", "160000", verify_reads, "07", "04",                     // verify
                           "010201000000", "03", "1401", "07", "04",                      // lock
                           "010201000000", "03", "160000", "22 x256", "24", "07", "04"})); // read
}

} // namespace
} // namespace kvd
