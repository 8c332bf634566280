// A board's hold is the device's, whatever the name it is reached by, and only for as long
// as that device lasts: a pseudo-terminal's number given again is another board.
#include "port_lock.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <vector>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

namespace kvd {
namespace {

// A new pseudo-terminal: its master, and the name of the device a program opens.
int Open_Terminal(QString& name)
{
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master >= 0 && ::grantpt(master) == 0 && ::unlockpt(master) == 0)
        name = QString::fromLocal8Bit(::ptsname(master));
    return master;
}

TEST(Port_Lock, Holds_A_Device_Under_Every_Name_And_Not_A_Device_Made_Anew_Under_Its_Name)
{
    QString device;
    const int master = Open_Terminal(device);
    ASSERT_FALSE(device.isEmpty());
    QTemporaryDir folder;
    const QString com1 = folder.filePath("COM1");
    ASSERT_TRUE(QFile::link(device, com1));

    std::string holder;
    std::unique_ptr<Port_Lock> held = Port_Lock::Take(com1, holder);
    ASSERT_TRUE(held) << holder;
    EXPECT_FALSE(Port_Lock::Take(device, holder)) << "the device behind COM1 is the same board";
    EXPECT_EQ(holder, QString("%1 (process %2)")
                          .arg(QCoreApplication::applicationName())
                          .arg(QCoreApplication::applicationPid())
                          .toStdString());

    // The board goes while its hold lasts, and the system gives its number to the next
    // terminal (the lowest free one; another program may take it first, hence the search).
    ::close(master);
    QThread::msleep(20); // a device's making is timed to the system clock's tick
    std::vector<int> others;
    int again = -1;
    for (int tries = 0; tries < 64 && again < 0; ++tries) {
        QString name;
        const int next = Open_Terminal(name);
        ASSERT_GE(next, 0);
        if (name == device)
            again = next;
        else
            others.push_back(next);
    }
    for (int other : others)
        ::close(other);
    if (again < 0)
        GTEST_SKIP() << "other programs kept " << device.toStdString() << " busy";
    std::unique_ptr<Port_Lock> anew = Port_Lock::Take(com1, holder);
    EXPECT_TRUE(anew) << "the old board's hold refused the new one: " << holder;

    // Letting go leaves no file behind, and the board can be held again.
    const QString file = Port_Lock::Path(device);
    EXPECT_TRUE(QFile::exists(file));
    anew.reset();
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_TRUE(Port_Lock::Take(device, holder)) << holder;
    ::close(again);
}

} // namespace
} // namespace kvd
