// Every command line the programs send to the KVD-738 board, built in one place.
#pragma once
#include <cstdint>
#include <string>

namespace kvd::Cmd {

// The three characters the board answers to Identify; shared with the simulator.
inline const std::string Identity_Text = "KVD";
// The board's positive answer, and its refusal.
inline const std::string Ok = "Ok";
inline const std::string Refused = "Er";
inline const std::string Line_Settings = "38400,N,8,1";

inline const std::string Enter_Program_Mode = "03\r";
inline const std::string Leave_Program_Mode = "04\r";
inline const std::string Signal_Success = "07\r";
inline const std::string Erase_Device = "10\r";
inline const std::string Reset_Address = "160000\r";
inline const std::string Read_Block = "22\r";
inline const std::string Read_Signature = "23\r";
inline const std::string Read_Fuse_Lock = "24\r";
inline const std::string Blank_Check_Block = "28\r";
inline const std::string Identify = "90\r";
inline const std::string Read_Version = "91\r";

// select_code is a device row's whole line without the carriage return ("010201000000").
inline std::string Select_Device(const std::string& select_code) { return select_code + "\r"; }
// block is the 16 hex digits of 8 bytes, lowest address first.
inline std::string Write_Block(const std::string& block) { return "11" + block + "\r"; }
// mask: 07, 03 or 01 for lock levels 3, 2 and 1.
std::string Write_Lock(uint8_t mask);
// fuse_digits: the fuse bytes as hex digits, 2 or 6 of them.
inline std::string Write_Fuse(const std::string& fuse_digits) { return "15" + fuse_digits + "\r"; }
// page: the I2C device-address byte of one EEPROM page, A0 to AE.
std::string Select_Page(uint8_t page);

} // namespace kvd::Cmd
