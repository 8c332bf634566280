/*
 * These tests check the alert dialog's fixed name, title and size, the text Set_Message gives each
 * number, and that each message fits its word-wrapped label. The last test checks that Show_Alert
 * centres the dialog on its parent and does not return until OK is pressed. Because Show_Alert
 * blocks, a timer finds the dialog and presses OK.
 */
#include "alert_dialog.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace kvd {
namespace {

TEST(Alert_Dialog, Shows_The_Two_Messages_Line_By_Line_And_Keeps_Its_Text_For_Others)
{
    Alert_Dialog dialog;
    EXPECT_EQ(dialog.objectName(), "frmAlert_Dialog");
    EXPECT_EQ(dialog.windowTitle(), "Alert Information");
    EXPECT_EQ(dialog.size(), QSize(272, 103));
    dialog.Set_Message(0);
    EXPECT_EQ(dialog.Message(), "Communication port did not open.\nPlease select the COMx to make a connection");
    // A number with no text of its own, 7 here, leaves the message that was set before.
    dialog.Set_Message(7);
    EXPECT_EQ(dialog.Message(), "Communication port did not open.\nPlease select the COMx to make a connection");
    dialog.Set_Message(1);
    EXPECT_EQ(dialog.Message(),
              "The programmer board not found.\nPlease check the connection cable and\nselect the right COM port.");
    EXPECT_NE(dialog.findChild<QLabel*>("lblAlert_Information"), nullptr);
    EXPECT_EQ(dialog.findChild<QPushButton*>("OKButton")->text(), "OK");
}

TEST(Alert_Dialog, Both_Messages_Show_Whole_In_The_Window)
{
    for (int alert_no : {0, 1}) {
        Alert_Dialog dialog;
        dialog.Set_Message(alert_no);
        dialog.show();
        const QLabel* label = dialog.findChild<QLabel*>("lblAlert_Information");
        const QRect room = label->contentsRect();
        // The text is measured with the label's own alignment and wrap flags inside its contents
        // rectangle. Both the width and the height it needs must fit.
        const QRect needed = label->fontMetrics().boundingRect(room, int(Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap),
                                                              label->text());
        EXPECT_TRUE(label->wordWrap());
        EXPECT_LE(needed.width(), room.width()) << alert_no;
        EXPECT_LE(needed.height(), room.height()) << alert_no;
        EXPECT_TRUE(dialog.rect().contains(label->geometry())) << alert_no;
    }
}

TEST(Alert_Dialog, Show_Alert_Centres_On_The_Main_Window_And_Returns_When_OK_Is_Pressed)
{
    QWidget main;
    main.setGeometry(100, 100, 482, 371);
    main.show();
    QPoint centre;
    // The timer fires once Show_Alert's modal loop is running, then finds the dialog as a child of
    // main by its object name.
    QTimer::singleShot(50, [&] {
        auto* dialog = main.findChild<Alert_Dialog*>("frmAlert_Dialog");
        ASSERT_NE(dialog, nullptr);
        centre = dialog->geometry().center();
        dialog->findChild<QPushButton*>("OKButton")->click();
    });
    Show_Alert(&main, 1);
    // A difference of up to 4 pixels in Manhattan length allows for rounding and the window frame.
    EXPECT_LE((centre - main.frameGeometry().center()).manhattanLength(), 4);
}

} // namespace
} // namespace kvd
