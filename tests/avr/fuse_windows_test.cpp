// The two fuse windows over the board model: what they read on opening and what WRITE says.
#include "avr_table.h"
#include "board_bench.h"
#include "fuse_windows.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

namespace kvd {
namespace {

using test::Board_Bench;
using test::Lines;

TEST(Fuse_Windows, The_AT90S2313_Window_Reads_On_Opening_And_Writes_Its_Two_Boxes)
{
    Board_Bench b(Kestrel_Family(), "AT90S2313", "AT90S2313");
    b.Model.Chip().Fuse[0] = 0xDF; // FSTRT programmed, SPIEN not
    Config_AT90S2313 window(b.Context(), nullptr);
    window.Read();
    EXPECT_EQ(window.windowTitle(), "Config fuse : AT90S2313");
    EXPECT_EQ(window.findChild<QLabel*>("lblFuse_Action_Status")->text(), "Fuse bit reading complete");
    EXPECT_FALSE(window.findChild<QCheckBox*>("chkSPIEN")->isChecked());
    EXPECT_TRUE(window.findChild<QCheckBox*>("chkFSTRT")->isChecked());
    // Ticking SPIEN as well leaves both boxes ticked, so WRITE sends DE, as the logic tests
    // expect.
    window.findChild<QCheckBox*>("chkSPIEN")->click();
    window.findChild<QPushButton*>("cmdWrite")->click();
    EXPECT_EQ(window.findChild<QLabel*>("lblFuse_Action_Status")->text(), "Write fuse bit complete");
    EXPECT_EQ(b.Wire(), (Lines{"03", "24", "04", "03", "15DE", "04"}));
}

TEST(Fuse_Windows, The_ATTINY2313_Window_Shows_Three_Bytes_And_Says_When_A_Write_Fails)
{
    sim::Board_Options options;
    options.Bad_Reply_At = 5; // the write
    Board_Bench b(Kestrel_Family(), "ATTINY2313", "ATTINY2313", options);
    Config_ATTINY2313 window(b.Context(), nullptr);
    // Before Read() the status label still shows its default text.
    EXPECT_EQ(window.findChild<QLabel*>("lblFuse_Action_Status")->text(), "Label1");
    window.Read();
    EXPECT_TRUE(window.findChild<QCheckBox*>("chkLow_Byte_7")->isChecked()); // CKDIV8 of 64 hex
    EXPECT_FALSE(window.findChild<QCheckBox*>("chkLow_Byte_6")->isChecked());
    EXPECT_TRUE(window.findChild<QCheckBox*>("chkHigh_Byte_5")->isChecked()); // SPIEN
    // Extended bit 3 cannot be changed in this window, but bit 0 can.
    EXPECT_FALSE(window.findChild<QCheckBox*>("chkExtend_Byte_3")->isEnabled());
    EXPECT_TRUE(window.findChild<QCheckBox*>("chkExtend_Byte_0")->isEnabled());
    window.findChild<QPushButton*>("cmdWrite")->click();
    EXPECT_EQ(window.findChild<QLabel*>("lblFuse_Action_Status")->text(), "Write fuse bit fail!!!");
    // Nothing was changed, so WRITE sends back the bytes just read: 64, DF and FF.
    EXPECT_EQ(b.Wire(), (Lines{"03", "24", "04", "03", "1564DFFF", "04"}));
}

} // namespace
} // namespace kvd
