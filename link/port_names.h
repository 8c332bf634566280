// Which device stands behind COM1 to COM8, whether it is there, and what to tell the
// operator when it will not open.
#pragma once
#include <QString>

#include <array>
#include <string>
#include <vector>

namespace kvd {

constexpr int Com_Count = 8;

// A serial port of the machine: the name it is opened by (/dev/serial/by-id/usb-…,
// /dev/ttyUSB0) and the device node behind that name.
struct Serial_Device {
    QString Path;
    QString Node;
};

// Where one COM item leads: a path ("" for nowhere), and whether it is the item's own
// link in the ports folder.
struct Com_Route {
    QString Path;
    bool From_Folder = false;
};
using Com_Routes = std::array<Com_Route, Com_Count>;

// The folder where COMn may be a link to a device: KVD738_PORT_DIR, else
// kvd738/ports in the user's configuration folder.
QString Port_Folder();
// The machine's serial ports, as the by-id folder and the serial port enumeration
// see them (ttyS nodes only when they have hardware behind them).
std::vector<Serial_Device> Machine_Serial_Devices();
// COMn is the link COMn in the folder when there is one, even a dangling one. The
// items without a link take the machine's ports not already reached by a link, in
// an order that does not change between runs: adapters by id (sorted by that name),
// then ttyACM, ttyUSB, ttyS and any others, by number.
Com_Routes Route_Com_Ports(const QString& folder, std::vector<Serial_Device> machine);
// The routes of this machine: COMn on Windows, else the ports folder and the machine's ports.
Com_Routes Com_Port_Routes();
// The device that COM-n leads to ("" for none).
QString Port_Path(int n);
// A link in the ports folder exists when it is a character device that opens for
// query without being touched; a port the machine reports exists as it is, without
// an open that might reset the board behind it.
bool Com_Port_Exists(const Com_Route& route);
bool Com_Port_Exists(int n);
// The group that owns the device at path, when the user may not use it and would by
// joining that group; "" otherwise.
QString Group_To_Join(const QString& path);
// The message for a COM-n that would not open: the fixed line first, then the device
// and the system's reason, and for a device the user may not use, the group that may.
std::string Cannot_Open_Text(int n, const QString& path, const QString& reason);

} // namespace kvd
