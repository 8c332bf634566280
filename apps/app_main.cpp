#include "app_main.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDialog>
#include <QPainter>
#include <QPixmap>
#include <QTimer>

#include <cstdio>

namespace kvd {

namespace {

// The other windows on show: a dialog up over the main window.
QList<QWidget*> Windows_Over(const QWidget& window)
{
    QList<QWidget*> over;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top != &window && top->isVisible())
            over << top;
    return over;
}

// The window and every dialog over it, each where it stands, as the screen shows them.
// Each window paints itself, so the picture needs no screen to grab from.
QPixmap Picture_Of(QWidget& window)
{
    const QList<QWidget*> over = Windows_Over(window);
    QRect area = window.geometry();
    for (const QWidget* top : over)
        area |= top->geometry();
    QPixmap picture(area.size());
    picture.fill(Qt::black);
    QPainter painter(&picture);
    painter.drawPixmap(window.geometry().topLeft() - area.topLeft(), window.grab());
    for (QWidget* top : over)
        painter.drawPixmap(top->geometry().topLeft() - area.topLeft(), top->grab());
    return picture;
}

// Every dialog on show gets its safe answer (no file, nothing confirmed), as closing it would.
void Dismiss_Dialogs(const QWidget& window)
{
    for (QWidget* top : Windows_Over(window))
        if (auto* dialog = qobject_cast<QDialog*>(top))
            dialog->reject();
}

} // namespace

int Run_Window_Program(int argc, char** argv, const Window_Program& program)
{
    QCoreApplication::setApplicationName(program.Name);
    QCoreApplication::setApplicationVersion(KVD738_VERSION);
    QCommandLineParser parser;
    parser.setApplicationDescription("The " + QCoreApplication::applicationName()
                                     + " window of the KVD-738 device-programmer board.");
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption screenshot_option(
        "screenshot", "Save the window as a picture once it has started, then end (for machines without a display).",
        "FILE");
    parser.addOption(screenshot_option);
    parser.addOptions(program.Options);
    if (!program.Argument.isEmpty())
        parser.addPositionalArgument(program.Argument, program.Argument_Help, "[" + program.Argument + "]");
    // Answered before the window system is asked for, so that they need no display; the
    // other options wait until the application has taken its own (-platform …) out.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    parser.parse(arguments);
    if (parser.isSet(version) || parser.isSet(help)) {
        QCoreApplication core(argc, argv); // so that the help names the program as it was called
        parser.isSet(version) ? parser.showVersion() : parser.showHelp();
    }
    if (program.Check)
        if (const std::string why = program.Check(parser); !why.empty()) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(program.Name), why.c_str());
            return 2;
        }

    QApplication app(argc, argv);
    parser.process(app);
    const QString screenshot = parser.value(screenshot_option);

    const std::unique_ptr<QWidget> made = program.Make(parser);
    if (!made)
        return 3;
    QWidget& window = *made;
    // The picture is taken on a timer that also runs inside a dialog's own loop: a first
    // start's settings message is up before the start-up ends.
    bool taken = false, saved = false;
    if (!screenshot.isEmpty()) {
        QTimer::singleShot(1500, &window, [&] {
            saved = Picture_Of(window).save(screenshot);
            taken = true;
            std::printf(saved ? "screenshot saved: %s\n" : "screenshot failed: %s\n", qPrintable(screenshot));
            std::fflush(stdout);
            // This dialog, and any that the rest of the start-up raises, must not hold the program.
            auto* dismiss = new QTimer(&window);
            QObject::connect(dismiss, &QTimer::timeout, &window, [&] { Dismiss_Dialogs(window); });
            dismiss->start(50);
            Dismiss_Dialogs(window);
            window.close();
        });
    }
    window.show();
    if (program.Shown)
        program.Shown(window);
    if (taken) // during the start-up, inside a dialog: the main loop has nothing left to do
        return saved ? 0 : 1;
    const int code = app.exec();
    return taken && !saved ? 1 : code;
}

int Run_Program(int argc, char** argv, const Device_Family& family)
{
    Window_Program program;
    program.Name = family.Program_Name;
    program.Make = [&family](const QCommandLineParser&) -> std::unique_ptr<QWidget> {
        return std::make_unique<Main_Window>(family,
                                             Settings_Path(family.Settings_File, QCoreApplication::applicationDirPath()));
    };
    program.Shown = [](QWidget& window) { static_cast<Main_Window&>(window).Start(); };
    return Run_Window_Program(argc, argv, program);
}

} // namespace kvd
