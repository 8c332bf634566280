// The two fuse windows, opened by CONFIG for Kestrel's two parts.
#pragma once
#include "fuse_logic.h"
#include "operator_dialogs.h"

#include <QDialog>

#include <array>

class QCheckBox;
class QLabel;
class QPushButton;

namespace kvd {

// A fuse window runs inside CONFIG, which tells the operator once, as the window
// closes, that the port went: the window's own exchanges leave alert 0 to it and pass
// every other question on.
class Port_Alert_Left_To_Config : public Operator_Dialogs {
public:
    explicit Port_Alert_Left_To_Config(Operator_Dialogs& dialogs) : Dialogs(dialogs) {}
    void Message_Box(const std::string& text) override { Dialogs.Message_Box(text); }
    void Show_Alert(int alert_no) override
    {
        if (alert_no != 0)
            Dialogs.Show_Alert(alert_no);
    }
    bool Confirm(const std::string& question) override { return Dialogs.Confirm(question); }
    std::string Open_File_Name() override { return Dialogs.Open_File_Name(); }
    std::string Save_File_Name() override { return Dialogs.Save_File_Name(); }
    std::string Input_Box(const std::string& prompt) override { return Dialogs.Input_Box(prompt); }

private:
    Operator_Dialogs& Dialogs;
};

class Fuse_Window_Base : public QDialog {
    Q_OBJECT
public:
    Fuse_Window_Base(const Chip_Context& context, QWidget* main_window, const QString& name, const QString& caption,
                     QSize size);
    // The window's read routine; opening runs it once before the window shows.
    virtual void Read() = 0;
    virtual void Write() = 0;

protected:
    void Add_Buttons(int top, int left_step, QSize size);
    Port_Alert_Left_To_Config Alerts_Left;
    Chip_Context Context;
    QLabel* Status_Label;
};

class Config_AT90S2313 : public Fuse_Window_Base {
    Q_OBJECT
public:
    Config_AT90S2313(const Chip_Context& context, QWidget* main_window);
    void Read() override;
    void Write() override;

private:
    QCheckBox* SPIEN;
    QCheckBox* FSTRT;
};

class Config_ATTINY2313 : public Fuse_Window_Base {
    Q_OBJECT
public:
    Config_ATTINY2313(const Chip_Context& context, QWidget* main_window);
    void Read() override;
    void Write() override;

private:
    Fuses_ATTINY2313 Boxes_State() const;
    std::array<QCheckBox*, 8> Low{}, High{}, Extend{};
};

// Shows the window of kind modally, after its first read; returns when it is closed,
// or at once when the port has gone.
void Open_Fuse_Window(QWidget* main_window, Fuse_Window kind, const Chip_Context& context);

} // namespace kvd
