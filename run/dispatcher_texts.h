// What the dispatcher shows in status panel 2, letter for letter, beside the texts
// every program shares (Chip_Texts).
#pragma once
#include <string>

namespace kvd::Dispatcher_Texts {

inline const std::string Erasing = "Erase Device .....";
inline const std::string Erase_Complete = "Erase Device Complete.";
inline const std::string Erase_Fail = "Erase Device Fail!!!.";
inline const std::string Blank_Checking = "Blank checking .....";
inline const std::string Blank = "Blank Chip.";
inline const std::string Not_Blank = "Not Blank Chip!!!.";
inline const std::string No_Lock_Bit = "Non lock bit setting.";
inline const std::string Lock_Process = "Lock bit process ......";
inline const std::string Lock_Complete = "Lock bit Complete.";
inline const std::string Lock_Fail = "Lock bit Fail!!!.";
inline const std::string Read_Lock_Complete = "Read Lock Bit Complete.";
inline const std::string Read_Lock_Fail = "Read Lock Bit Fail!!!.";
inline const std::string Device_ID_Prefix = "Device ID = ";
inline const std::string Device_ID_Wrong = "Device ID = Not Correct Device. [";
// Details that follow an operation's own failure text.
inline const std::string No_Answer = "The board did not answer: check that it is powered and on this port.";
inline const std::string Nothing_To_Program = "Nothing to program: load a file or read a chip first.";

} // namespace kvd::Dispatcher_Texts
