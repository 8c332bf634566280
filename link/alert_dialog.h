// The two-message alert window: no port open, or no board answering.
#pragma once
#include <QDialog>

class QLabel;

namespace kvd {

class Alert_Dialog : public QDialog {
    Q_OBJECT
public:
    explicit Alert_Dialog(QWidget* parent = nullptr);
    // 0 or 1; any other number leaves the text as it was.
    void Set_Message(int alert_no);
    QString Message() const;

private:
    QLabel* Label;
};

// Shows alert 0 or 1 centred on the main window and returns when it is closed.
void Show_Alert(QWidget* main_window, int alert_no);

} // namespace kvd
