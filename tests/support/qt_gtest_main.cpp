// GoogleTest under a Qt application, so that serial ports and timers work, and under
// a widget application where a test shows windows.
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
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
