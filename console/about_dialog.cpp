#include "about_dialog.h"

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
    setFixedSize(322, 166);

    auto* logo = new QLabel(this);
    logo->setObjectName("picLogo");
    logo->setGeometry(12, 12, 48, 48);
    logo->setPixmap(style()->standardIcon(QStyle::SP_DriveHDIcon).pixmap(48, 48));

    auto* text = new QPlainTextEdit(this);
    text->setObjectName("txtAbout");
    text->setReadOnly(true);
    text->setGeometry(72, 12, 238, 62);
    text->setPlainText("This program is support for the\n KVD-738 programmer.        \n"
                       "The programmer is communication via the PC serial port");

    QFont bold = font();
    bold.setBold(true);
    auto* title = new QLabel("KVD-738 Programmer Software", this);
    title->setObjectName("lblTitle");
    title->setFont(bold);
    title->setGeometry(12, 84, 200, 17);
    auto* version = new QLabel("Version 1.0.1", this);
    version->setObjectName("lblVersion");
    version->setFont(bold);
    version->setGeometry(220, 84, 96, 17);

    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setGeometry(8, 112, 306, 2);

    auto* ok = new QPushButton("OK", this);
    ok->setObjectName("cmdOK");
    ok->setGeometry(226, 126, 84, 28);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    if (main_window) {
        const QRect main = main_window->frameGeometry();
        move(main.left() + main.width() / 2 - width() / 2, main.top() + main.height() / 2 - height() / 2);
    }
}

} // namespace kvd
