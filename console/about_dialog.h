// frmAbout: the program, its board and its version.
#pragma once
#include <QDialog>

namespace kvd {

class About_Dialog : public QDialog {
    Q_OBJECT
public:
    explicit About_Dialog(QWidget* main_window);
};

} // namespace kvd
