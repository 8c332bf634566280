/*
 * Builds the fixed-size About box by hand with absolute geometry. It holds a stock drive icon as
 * its logo, a read-only text box, bold title and version labels, a sunken rule and a default OK
 * button that accepts the dialog. The box is centred over the window passed in.
 */
#include "about_dialog.h"

#include "window_style.h"

#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>

namespace kvd {

About_Dialog::About_Dialog(QWidget* main_window)
    : QDialog(main_window, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName("frmAbout");
    setWindowTitle("About KVD-738");
    // The fixed size and MSWindowsFixedSizeDialogHint keep the box from being resized; every child
    // below is placed in pixels inside this 322 by 166 area.
    setFixedSize(322, 166);
    Use_Interface_Font(this);

    auto* logo = new QLabel(this);
    logo->setObjectName("picLogo");
    logo->setGeometry(12, 12, 48, 48);
    logo->setPixmap(style()->standardIcon(QStyle::SP_DriveHDIcon).pixmap(48, 48));

    auto* text = new QPlainTextEdit(this);
    text->setObjectName("txtAbout");
    text->setReadOnly(true);
    text->setGeometry(68, 8, 246, 70);
    // With both scroll bars off, the text must fit its 246 by 70 box.
    text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    text->setPlainText("This program is support for the\n KVD-738 programmer.        \n"
                       "The programmer is communication via the PC serial port");

    QFont bold = font();
    bold.setBold(true);
    auto* title = new QLabel("KVD-738 Programmer Software", this);
    title->setObjectName("lblTitle");
    title->setFont(bold);
    title->setGeometry(12, 84, 212, 17);
    auto* version = new QLabel("Version 1.0.1", this);
    version->setObjectName("lblVersion");
    version->setFont(bold);
    version->setGeometry(228, 84, 90, 17);

    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setGeometry(8, 112, 306, 2);

    auto* ok = new QPushButton("OK", this);
    ok->setObjectName("cmdOK");
    ok->setGeometry(226, 126, 84, 28);
    // As the default button, OK is pressed by Enter.
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    // Centring comes last, over main_window.
    Centre_Over(this, main_window);
}

} // namespace kvd
