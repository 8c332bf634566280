// kvd738's command line: what it asks for, read with QCommandLineParser and checked
// whole (part, ports, operations, files) before any port is opened.
#pragma once
#include "device_family.h"

#include <QStringList>

#include <string>
#include <vector>

namespace kvd {

enum Exit_Code : int { Exit_Done = 0, Exit_Chip_Failed = 1, Exit_Usage = 2, Exit_Unreachable = 3, Exit_Interrupted = 130 };

enum class Job_Word { Id, Erase, Blank, Write, Verify, Read, Lock, Read_Lock, Fuses };

struct Job_Step {
    Job_Word Word;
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

struct Command_Line {
    enum class Action { Run, List_Parts, List_Ports, Help, Version, Usage_Error };
    Action What = Action::Usage_Error;
    kvd::Job Job;
    std::string Error; // for Usage_Error: what was wrong, one line
};

// arguments as QCoreApplication::arguments() gives them, the program first.
Command_Line Parse_Command_Line(const QStringList& arguments);

// The texts one after another with between them ("COM1, COM2").
std::string Joined(const std::vector<std::string>& texts, const char* between);

// The operation's word as typed ("read-lock").
std::string Word_Text(Job_Word word);
// The file a board's read writes: the name itself for one board, else the port's
// name before the extension.
std::string Read_File_For(const std::string& file, const Port_Choice& port, size_t boards);

// The 27 parts of the three families, a line each: part, program, type, memory.
std::string Parts_Listing();
// COM1 to COM8, where each leads and whether it is there.
std::string Ports_Listing();
std::string Help_Text();

} // namespace kvd
