/*
 * The viewer dialog is built around a Code_View_Model and a QTableView. It is placed to the right
 * of the main window, with REFRESH wired to Load_Grid and CLOSE to close. Load_Grid takes a new
 * picture of the shared Program_State buffer, reports through Operation_Status and rewrites the
 * checksum label. Key presses on the table pass through eventFilter, where Space leads to
 * Edit_Current. Edit_Current stores a byte through Edit_Byte, then updates only that cell and the
 * checksums, so the character column waits for the next Load_Grid.
 */
#include "view_code_window.h"

#include "byte_editor.h"
#include "checksums.h"
#include "code_view_model.h"
#include "window_style.h"
#include "operation_status.h"
#include "operator_dialogs.h"
#include "program_state.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableView>

namespace kvd {

namespace {
// The grid's sizes come in 1/1440 inch; at 96 dots per inch 15 of them make a pixel.
constexpr int Px(int twips) { return (twips + 7) / 15; }
} // namespace

View_Code_Window::View_Code_Window(Program_State& state, Operator_Dialogs& dialogs, Operation_Status& status,
                                   QWidget* main_window)
    : QDialog(main_window, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      State(state), Dialogs(dialogs), Status(status)
{
    setObjectName("frmView_Code");
    setWindowTitle("Code Buffer");
    // The dialog deletes itself when closed.
    setAttribute(Qt::WA_DeleteOnClose);
    // The controls fill the outer size given for the window, so that size is its inside.
    setFixedSize(Px(8985), Px(3930));
    Use_Interface_Font(this);

    View_Model = new Code_View_Model(this);
    Table = new QTableView(this);
    Table->setObjectName("grdCode_Buffer");
    Table->setModel(View_Model);
    Table->setGeometry(Px(120), Px(120), Px(8775), Px(3255));
    Table->verticalHeader()->hide();
    Table->verticalHeader()->setDefaultSectionSize(18);
    Table->setSelectionMode(QAbstractItemView::SingleSelection);
    Table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Table->setFont(QFont("Monospace", 8));
    Table->horizontalHeader()->setFont(QFont("Monospace", 8));
    // Every key press on the table reaches eventFilter before the table sees it.
    Table->installEventFilter(this);
    // Widths are given in twips. Px rounds, so 330 becomes (330 + 7) / 15 = 22 pixels for each
    // byte column.
    Table->setColumnWidth(Code_View_Model::Address_Column, Px(830));
    for (int c = 1; c <= 16; ++c)
        Table->setColumnWidth(c, Px(330));
    Table->setColumnWidth(Code_View_Model::Spacer_Column, Px(100));
    Table->setColumnWidth(Code_View_Model::Ascii_Column, Px(2200));

    auto* hint = new QLabel("Press space key to edit data", this);
    hint->setObjectName("Label2");
    hint->move(Px(120), Px(3360));
    auto* maker = new QLabel("kvd738.example", this);
    maker->setObjectName("Label1");
    maker->move(Px(120), Px(3600));
    Checksums_Label = new QLabel(this);
    Checksums_Label->setObjectName("lblChecksums");
    Checksums_Label->setGeometry(Px(3000), Px(3360), Px(3000), Px(240));
    Checksums_Label->setTextInteractionFlags(Qt::TextSelectableByMouse); // to paste into a release note
    auto* refresh = new QPushButton("REFRESH", this);
    refresh->setObjectName("cmdRefresh");
    refresh->setGeometry(Px(6120), Px(3480), Px(1335), Px(375));
    auto* close_button = new QPushButton("CLOSE", this);
    close_button->setObjectName("cmdClose");
    close_button->setGeometry(Px(7680), Px(3480), Px(1215), Px(375));
    connect(refresh, &QPushButton::clicked, this, &View_Code_Window::Load_Grid);
    connect(close_button, &QPushButton::clicked, this, &QDialog::close);

    if (main_window) {
        const QRect main = main_window->frameGeometry();
        // Placed just past the main window's right edge: Px(50) is 3, so x is the main frame's
        // right plus 4, at the same top.
        move(main.right() + 1 + Px(50), main.top());
    }
}

void View_Code_Window::Load_Grid()
{
    Status.Set_Status(2, Viewer_Texts::Loading);
    Status.Set_Progress_Max(State.Max_Address);
    View_Model->Fill(State.Code_Buffer, State.Max_Address);
    // For example, 128 rows leave the bar at 127 * 16 = 2032, the first address of the last row.
    Status.Set_Progress_Value((View_Model->rowCount() - 1) * 16);
    // The current cell starts on the first byte rather than the address column, so Space edits at
    // once.
    Table->setCurrentIndex(View_Model->index(0, 1));
    Show_Checksums();
    Status.Set_Status(2, "");
}

void View_Code_Window::Show_Checksums()
{
    const Checksums sums = Image_Checksums(State.Code_Buffer, State.Max_Address);
    Checksums_Label->setText(QString::fromStdString(kvd::Checksums_Text(sums)));
}

QString View_Code_Window::Shown_Checksums() const
{
    return Checksums_Label->text();
}

void View_Code_Window::Show_Address(int32_t address)
{
    // For example, address 17 is row 1, column 2. An address past the filled rows gives an invalid
    // index and is ignored.
    const QModelIndex cell = View_Model->index(address / 16, address % 16 + 1);
    if (!cell.isValid())
        return;
    Table->setCurrentIndex(cell);
    Table->scrollTo(cell, QAbstractItemView::PositionAtCenter);
}

bool View_Code_Window::eventFilter(QObject* watched, QEvent* event)
{
    // Keys that carry text, plus Return, Enter and Escape, are swallowed. Keys without text, such
    // as the arrows, go on to the table.
    if (watched == Table && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Space) {
            Edit_Current();
            return true;
        }
        // Letters, digits, Enter and Escape do nothing; the arrows move the current cell.
        if (!key->text().isEmpty() || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter
            || key->key() == Qt::Key_Escape)
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

void View_Code_Window::Edit_Current()
{
    const QModelIndex cell = Table->currentIndex();
    const int address = Code_View_Model::Address_Of(cell.row(), cell.column());
    if (address < 0)
        return; // the address, spacer and character columns hold no byte
    // The prompt shows the cell's current text, such as "FF" or "" for an empty cell.
    const std::string stored = Edit_Byte(State, Dialogs, address, cell.data().toString().toStdString());
    if (stored.empty())
        return;
    // Only Shown changes here. The buffer itself was already written by Edit_Byte.
    View_Model->Set_Byte_Text(cell.row(), cell.column(), QString::fromStdString(stored));
    Show_Checksums();
}

} // namespace kvd
