// What every program's main does: the window of its family, started and shown.
#pragma once
#include "main_window.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <string>

namespace kvd {

// A program with a window, as the start every program shares needs it.
struct Window_Program {
    QString Name;
    // What the program takes after its options, for --help: "" for nothing.
    QString Argument, Argument_Help;
    // Options of its own, beside --screenshot.
    QList<QCommandLineOption> Options;
    // Checks them before any window: "" or why the command line cannot run (exit 2).
    std::function<std::string(const QCommandLineParser& parser)> Check;
    // The window, made once the application has taken its own options, from what followed
    // them; none ends the program with exit code 3, once the maker has said why.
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
