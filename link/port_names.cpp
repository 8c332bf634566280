#include "port_names.h"

#include "link_texts.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QSerialPortInfo>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <tuple>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kvd {

namespace {

const QString By_Id_Folder = "/dev/serial/by-id/";

// Adapters by id first: their names stay the same whichever socket they are plugged
// into. Then the kinds of node a board is found on, in the order it most likely is.
auto Order_Key(const Serial_Device& device)
{
    if (device.Path.startsWith(By_Id_Folder))
        return std::make_tuple(0, device.Path, 0);
    const QString name = QFileInfo(device.Path).fileName();
    qsizetype digits = name.size();
    while (digits > 0 && name[digits - 1].isDigit())
        --digits;
    const QString stem = name.left(digits);
    const int rank = stem == "ttyACM" ? 1 : stem == "ttyUSB" ? 2 : stem == "ttyS" ? 3 : 4;
    return std::make_tuple(rank, stem, name.mid(digits).toInt());
}

} // namespace

QString Port_Folder()
{
    const QByteArray folder = qgetenv("KVD738_PORT_DIR");
    if (!folder.isEmpty())
        return QString::fromLocal8Bit(folder);
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)).filePath("kvd738/ports");
}

std::vector<Serial_Device> Machine_Serial_Devices()
{
    std::vector<Serial_Device> devices;
    const QDir by_id(By_Id_Folder);
    for (const QFileInfo& entry : by_id.entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
        devices.push_back({entry.absoluteFilePath(), entry.canonicalFilePath()});
    for (const QSerialPortInfo& port : QSerialPortInfo::availablePorts())
        devices.push_back({port.systemLocation(), QFileInfo(port.systemLocation()).canonicalFilePath()});
    return devices;
}

Com_Routes Route_Com_Ports(const QString& folder, std::vector<Serial_Device> machine)
{
    Com_Routes routes;
    QSet<QString> reached; // device nodes that some item already leads to
    std::vector<int> free_items;
    for (int n = 1; n <= Com_Count; ++n) {
        const QFileInfo link(QDir(folder).filePath(QString("COM%1").arg(n)));
        // The entry itself counts, so a dangling link means "no such port", not the next device.
        if (link.exists() || link.isSymLink()) {
            routes[n - 1] = {link.filePath(), true};
            if (!link.canonicalFilePath().isEmpty())
                reached.insert(link.canonicalFilePath());
        } else {
            free_items.push_back(n);
        }
    }
    std::stable_sort(machine.begin(), machine.end(),
                     [](const Serial_Device& a, const Serial_Device& b) { return Order_Key(a) < Order_Key(b); });
    auto next_free = free_items.begin();
    for (const Serial_Device& device : machine) {
        if (next_free == free_items.end())
            break;
        if (!device.Node.isEmpty()) {
            if (reached.contains(device.Node))
                continue;
            reached.insert(device.Node);
        }
        routes[*next_free++ - 1] = {device.Path, false};
    }
    return routes;
}

Com_Routes Com_Port_Routes()
{
#ifdef Q_OS_WIN
    Com_Routes routes;
    for (int n = 1; n <= Com_Count; ++n)
        routes[n - 1] = {QString("COM%1").arg(n), false};
    return routes;
#else
    return Route_Com_Ports(Port_Folder(), Machine_Serial_Devices());
#endif
}

QString Port_Path(int n)
{
    if (n < 1 || n > Com_Count)
        return {};
    return Com_Port_Routes()[n - 1].Path;
}

bool Com_Port_Exists(const Com_Route& route)
{
    if (route.Path.isEmpty())
        return false;
#ifdef Q_OS_WIN
    const QByteArray name = ("\\\\.\\" + route.Path).toLocal8Bit();
    HANDLE handle = CreateFileA(name.constData(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(handle);
    return true;
#else
    if (!route.From_Folder)
        return true;
    const QByteArray path = QFile::encodeName(route.Path);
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

bool Com_Port_Exists(int n)
{
    if (n < 1 || n > Com_Count)
        return false;
    return Com_Port_Exists(Com_Port_Routes()[n - 1]);
}

QString Group_To_Join(const QString& path)
{
#ifdef Q_OS_WIN
    Q_UNUSED(path);
    return {};
#else
    // Asked with the caller's own rights, as the open was, so root is not told to join a group;
    // and only a group that may read and write the device is worth joining.
    const QByteArray name = QFile::encodeName(path);
    struct stat device {};
    if (::faccessat(AT_FDCWD, name.constData(), R_OK | W_OK, AT_EACCESS) != 0 && errno == EACCES
        && ::stat(name.constData(), &device) == 0 && (device.st_mode & (S_IRGRP | S_IWGRP)) == (S_IRGRP | S_IWGRP)) {
        const group* owner = ::getgrgid(device.st_gid);
        return owner ? QString::fromLocal8Bit(owner->gr_name) : QString::number(device.st_gid);
    }
    return {};
#endif
}

std::string Cannot_Open_Text(int n, const QString& path, const QString& reason)
{
    auto line = [](const std::string& text) { return QString::fromStdString(text); };
    QString text = line(Link_Texts::Cannot_Open);
    if (path.isEmpty())
        return (text + '\n' + line(Link_Texts::No_Device).arg(n)).toStdString();
    text += '\n' + line(Link_Texts::Device_Reason).arg(path, reason);
    if (const QString group_name = Group_To_Join(path); !group_name.isEmpty()) {
        const QString node = QFileInfo(path).canonicalFilePath();
        text += '\n' + line(Link_Texts::Join_Group).arg(group_name, node.isEmpty() ? path : node);
    }
    return text.toStdString();
}

} // namespace kvd
