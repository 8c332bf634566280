// What a kvd738 run is asked to do: the part, the boards' ports and the operations in
// order, once the command line has been read and checked.
#pragma once
#include "device_family.h"

#include <array>
#include <string>
#include <vector>

namespace kvd {

enum Exit_Code : int { Exit_Done = 0, Exit_Chip_Failed = 1, Exit_Usage = 2, Exit_Unreachable = 3, Exit_Interrupted = 130 };

// What kvd738 can be asked to do, one per word on its command line.
enum class Job_Operation { Id, Erase, Blank, Write, Verify, Read, Lock, Read_Lock, Fuses };

struct Job_Step {
    Job_Operation Operation;
    std::string File;   // write, verify, read
    int Lock_Level = 0; // lock: bits 1 to Lock_Level
};

struct Port_Choice {
    std::string Name; // as given: "COM3" or a device path
    int Com = 0;      // 1 to 8 for COMn, 0 for a device path
};

struct Job {
    const Device_Family* Family = nullptr;
    const Device_Record* Part = nullptr;
    std::vector<Port_Choice> Ports;
    std::vector<Job_Step> Steps;
    bool Quiet = false;
    bool Verbose = false;
};

// The three families, in the order the listings give them.
const std::array<const Device_Family*, 3>& Families();

// The operation's word as typed ("read-lock"), and back; every word, for a hint.
std::string Operation_Text(Job_Operation operation);
bool Parse_Operation(const std::string& text, Job_Operation& operation);
std::vector<std::string> Operation_Texts();

// The texts one after another with between them ("COM1, COM2").
std::string Joined(const std::vector<std::string>& texts, const char* between);

// The file a board's read writes: the name itself for one board, else the port's
// name before the extension.
std::string Read_File_For(const std::string& file, const Port_Choice& port, size_t boards);

} // namespace kvd
