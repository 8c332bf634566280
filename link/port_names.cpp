#include "port_names.h"

#include "link_texts.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QRegularExpression>
#include <QSaveFile>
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

// Adapters first: their names stay the same whichever socket they are plugged into.
// Then the kinds of node a board is found on, in the order it most likely is.
auto Order_Key(const Serial_Device& device)
{
    if (!device.Adapter.isEmpty())
        return std::make_tuple(0, device.Adapter, 0);
    const QString name = QFileInfo(device.Path).fileName();
    qsizetype digits = name.size();
    while (digits > 0 && name[digits - 1].isDigit())
        --digits;
    const QString stem = name.left(digits);
    const int rank = stem == "ttyACM" ? 1 : stem == "ttyUSB" ? 2 : stem == "ttyS" ? 3 : 4;
    return std::make_tuple(rank, stem, name.mid(digits).toInt());
}

QString Folder_From(const char* variable, const QString& otherwise)
{
    const QByteArray folder = qgetenv(variable);
    return folder.isEmpty() ? otherwise : QString::fromLocal8Bit(folder);
}

// The link COMn in the folder. The entry itself counts, so that a dangling link means
// "no such port", not the next device.
QFileInfo Folder_Link(const QString& folder, int n) { return QFileInfo(QDir(folder).filePath(QString("COM%1").arg(n))); }
bool Has_Link(const QFileInfo& link) { return link.exists() || link.isSymLink(); }

const QString Table_Line = QStringLiteral("COM%1=%2");

QByteArray Table_Text(const Com_Table& table)
{
    QString text = QString::fromStdString(Link_Texts::Com_Table_Heading) + '\n';
    for (int n = 1; n <= Com_Count; ++n)
        if (!table[size_t(n - 1)].isEmpty())
            text += Table_Line.arg(n).arg(table[size_t(n - 1)]) + '\n';
    return text.toUtf8();
}

// The adapters of the machine that the table has no number for, in the order they get
// one. An adapter a link already reaches needs none: the link is its number.
std::vector<QString> New_Adapters(const QString& folder, std::vector<Serial_Device> machine, const Com_Table& table)
{
    QSet<QString> linked;
    for (int n = 1; n <= Com_Count; ++n)
        if (const QFileInfo link = Folder_Link(folder, n); !link.canonicalFilePath().isEmpty())
            linked.insert(link.canonicalFilePath());
    std::stable_sort(machine.begin(), machine.end(),
                     [](const Serial_Device& a, const Serial_Device& b) { return Order_Key(a) < Order_Key(b); });
    std::vector<QString> fresh;
    for (const Serial_Device& device : machine)
        if (!device.Adapter.isEmpty() && !linked.contains(device.Node)
            && std::find(table.begin(), table.end(), device.Adapter) == table.end())
            fresh.push_back(device.Adapter);
    return fresh;
}

// Gives each adapter the lowest number kept for none and not an item's link; an
// adapter met when every number is taken stays without one.
void Give_Numbers(Com_Table& table, const QString& folder, const std::vector<QString>& adapters)
{
    auto next = adapters.begin();
    for (int n = 1; n <= Com_Count && next != adapters.end(); ++n)
        if (table[size_t(n - 1)].isEmpty() && !Has_Link(Folder_Link(folder, n)))
            table[size_t(n - 1)] = *next++;
}

} // namespace

QString Suite_Config_Folder()
{
    return Folder_From("KVD738_CONFIG_DIR",
                       QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)).filePath("kvd738"));
}

QString Port_Folder() { return Folder_From("KVD738_PORT_DIR", QDir(Suite_Config_Folder()).filePath("ports")); }

QString Com_Table_Path() { return QDir(Suite_Config_Folder()).filePath("com_ports"); }

QString Adapter_Folder() { return Folder_From("KVD738_BY_ID_DIR", "/dev/serial/by-id"); }

std::vector<Serial_Device> Machine_Serial_Devices()
{
    std::vector<Serial_Device> devices;
    const QDir by_id(Adapter_Folder());
    for (const QFileInfo& entry : by_id.entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
        devices.push_back({entry.absoluteFilePath(), entry.canonicalFilePath(), entry.fileName()});
    for (const QSerialPortInfo& port : QSerialPortInfo::availablePorts())
        devices.push_back({port.systemLocation(), QFileInfo(port.systemLocation()).canonicalFilePath()});
    return devices;
}

Com_Table Read_Com_Table(const QString& path)
{
    static const QRegularExpression line("^COM([1-9])=([^/]+)$");
    Com_Table table;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return table;
    // Lines a person may have spoilt by hand are passed over, and so is a second
    // number for one adapter: an adapter has one number.
    for (const QString& text : QString::fromUtf8(file.readAll()).split('\n')) {
        const QRegularExpressionMatch m = line.match(text.trimmed());
        const int n = m.hasMatch() ? m.captured(1).toInt() : 0;
        if (n >= 1 && n <= Com_Count && table[size_t(n - 1)].isEmpty()
            && std::find(table.begin(), table.end(), m.captured(2)) == table.end())
            table[size_t(n - 1)] = m.captured(2);
    }
    return table;
}

Com_Table Number_New_Adapters(const QString& path, const QString& folder, const std::vector<Serial_Device>& machine)
{
    Com_Table table = Read_Com_Table(path);
    if (New_Adapters(folder, machine, table).empty())
        return table;
    // Another program may be numbering adapters now: the table is read again under the
    // lock, so that it does not give out a number this one gives too.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QLockFile lock(path + ".lock");
    const bool locked = lock.tryLock(10000);
    if (locked)
        table = Read_Com_Table(path);
    Give_Numbers(table, folder, New_Adapters(folder, machine, table));
    QSaveFile file(path);
    if (locked && file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        file.write(Table_Text(table));
        file.commit();
    }
    return table;
}

Com_Routes Route_Com_Ports(const QString& folder, std::vector<Serial_Device> machine, const Com_Table& table)
{
    Com_Routes routes;
    QSet<QString> reached; // device nodes that some item already leads to
    std::vector<int> free_items;
    for (int n = 1; n <= Com_Count; ++n) {
        const QFileInfo link = Folder_Link(folder, n);
        if (Has_Link(link)) {
            routes[n - 1] = {link.filePath(), true};
            if (!link.canonicalFilePath().isEmpty())
                reached.insert(link.canonicalFilePath());
        } else if (!table[size_t(n - 1)].isEmpty()) {
            routes[n - 1].Adapter = table[size_t(n - 1)];
        } else {
            free_items.push_back(n);
        }
    }
    // A number kept for an adapter is that adapter's alone: while it is not plugged in
    // the item leads nowhere rather than to whichever board comes next. And an adapter
    // is reached by its number or not at all, never by its node in the order below.
    for (const Serial_Device& device : machine) {
        if (device.Adapter.isEmpty())
            continue;
        reached.insert(device.Node);
        const auto kept = std::find(table.begin(), table.end(), device.Adapter);
        if (kept != table.end() && !routes[size_t(kept - table.begin())].From_Folder)
            routes[size_t(kept - table.begin())].Path = device.Path;
    }
    std::stable_sort(machine.begin(), machine.end(),
                     [](const Serial_Device& a, const Serial_Device& b) { return Order_Key(a) < Order_Key(b); });
    auto next_free = free_items.begin();
    for (const Serial_Device& device : machine) {
        if (next_free == free_items.end())
            break;
        if (!device.Adapter.isEmpty())
            continue;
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
    const QString folder = Port_Folder();
    const std::vector<Serial_Device> machine = Machine_Serial_Devices();
    return Route_Com_Ports(folder, machine, Number_New_Adapters(Com_Table_Path(), folder, machine));
#endif
}

Com_Route Port_Route(int n)
{
    if (n < 1 || n > Com_Count)
        return {};
    return Com_Port_Routes()[size_t(n - 1)];
}

QString Port_Path(int n) { return Port_Route(n).Path; }

QString Nowhere_Text(int n, const Com_Route& route)
{
    if (route.Adapter.isEmpty())
        return QString::fromStdString(Link_Texts::No_Device).arg(n);
    return QString::fromStdString(Link_Texts::Item_Reason)
        .arg(QString::number(n), QString::fromStdString(Link_Texts::Adapter_Missing).arg(route.Adapter));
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

std::string Cannot_Open_Text(int n, const Com_Route& route, const QString& reason)
{
    auto line = [](const std::string& text) { return QString::fromStdString(text); };
    QString text = line(Link_Texts::Cannot_Open);
    const QString& path = route.Path;
    if (path.isEmpty())
        return (text + '\n' + Nowhere_Text(n, route)).toStdString();
    text += '\n' + line(Link_Texts::Device_Reason).arg(path, reason);
    if (const QString group_name = Group_To_Join(path); !group_name.isEmpty()) {
        const QString node = QFileInfo(path).canonicalFilePath();
        text += '\n' + line(Link_Texts::Join_Group).arg(group_name, node.isEmpty() ? path : node);
    }
    return text.toStdString();
}

} // namespace kvd
