#include "port_names.h"

#include <QDir>
#include <QStandardPaths>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kvd {

QString Port_Folder()
{
    const QByteArray folder = qgetenv("KVD738_PORT_DIR");
    if (!folder.isEmpty())
        return QString::fromLocal8Bit(folder);
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)).filePath("kvd738/ports");
}

QString Port_Path(int n)
{
#ifdef Q_OS_WIN
    return QString("COM%1").arg(n);
#else
    const QString link = QDir(Port_Folder()).filePath(QString("COM%1").arg(n));
    struct stat entry {};
    // The entry itself counts, so a dangling link means "no such port", not /dev/ttyS.
    if (::lstat(QFile::encodeName(link).constData(), &entry) == 0)
        return link;
    return QString("/dev/ttyS%1").arg(n - 1);
#endif
}

bool Com_Port_Exists(int n)
{
    if (n < 1 || n > 8)
        return false;
#ifdef Q_OS_WIN
    const QByteArray name = ("\\\\.\\COM" + QString::number(n)).toLocal8Bit();
    HANDLE handle = CreateFileA(name.constData(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(handle);
    return true;
#else
    const QByteArray path = QFile::encodeName(Port_Path(n));
    struct stat device {};
    if (::stat(path.constData(), &device) != 0 || !S_ISCHR(device.st_mode))
        return false;
    const int fd = ::open(path.constData(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
#endif
}

} // namespace kvd
