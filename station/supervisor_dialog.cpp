/*
 * Asks a supervisor's badge and PIN for an act in a window-modal dialog, checks them through Check
 * and, once approved, closes and hands the answer to Approved. Enter in the badge field moves to
 * the PIN, and Enter in the PIN or the approve key tries the pair. A refusal shows its words,
 * announces them to accessibility tools and returns focus to the badge for an unknown badge, or to
 * the PIN otherwise. The dialog deletes itself once closed.
 */
#include "supervisor_dialog.h"

#include "station_state.h"
#include "station_texts.h"

#include <QAccessible>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kvd {

namespace T = Station_Texts;

namespace {
// Turns a station text into the words shown on screen in the current language.
QString Tr(const std::string& text) { return Station_Words(text, Station_Message::In::Shown); }
} // namespace

Supervisor_Dialog::Supervisor_Dialog(const QString& act,
                                     std::function<Supervisor_Answer(const std::string&, std::string&)> check,
                                     std::function<void(const Supervisor_Answer&)> approved, QWidget* parent)
    : QDialog(parent), Check(std::move(check)), Approved(std::move(approved))
{
    setObjectName("dlgSupervisor");
    setWindowTitle(Tr(T::Supervisor_Title));
    setWindowModality(Qt::WindowModal);
    // Accepting or cancelling also frees the dialog, so a caller must not keep its pointer once it
    // is shown.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    auto* asks = new QLabel(Tr(T::Supervisor_Asks).arg(act), this);
    asks->setObjectName("lblAct");
    asks->setWordWrap(true);
    layout->addWidget(asks);
    auto* form = new QFormLayout;
    Badge = new QLineEdit(this);
    Badge->setObjectName("txtBadge");
    Badge->setAccessibleName(Tr(T::Badge_Field));
    Pin = new QLineEdit(this);
    Pin->setObjectName("txtPin");
    Pin->setAccessibleName(Tr(T::Pin_Field));
    Pin->setEchoMode(QLineEdit::Password);
    form->addRow(Tr(T::Badge_Field), Badge);
    form->addRow(Tr(T::Pin_Field), Pin);
    layout->addLayout(form);
    Refusal = new QLabel(this);
    Refusal->setObjectName("lblRefusal");
    Refusal->setWordWrap(true);
    Refusal->setStyleSheet("color: #c62828");
    layout->addWidget(Refusal);
    auto* buttons = new QDialogButtonBox(this);
    // Not the accept role: the box would make it the default, which Enter in a field clicks too.
    QPushButton* approve = buttons->addButton(Tr(T::Approve), QDialogButtonBox::ActionRole);
    approve->setObjectName("cmdApprove");
    QPushButton* cancel = buttons->addButton(Tr(T::Cancel), QDialogButtonBox::RejectRole);
    cancel->setObjectName("cmdCancel");
    // Enter belongs to the fields: a badge scanned ends with it, and the PIN's is the approval.
    for (QPushButton* button : {approve, cancel}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    layout->addWidget(buttons);
    connect(Badge, &QLineEdit::returnPressed, Pin, qOverload<>(&QWidget::setFocus));
    connect(Pin, &QLineEdit::returnPressed, this, &Supervisor_Dialog::Try);
    connect(approve, &QPushButton::clicked, this, &Supervisor_Dialog::Try);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    Badge->setFocus();
}

void Supervisor_Dialog::Try()
{
    std::string pin = Pin->text().toStdString();
    // The field is emptied before the check, whatever the answer, so a refused try needs the PIN
    // typed again.
    Pin->clear();
    const Supervisor_Answer answer = Check(Badge->text().trimmed().toStdString(), pin);
    if (!answer.Approved()) {
        Refusal->setText(Refusal_Words(answer).Shown());
        Refusal->setAccessibleName(Refusal->text());
        // Screen readers only speak the new refusal when told its name changed.
        QAccessibleEvent event(Refusal, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
        (answer.What == Supervisor_Answer::Kind::Unknown_Badge ? Badge : Pin)->setFocus();
        return;
    }
    // The dialog closes before Approved runs, so what Approved opens is not held behind this modal
    // window.
    accept();
    Approved(answer);
}

} // namespace kvd
