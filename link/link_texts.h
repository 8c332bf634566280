// What the programmer link says to the operator, letter for letter.
#pragma once
#include <string>

namespace kvd::Link_Texts {

inline const std::string Cannot_Open = "Can't to open port!!!";
// What follows Cannot_Open on its own lines: %1 the item's number; %1 the device, %2
// the system's reason; %1 the group that owns the device, %2 the device.
inline const std::string No_Device = "COM-%1 leads to no serial device on this machine.";
inline const std::string Device_Reason = "%1: %2";
// Why a number kept for an adapter leads nowhere (%1 the adapter's name in the by-id
// folder), said after the item: "COM1: adapter … is not plugged in".
inline const std::string Adapter_Missing = "adapter %1 is not plugged in";
inline const std::string Item_Reason = "COM%1: %2";
// The first line of the file that keeps the COM numbers of the adapters.
inline const std::string Com_Table_Heading =
    "# The COM numbers kept for adapters, by their names in /dev/serial/by-id. Delete a line to free its number.";
inline const std::string Join_Group = "Your user must belong to the group \"%1\" that owns %2: "
                                      "sudo usermod -aG %1 $USER, then log out and log in again.";
inline const std::string Connect_Ready = "Connect Ready.";
inline const std::string Not_Found = "Programmer not found!!!.";
inline const std::string Scan_Error = "Error during process scan port.";
inline const std::string Firmware_Prefix = "Firmware Version : ";
inline const std::string Disconnect = "Disconnect";
inline const std::string Alert_Caption = "Alert Information";
// Alert 0 and alert 1; lines end in a carriage return.
inline const std::string Alert_No_Port = "Communication port did not open.\rPlease select the COMx to make a connection";
inline const std::string Alert_No_Board =
    "The programmer board not found.\rPlease check the connection cable and\rselect the right COM port.";
// Who holds a board's port: %1 the program, %2 its process; or, when its lock file names
// nobody, another program; or why the lock file (%1) cannot be used (%2).
inline const std::string Port_Holder = "%1 (process %2)";
inline const std::string Unknown_Holder = "another program";
inline const std::string Lock_File_Fault = "its lock file %1 cannot be used: %2";

} // namespace kvd::Link_Texts
