// dlgSupervisor: a supervisor's badge and PIN, asked before an act that changes what the
// line does. It checks through the station and stays open on a refusal, saying why.
#pragma once
#include "supervisors.h"

#include <QDialog>

#include <functional>
#include <string>

class QLabel;
class QLineEdit;

namespace kvd {

class Supervisor_Dialog : public QDialog {
    Q_OBJECT
public:
    // act: what is asked, in the operator's language; check: the station's check of a badge
    // and PIN; approved: told once one is approved, after the dialog has closed.
    Supervisor_Dialog(const QString& act, std::function<Supervisor_Answer(const std::string&, std::string&)> check,
                      std::function<void(const Supervisor_Answer&)> approved, QWidget* parent);

private:
    void Try();

    std::function<Supervisor_Answer(const std::string&, std::string&)> Check;
    std::function<void(const Supervisor_Answer&)> Approved;
    QLineEdit *Badge, *Pin;
    QLabel* Refusal;
};

} // namespace kvd
