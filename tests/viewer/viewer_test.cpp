// The buffer viewer: its fill, its rows and its byte editor.
#include "byte_editor.h"
#include "code_view_model.h"
#include "image_file.h"
#include "program_state.h"
#include "recording_dialogs.h"
#include "view_code_window.h"

#include <QFontMetrics>
#include <QPushButton>
#include <QStyle>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace kvd {
namespace {

// One bench per test: a buffer, one File_Panel serving as both the dialogs and the status, and a
// plain parent widget standing in for the main window. The parent's frame decides where the viewer
// opens.
struct Viewer_Bench {
    Program_State State;
    test::File_Panel Panel;
    QWidget Main;
    std::unique_ptr<View_Code_Window> Window;

    explicit Viewer_Bench(int32_t max_address = 2047)
    {
        State.Max_Address = max_address;
        Main.setGeometry(50, 50, 482, 371);
        Window = std::make_unique<View_Code_Window>(State, Panel, Panel, &Main);
    }
    QString Text(int row, int column) { return Window->Model()->index(row, column).data().toString(); }
};

// With Max_Address 2047 the grid has 2047 / 16 + 1 = 128 rows. The last row starts at 127 * 16 =
// 2032, shown as "0x07F0". The progress value ends at that same 2032.
TEST(Viewer, Before_Any_Load_Every_Byte_Is_Blank_And_Every_Character_A_Dot)
{
    Viewer_Bench v;
    v.Window->Load_Grid();
    EXPECT_EQ(v.Window->Model()->rowCount(), 128);
    EXPECT_EQ(v.Text(0, 0), "0x0000");
    EXPECT_EQ(v.Text(127, 0), "0x07F0");
    EXPECT_EQ(v.Text(5, 3), "");
    EXPECT_EQ(v.Text(5, 18), QString(16, '.'));
    EXPECT_EQ(v.Panel.Progress_Max, 2047);
    EXPECT_EQ(v.Panel.Progress_Value, 2032);
    EXPECT_EQ(v.Panel.Status[2], "");
    EXPECT_EQ(v.Window->Grid()->currentIndex(), v.Window->Model()->index(0, 1));
    const QAbstractItemModel* m = v.Window->Model();
    EXPECT_EQ(m->headerData(0, Qt::Horizontal).toString(), " ADDR");
    EXPECT_EQ(m->headerData(16, Qt::Horizontal).toString(), "0F");
    EXPECT_EQ(m->headerData(18, Qt::Horizontal).toString(), "   ASCII CODE");
}

// The record puts two bytes, AB and 41, at address 0. The third cell is not in it and reads FF
// after the load. AB is 171, which is above A0, so it shows as its Latin-1 character; FF likewise
// shows as 255.
TEST(Viewer, After_A_Load_Blank_Bytes_Show_FF_And_Lower_Case_Shows_Upper_Case)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("small.hex");
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(":02000000ab4112\r\n");
    out.close();
    Viewer_Bench v;
    ASSERT_TRUE(Load_Image_File(v.State, v.Panel, v.Panel, file.toStdString()));
    v.Window->Load_Grid();
    EXPECT_EQ(v.Text(0, 1), "AB");
    EXPECT_EQ(v.Text(0, 2), "41");
    EXPECT_EQ(v.Text(0, 3), "FF");
    const QString characters = v.Text(0, 18);
    EXPECT_EQ(characters[0], QChar(171));
    EXPECT_EQ(characters[1], QChar('A'));
    EXPECT_EQ(characters[2], QChar(255));
}

TEST(Viewer, The_Character_Column_Shows_Sixteen_Characters_Whole_With_Control_Codes_As_Dots)
{
    Viewer_Bench v;
    for (int32_t a = 0; a < 256; ++a)
        v.State.Code_Buffer.Set_Cell(a, uint8_t(a));
    v.Window->show();
    v.Window->Load_Grid();
    // Row 7 holds 70 to 7F. Only its last byte, 7F, is a control code and becomes a dot.
    EXPECT_EQ(v.Text(0, 18), QString(16, '.'));                    // 00 to 0F
    EXPECT_EQ(v.Text(7, 18), QString("pqrstuvwxyz{|}~."));          // 7F
    EXPECT_EQ(v.Text(9, 18), QString(16, '.'));                    // 90 to 9F
    EXPECT_EQ(v.Text(10, 18)[0], QChar('.'));                      // A0, a space that is no space
    EXPECT_EQ(v.Text(10, 18)[1], QChar(0xA1));
    // The usable width of the character column is its width less the focus margin on each side and
    // 2 more pixels. All sixteen characters must fit inside it on every row.
    const int room = v.Window->Grid()->columnWidth(18) - 2 * v.Window->Grid()->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) - 2;
    for (int row = 0; row < 16; ++row) {
        const QModelIndex cell = v.Window->Model()->index(row, 18);
        const QFont font = cell.data(Qt::FontRole).value<QFont>();
        EXPECT_LE(QFontMetrics(font).horizontalAdvance(cell.data().toString()), room) << row;
    }
    // Sixteen W's are the widest row a fixed-width font can draw, so passing here means any byte
    // values fit.
    EXPECT_LE(QFontMetrics(v.Window->Model()->index(0, 18).data(Qt::FontRole).value<QFont>()).horizontalAdvance(QString(16, 'W')),
              room);
}

TEST(Viewer, The_Grid_Is_A_Picture_Until_Refreshed)
{
    Viewer_Bench v;
    v.Window->Load_Grid();
    // The model holds its own copy of the buffer, so this change stays out of sight until REFRESH
    // runs Load_Grid again.
    v.State.Code_Buffer.Set_Cell(0, 0x31);
    EXPECT_EQ(v.Text(0, 1), "");
    v.Window->findChild<QPushButton*>("cmdRefresh")->click();
    EXPECT_EQ(v.Text(0, 1), "31");
    EXPECT_EQ(v.Text(0, 18)[0], QChar('1'));
}

TEST(Viewer, The_Editor_Asks_Until_It_Gets_Two_Hex_Digits_Or_Nothing)
{
    Viewer_Bench v;
    v.State.Last_Address = 100;
    // The first three answers are rejected: one digit, three digits, and a non-hex G. The fourth,
    // "a5", is upper-cased and accepted.
    v.Panel.Input_Answers = {"1", "123", "G0", "a5"};
    EXPECT_EQ(Edit_Byte(v.State, v.Panel, 17, "FF"), "A5");
    EXPECT_EQ(v.Panel.Prompts.size(), 4u);
    EXPECT_EQ(v.Panel.Prompts[0], "Enter new value [2 Digit Hex Value]  FF");
    EXPECT_EQ(v.State.Code_Buffer.Cell_Text(17), "A5");
    EXPECT_EQ(v.State.Last_Address, 2047);

    v.State.Last_Address = 100;
    EXPECT_EQ(Edit_Byte(v.State, v.Panel, 18, "FF"), ""); // an empty answer, or cancel
    EXPECT_EQ(v.State.Last_Address, 100);
    EXPECT_TRUE(v.State.Code_Buffer.Cell_Empty(18));

    // Busy makes Edit_Byte return before asking, so the "00" answer is never taken.
    v.State.Busy = true; // an operation owns the buffer
    v.Panel.Input_Answers = {"00"};
    EXPECT_EQ(Edit_Byte(v.State, v.Panel, 18, "FF"), "");
    EXPECT_TRUE(v.State.Code_Buffer.Cell_Empty(18));
}

TEST(Viewer, Space_Edits_Only_Byte_Cells_And_Other_Keys_Do_Nothing)
{
    Viewer_Bench v;
    v.Window->show();
    v.Window->Load_Grid();
    QTableView* grid = v.Window->Grid();
    // Row 1, column 2 is address 1 * 16 + 2 - 1 = 17.
    grid->setCurrentIndex(v.Window->Model()->index(1, 2));
    // The filter swallows these keys. In particular Escape must not close the dialog, which the
    // isVisible check confirms.
    for (int key : {Qt::Key_A, Qt::Key_5, Qt::Key_Return, Qt::Key_Escape})
        QTest::keyClick(grid, Qt::Key(key));
    EXPECT_TRUE(v.Panel.Prompts.empty());
    EXPECT_TRUE(v.Window->isVisible());
    v.Panel.Input_Answers = {"7e"};
    QTest::keyClick(grid, Qt::Key_Space);
    EXPECT_EQ(v.State.Code_Buffer.Cell_Text(17), "7E");
    EXPECT_EQ(v.Text(1, 2), "7E");
    EXPECT_EQ(v.Text(1, 18), QString(16, '.')); // the characters wait for a refresh
    // The address, spacer and character columns map to -1, so Space there asks nothing and the
    // prompt count stays at one.
    for (int column : {0, 17, 18}) {
        grid->setCurrentIndex(v.Window->Model()->index(1, column));
        QTest::keyClick(grid, Qt::Key_Space);
    }
    EXPECT_EQ(v.Panel.Prompts.size(), 1u);
}

TEST(Viewer, Every_Row_Of_The_Largest_Part_Is_There_And_The_Window_Sits_Beside_The_Main_One)
{
    // Row count is 131071 / 16 + 1 = 8192. The last byte lands in row 8191, which starts at
    // 0x1FFF0, at column 131071 % 16 + 1 = 16.
    Viewer_Bench v(131071);
    v.State.Code_Buffer.Set_Cell(131071, 0x42);
    v.Window->Load_Grid();
    EXPECT_EQ(v.Window->Model()->rowCount(), 8192);
    EXPECT_EQ(v.Text(8191, 0), "0x1FFF0");
    EXPECT_EQ(v.Text(8191, 16), "42");
    EXPECT_EQ(v.Window->objectName(), "frmView_Code");
    EXPECT_EQ(v.Window->windowTitle(), "Code Buffer");
    EXPECT_GT(v.Window->x(), v.Main.frameGeometry().right());
    EXPECT_EQ(v.Window->y(), v.Main.frameGeometry().top());
}

} // namespace
} // namespace kvd
