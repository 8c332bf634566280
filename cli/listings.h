// What kvd738 prints instead of a run: its parts, its ports and its help.
#pragma once
#include <string>

namespace kvd {

// The 27 parts of the three families, a line each: part, program, type, memory.
std::string Parts_Listing();
// COM1 to COM8, where each leads and whether it is there.
std::string Ports_Listing();
std::string Help_Text();

} // namespace kvd
