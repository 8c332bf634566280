/*
 * Builds the alert window at fixed pixel places: a warning icon, a word-wrapped message, a
 * separator and an OK button that accepts. Set_Message chooses one of the two Link_Texts alerts.
 * Show_Alert makes a fresh dialog for each call, centres it on the main window and blocks in
 * exec() until it is closed.
 */
#include "alert_dialog.h"

#include "window_style.h"
#include "link_texts.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

namespace kvd {

Alert_Dialog::Alert_Dialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName("frmAlert_Dialog");
    setWindowTitle(QString::fromStdString(Link_Texts::Alert_Caption));
    // The size is fixed, and the geometries below are set for the 8-point interface font applied
    // next.
    setFixedSize(272, 103);
    Use_Interface_Font(this);

    auto* picture = new QLabel(this);
    picture->setObjectName("imgAlert");
    picture->setGeometry(8, 8, 39, 39);
    // The style's standard warning icon is drawn at 32×32, centred in a 39-pixel box.
    picture->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
    picture->setAlignment(Qt::AlignCenter);

    // The label is kept as a member because both Set_Message and Message use it.
    Label = new QLabel(this);
    Label->setObjectName("lblAlert_Information");
    // A line longer than the label goes on to the next one rather than off its edge.
    Label->setGeometry(51, 4, 217, 50);
    Label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label->setWordWrap(true);

    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setGeometry(8, 56, 256, 2);

    auto* ok = new QPushButton("OK", this);
    ok->setObjectName("OKButton");
    ok->setGeometry(184, 66, 81, 27);
    // As the default button, OK is pressed by Enter, and accept() closes the dialog.
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

void Alert_Dialog::Set_Message(int alert_no)
{
    // Alert 0 is no port and alert 1 is no board. Any other number gives nullptr and leaves the
    // label unchanged.
    const std::string* text = alert_no == 0 ? &Link_Texts::Alert_No_Port
                              : alert_no == 1 ? &Link_Texts::Alert_No_Board
                                              : nullptr;
    if (text) // the label breaks lines at line feeds, the system's texts carry carriage returns
        Label->setText(QString::fromStdString(*text).replace('\r', '\n'));
}

QString Alert_Dialog::Message() const { return Label->text(); }

void Show_Alert(QWidget* main_window, int alert_no)
{
    // The dialog lives on the stack and is destroyed when exec() returns and this function ends.
    Alert_Dialog dialog(main_window);
    dialog.Set_Message(alert_no);
    Centre_Over(&dialog, main_window);
    dialog.exec();
}

} // namespace kvd
