// GoogleTest under a Qt application, so that serial ports and timers work, and under
// a widget application where a test shows windows.
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#ifdef KVD_TEST_WIDGETS
#include <QApplication>
using Test_Application = QApplication;
#else
#include <QCoreApplication>
using Test_Application = QCoreApplication;
#endif

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // What the programs keep in the user's data folder (a production log's journal) goes
    // to a folder of the test run's own, for the tests and the programs they start.
    QTemporaryDir user_data;
    qputenv("XDG_DATA_HOME", user_data.path().toLocal8Bit());
    Test_Application app(argc, argv);
    // The user's own COM table and ports folder are no test's to read or change: each
    // test process, and every program it starts, has a configuration of its own.
    const QTemporaryDir configuration;
    if (!configuration.isValid())
        return 1;
    qputenv("KVD738_CONFIG_DIR", QFile::encodeName(configuration.path()));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
