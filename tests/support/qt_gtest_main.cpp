// GoogleTest under a Qt application, so that serial ports and timers work, and under
// a widget application where a test shows windows.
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
    Test_Application app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
