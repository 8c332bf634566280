#include "port_lock.h"

#include "link_texts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kvd {

namespace T = Link_Texts;

namespace {

// The system's folder for device locks, where every user may write; else the temporary folder.
QString Lock_Folder()
{
    const QString system = QStringLiteral("/run/lock");
    return ::access(QFile::encodeName(system).constData(), W_OK | X_OK) == 0 ? system : QDir::tempPath();
}

} // namespace

// One file per device, named after the device the port leads to, so that two names of one
// board (COM1 and the device behind it) meet at one lock, and after the moment the system
// made that device, so that a device made anew under an old name meets a lock of its own.
QString Port_Lock::Path(const QString& device)
{
    const QString canonical = QFileInfo(device).canonicalFilePath();
    QString name = canonical.isEmpty() ? QDir::cleanPath(QFileInfo(device).absoluteFilePath()) : canonical;
    struct stat made {};
    if (::stat(QFile::encodeName(name).constData(), &made) == 0)
        name += QStringLiteral("@%1.%2").arg(made.st_ctim.tv_sec).arg(made.st_ctim.tv_nsec, 9, 10, QChar('0'));
    name.replace('/', '_');
    return QDir(Lock_Folder()).filePath("kvd738-hold" + name);
}

namespace {

// "Station (process 4711)", from the words the holder wrote: its name, a space, its process.
std::string Holder_Named(int descriptor)
{
    char text[256];
    const ssize_t count = ::pread(descriptor, text, sizeof text - 1, 0);
    const QString words = QString::fromUtf8(text, count > 0 ? int(count) : 0).trimmed();
    const qsizetype space = words.lastIndexOf(' ');
    bool number = false;
    const qint64 process = space > 0 ? words.mid(space + 1).toLongLong(&number) : 0;
    if (!number)
        return T::Unknown_Holder;
    return QString::fromStdString(T::Port_Holder).arg(words.left(space)).arg(process).toStdString();
}

} // namespace

std::unique_ptr<Port_Lock> Port_Lock::Take(const QString& device, std::string& holder)
{
    const QString path = Path(device);
    const auto fault = [&](int error) {
        holder = QString::fromStdString(T::Lock_File_Fault).arg(path, QString::fromLocal8Bit(std::strerror(error))).toStdString();
        return nullptr;
    };
    for (;;) {
        // Close on exec: a program this one starts must not keep the board after it ends.
        const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (descriptor < 0)
            return fault(errno);
        ::fchmod(descriptor, 0666); // whatever the umask: the next holder may be another user
        if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            holder = error == EWOULDBLOCK ? Holder_Named(descriptor) : std::string();
            ::close(descriptor);
            return holder.empty() ? fault(error) : nullptr;
        }
        // The last holder removes the file as it lets go: a lock taken on a file no longer
        // under its name holds nothing, and the name is tried again.
        struct stat locked {}, named {};
        if (::fstat(descriptor, &locked) == 0 && ::stat(QFile::encodeName(path).constData(), &named) == 0
            && locked.st_dev == named.st_dev && locked.st_ino == named.st_ino) {
            const QByteArray words = (QCoreApplication::applicationName() + ' '
                                      + QString::number(QCoreApplication::applicationPid()) + '\n')
                                         .toUtf8();
            if (::ftruncate(descriptor, 0) != 0 || ::pwrite(descriptor, words.constData(), size_t(words.size()), 0) < 0) {
                const int error = errno;
                ::close(descriptor);
                return fault(error);
            }
            return std::unique_ptr<Port_Lock>(new Port_Lock(descriptor, path));
        }
        ::close(descriptor);
    }
}

// The file goes while still locked, so that no one takes a lock on it after this one; one
// who opened it before takes a lock on a file that is gone and tries the name again.
Port_Lock::~Port_Lock()
{
    ::unlink(QFile::encodeName(File).constData());
    ::close(Descriptor);
}

} // namespace kvd
