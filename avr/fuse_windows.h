// The two fuse windows, opened by CONFIG for Kestrel's two parts.
#pragma once
#include "fuse_logic.h"

#include <QDialog>

#include <array>

class QCheckBox;
class QLabel;
class QPushButton;

namespace kvd {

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

// Shows the window of kind modally, after its first read; returns when it is closed.
void Open_Fuse_Window(QWidget* main_window, Fuse_Window kind, const Chip_Context& context);

} // namespace kvd
