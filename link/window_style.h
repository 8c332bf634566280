// What every window of the programs shares: the font its layout is made for, and
// where a dialog of the main window opens.
#pragma once
#include <QFont>
#include <QWidget>

namespace kvd {

// The places and sizes of the controls are those of an 8-point interface font.
inline void Use_Interface_Font(QWidget* window)
{
    QFont font = window->font();
    font.setPointSizeF(8);
    window->setFont(font);
}

// Puts window's centre on the main window's centre; without a main window it stays put.
inline void Centre_Over(QWidget* window, const QWidget* main_window)
{
    if (!main_window)
        return;
    const QRect main = main_window->frameGeometry();
    window->move(main.left() + main.width() / 2 - window->width() / 2,
                 main.top() + main.height() / 2 - window->height() / 2);
}

} // namespace kvd
