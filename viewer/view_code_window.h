// frmView_Code: the buffer viewer and its byte editor.
#pragma once
#include <QDialog>

#include <cstdint>

class QLabel;
class QTableView;

namespace kvd {

class Code_View_Model;
class Operation_Status;
class Operator_Dialogs;
struct Program_State;

class View_Code_Window : public QDialog {
    Q_OBJECT
public:
    View_Code_Window(Program_State& state, Operator_Dialogs& dialogs, Operation_Status& status, QWidget* main_window);

    // Fills the grid from the buffer: one model reset, with the status text and the
    // progress bar ending as a row-by-row fill would leave them.
    void Load_Grid();
    // The buffer's CRC-32 and sum over the part: the window calls it after every load,
    // read and edit.
    void Show_Checksums();
    QString Shown_Checksums() const;
    // Makes the byte at address the current cell, in sight.
    void Show_Address(int32_t address);
    QTableView* Grid() const { return Table; }
    Code_View_Model* Model() const { return View_Model; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Edit_Current();

    Program_State& State;
    Operator_Dialogs& Dialogs;
    Operation_Status& Status;
    QTableView* Table;
    Code_View_Model* View_Model;
    QLabel* Checksums_Label;
};

} // namespace kvd
