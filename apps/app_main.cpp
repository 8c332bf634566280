#include "app_main.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QPixmap>
#include <QTimer>

#include <cstdio>

namespace kvd {

int Run_Program(int argc, char** argv, const Device_Family& family)
{
    QCoreApplication::setApplicationName(family.Program_Name);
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

    QApplication app(argc, argv);
    parser.process(app);
    const QString screenshot = parser.value(screenshot_option);

    Main_Window window(family, Settings_Path(family.Settings_File));
    window.show();
    window.Start();
    if (!screenshot.isEmpty()) {
        QTimer::singleShot(1500, &window, [&] {
            const bool saved = window.grab().save(screenshot);
            std::printf(saved ? "screenshot saved: %s\n" : "screenshot failed: %s\n", qPrintable(screenshot));
            window.close();
        });
    }
    return app.exec();
}

} // namespace kvd
