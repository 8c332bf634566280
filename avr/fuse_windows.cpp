/*
 * Builds the two modal fuse windows that CONFIG opens. Fuse_Window_Base makes the fixed-size
 * dialog, the status label and the READ, WRITE and CLOSE buttons. Each subclass adds its
 * checkboxes and implements Read and Write by copying the boxes into the structs of fuse_logic.h
 * and back. Every window works through a copy of the caller's context whose dialogs are replaced
 * by Alerts_Left, so a lost port inside the window raises no alert of its own. Open_Fuse_Window
 * picks the window for a part, reads once, and shows it only while the port is open.
 */
#include "fuse_windows.h"

#include "board_link.h"
#include "window_style.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include <memory>

namespace kvd {

namespace {
QFont Button_Font()
{
    // The 8.25 point size set next replaces this 8.
    QFont font("MS Sans Serif", 8);
    font.setPointSizeF(8.25);
    font.setBold(true);
    return font;
}
} // namespace

Fuse_Window_Base::Fuse_Window_Base(const Chip_Context& context, QWidget* main_window, const QString& name,
                                   const QString& caption, QSize size)
    : QDialog(main_window, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      Alerts_Left(context.Dialogs),
      Context{context.State, context.Link, Alerts_Left, context.Status, context.Inputs, context.Table}
{
    setObjectName(name);
    setWindowTitle(caption);
    setFixedSize(size);
    Use_Interface_Font(this);
    // Made in the base class; each subclass sets its text and geometry.
    Status_Label = new QLabel(this);
    Status_Label->setObjectName("lblFuse_Action_Status");
    Status_Label->setFrameStyle(QFrame::Box | QFrame::Plain);
    Status_Label->setAlignment(Qt::AlignCenter);
    Centre_Over(this, main_window);
}

void Fuse_Window_Base::Add_Buttons(int top, int left_step, QSize size)
{
    const char* names[] = {"cmdRead", "cmdWrite", "cmdClose"};
    const char* captions[] = {"READ", "WRITE", "CLOSE"};
    for (int i = 0; i < 3; ++i) {
        auto* button = new QPushButton(captions[i], this);
        button->setObjectName(names[i]);
        button->setFont(Button_Font());
        // Buttons sit left_step apart from x = 16. For example, with step 80 the AT90S2313 buttons
        // land at 16, 96 and 176.
        button->setGeometry(16 + i * left_step, top, size.width(), size.height());
        // Without a port the window stays, its label saying what failed; CONFIG gives
        // the one alert when it closes.
        if (i == 0)
            connect(button, &QPushButton::clicked, this, [this] { Read(); });
        else if (i == 1)
            connect(button, &QPushButton::clicked, this, [this] { Write(); });
        else
            connect(button, &QPushButton::clicked, this, &QDialog::close);
    }
}

Config_AT90S2313::Config_AT90S2313(const Chip_Context& context, QWidget* main_window)
    : Fuse_Window_Base(context, main_window, "frmConfig_AT90S2313", "Config fuse : AT90S2313", QSize(267, 143))
{
    SPIEN = new QCheckBox(AT90S2313_Fuse_Bits[0].Caption, this);
    SPIEN->setObjectName("chkSPIEN");
    SPIEN->setGeometry(32, 16, 228, 25);
    // Starts ticked, as Fuses_AT90S2313 does.
    SPIEN->setChecked(true);
    FSTRT = new QCheckBox(AT90S2313_Fuse_Bits[1].Caption, this);
    FSTRT->setObjectName("chkFSTRT");
    FSTRT->setGeometry(32, 40, 209, 25);
    // This text stands only until the opening read replaces it.
    Status_Label->setText("Fuse bit reading complete");
    Status_Label->setGeometry(16, 80, 233, 17);
    Add_Buttons(104, 80, QSize(73, 25));
}

void Config_AT90S2313::Read()
{
    // The boxes are seeded from the checkboxes. A failed read leaves them as they were, and
    // copying them back changes nothing but the label.
    Fuses_AT90S2313 boxes{SPIEN->isChecked(), FSTRT->isChecked()};
    const std::string status = Read_Fuse_AVR(Context, boxes);
    // An empty status means the guard refused, so nothing on screen changes.
    if (status.empty())
        return;
    SPIEN->setChecked(boxes.SPIEN);
    FSTRT->setChecked(boxes.FSTRT);
    Status_Label->setText(QString::fromStdString(status));
}

void Config_AT90S2313::Write()
{
    // A cancelled write gives "", so the label keeps its previous text.
    const std::string status = Write_Status(Write_Fuse_AVR(Context, {SPIEN->isChecked(), FSTRT->isChecked()}));
    if (!status.empty())
        Status_Label->setText(QString::fromStdString(status));
}

Config_ATTINY2313::Config_ATTINY2313(const Chip_Context& context, QWidget* main_window)
    : Fuse_Window_Base(context, main_window, "frmConfig_ATTINY2313", "Config fuse : ATTINY2313", QSize(401, 314))
{
    // Ties each group of eight to the checkbox array it fills.
    struct Frame {
        const char* Name;
        int Left;
        std::array<QCheckBox*, 8>* Boxes;
    };
    const Frame frames[] = {{"chkLow_Byte", 16, &Low}, {"chkHigh_Byte", 144, &High}, {"chkExtend_Byte", 272, &Extend}};
    for (size_t k = 0; k < 3; ++k) {
        const Frame& f = frames[k];
        const Fuse_Byte_Names& names = ATTINY2313_Fuse_Bytes[k];
        auto* group = new QGroupBox(names.Title, this);
        group->setGeometry(f.Left, 16, 113, 225);
        for (int i = 0; i < 8; ++i) {
            auto* box = new QCheckBox(names.Bits[size_t(i)], group);
            box->setObjectName(QString("%1_%2").arg(f.Name).arg(i));
            // Bit 7 is at the top. For example, i = 7 puts the box at y 24 and i = 0 puts it at y
            // 192, inside the group's height of 225.
            box->setGeometry(8, 24 + (7 - i) * 24, 100, 17);
            (*f.Boxes)[size_t(i)] = box;
        }
    }
    // Extended bits 1 to 7 have no name ("-"). They stay disabled and unticked, so Byte_Of writes
    // them as 1.
    for (int i = 1; i < 8; ++i) {
        Extend[size_t(i)]->setChecked(false);
        Extend[size_t(i)]->setEnabled(false);
    }
    // A placeholder that the first read overwrites unless the guard refuses.
    Status_Label->setText("Label1");
    Status_Label->setGeometry(16, 248, 369, 17);
    Add_Buttons(280, 128, QSize(113, 25));
}

// Snapshots all 24 checkboxes as booleans, indexed by bit.
Fuses_ATTINY2313 Config_ATTINY2313::Boxes_State() const
{
    Fuses_ATTINY2313 boxes;
    for (size_t i = 0; i < 8; ++i) {
        boxes.Low[i] = Low[i]->isChecked();
        boxes.High[i] = High[i]->isChecked();
        boxes.Extend[i] = Extend[i]->isChecked();
    }
    return boxes;
}

// Seeds the read from the current boxes, so a failed parse writes the same ticks back.
void Config_ATTINY2313::Read()
{
    Fuses_ATTINY2313 boxes = Boxes_State();
    const std::string status = Read_Fuse_ATTINY2313(Context, boxes);
    if (status.empty())
        return;
    for (size_t i = 0; i < 8; ++i) {
        Low[i]->setChecked(boxes.Low[i]);
        High[i]->setChecked(boxes.High[i]);
        Extend[i]->setChecked(boxes.Extend[i]);
    }
    Status_Label->setText(QString::fromStdString(status));
}

void Config_ATTINY2313::Write()
{
    const std::string status = Write_Status(Write_Fuse_ATTINY2313(Context, Boxes_State()));
    if (!status.empty())
        Status_Label->setText(QString::fromStdString(status));
}

// The unique_ptr owns the dialog and destroys it on return, once exec ends or at once when no
// window is shown.
void Open_Fuse_Window(QWidget* main_window, Fuse_Window kind, const Chip_Context& context)
{
    std::unique_ptr<Fuse_Window_Base> window;
    if (kind == Fuse_Window::frmConfig_AT90S2313)
        window = std::make_unique<Config_AT90S2313>(context, main_window);
    else if (kind == Fuse_Window::frmConfig_ATTINY2313)
        window = std::make_unique<Config_ATTINY2313>(context, main_window);
    else
        return;
    // Without a port, the read's alert 0 is swallowed by Alerts_Left and the window is never
    // shown, so CONFIG gives the alert itself.
    window->Read();
    if (context.Link.Port_Open())
        window->exec();
}

} // namespace kvd
