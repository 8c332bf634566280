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
// /dev/ttyUSB0), the device node behind that name, and for an adapter its name in the
// by-id folder, which stays the same whichever socket it is plugged into.
struct Serial_Device {
    QString Path;
    QString Node;
    QString Adapter = {};
};

// Where one COM item leads: a path ("" for nowhere), whether it is the item's own link
// in the ports folder, and the adapter the number is kept for ("" for none), which
// leaves the path empty while that adapter is not plugged in.
struct Com_Route {
    QString Path;
    bool From_Folder = false;
    QString Adapter = {};
};
using Com_Routes = std::array<Com_Route, Com_Count>;

// The COM numbers kept for adapters, the first time each was seen, for every program
// of the suite: COMn's adapter by its by-id name at n - 1, "" for a number kept for none.
using Com_Table = std::array<QString, Com_Count>;

// The suite's own folder in the user's configuration: KVD738_CONFIG_DIR, else kvd738
// in the user's configuration folder.
QString Suite_Config_Folder();
// The folder where COMn may be a link to a device: KVD738_PORT_DIR, else ports in the
// suite's configuration folder.
QString Port_Folder();
// The file that keeps the COM table, in the suite's configuration folder.
QString Com_Table_Path();
// The folder where the machine names its adapters: KVD738_BY_ID_DIR, else /dev/serial/by-id.
QString Adapter_Folder();
// The machine's serial ports, as the adapters' folder and the serial port enumeration
// see them (ttyS nodes only when they have hardware behind them).
std::vector<Serial_Device> Machine_Serial_Devices();
// The table kept in the file at path; a file that is not there keeps no number.
Com_Table Read_Com_Table(const QString& path);
// Gives each adapter of the machine that has no number yet the lowest number that is
// kept for no adapter and not the link of an item in the folder, and keeps the table in
// the file at path. Programs that do it at once take turns, so no two adapters share a
// number. Returns the table as it now stands (numbered for this run only when the file
// cannot be written).
Com_Table Number_New_Adapters(const QString& path, const QString& folder, const std::vector<Serial_Device>& machine);
// COMn is the link COMn in the folder when there is one, even a dangling one. A number
// kept for an adapter leads to that adapter, and nowhere while it is not plugged in. The
// other items take the machine's other ports not already reached, in an order that does
// not change between runs: ttyACM, ttyUSB, ttyS and any others, by number.
Com_Routes Route_Com_Ports(const QString& folder, std::vector<Serial_Device> machine, const Com_Table& table);
// The routes of this machine: COMn on Windows, else the ports folder, the COM table
// (numbering the adapters seen for the first time) and the machine's ports.
Com_Routes Com_Port_Routes();
// Where COM-n leads (a path "" for nowhere).
Com_Route Port_Route(int n);
// The device that COM-n leads to ("" for none).
QString Port_Path(int n);
// Why COM-n leads nowhere: its adapter is not plugged in, or no device is there for it.
QString Nowhere_Text(int n, const Com_Route& route);
// A link in the ports folder exists when it is a character device that opens for
// query without being touched; a port the machine reports exists as it is, without
// an open that might reset the board behind it.
bool Com_Port_Exists(const Com_Route& route);
bool Com_Port_Exists(int n);
// The group that owns the device at path, when the user may not use it and would by
// joining that group; "" otherwise.
QString Group_To_Join(const QString& path);
// The message for a COM-n that would not open: the fixed line first, then why it leads
// nowhere, or the device and the system's reason, and for a device the user may not
// use, the group that may.
std::string Cannot_Open_Text(int n, const Com_Route& route, const QString& reason);

} // namespace kvd
