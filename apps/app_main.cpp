#include "app_main.h"

#include <QApplication>
#include <QPixmap>
#include <QTimer>

#include <cstdio>

namespace kvd {

int Run_Program(int argc, char** argv, const Device_Family& family)
{
    QApplication app(argc, argv);
    app.setApplicationName(family.Program_Name);
    QString screenshot;
    const QStringList arguments = app.arguments();
    const int at = int(arguments.indexOf("--screenshot"));
    if (at >= 0 && at + 1 < arguments.size())
        screenshot = arguments[at + 1];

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
