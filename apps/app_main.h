// What every program's main does: the window of its family, started and shown.
#pragma once
#include "main_window.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace kvd {

// A program with a window, as the start every program shares needs it.
struct Window_Program {
    QString Name;
    // What the program takes after its options, for --help: "" for nothing.
    QString Argument, Argument_Help;
    // Options of the program's own, beside those every program takes.
    QList<QCommandLineOption> Options;
    // The window, made once the application has taken its own options, from the command
    // line as read (what followed the options: its positional arguments).
    std::function<std::unique_ptr<QWidget>(const QCommandLineParser& parser)> Make;
    // Once the window is shown; none for nothing.
    std::function<void(QWidget& window)> Shown;
};

// Options: --screenshot FILE saves the window as a picture once it has started and ends
// the program (for machines without a display).
int Run_Window_Program(int argc, char** argv, const Window_Program& program);

// Options: --screenshot FILE saves the window as a picture once it has started and ends
// the program (for machines without a display).
int Run_Program(int argc, char** argv, const Device_Family& family);

} // namespace kvd
