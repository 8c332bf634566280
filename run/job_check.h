// The check of a whole job before any port is opened: every operation offered for the
// part, every file there and right for it, every folder a read writes to writable, and
// no read over another board's file or the run's own.
#pragma once
#include "job.h"

#include <optional>
#include <string>
#include <vector>

namespace kvd {

// A part by the name a run gives, in any case; where no part has it, the parts it may have
// meant: a name one or two letters off, or the start of one.
struct Part_Match {
    const Device_Family* Family = nullptr;
    const Device_Record* Part = nullptr;
    std::vector<std::string> Close;
};
Part_Match Find_Part(const std::string& name);
// Why no part has the name: "at89s5: unknown part; did you mean AT89C51, …?"
std::string Part_Refusal(const std::string& name, const Part_Match& match);

// The ports a run names: COMn in any case is COM1 to COM8 by its number, anything else a
// device path; no board twice, by its name or by where the names lead (links followed).
// Nothing and why not.
std::optional<std::vector<Port_Choice>> Read_Ports(const std::vector<std::string>& names, std::string& error);

// "" when every step can run on the part, else why the first that cannot, one line.
std::string Check_Job(const Job& job);
// Once the production settings are read: "" when no read writes over the run's own
// image, job file or log, else why not.
std::string Check_Own_Files(const Job& job);

} // namespace kvd
