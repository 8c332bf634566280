// The font every window is laid out for: the places and sizes of the controls are
// those of an 8-point interface font.
#pragma once
#include <QFont>
#include <QWidget>

namespace kvd {

inline void Use_Interface_Font(QWidget* window)
{
    QFont font = window->font();
    font.setPointSizeF(8);
    window->setFont(font);
}

} // namespace kvd
