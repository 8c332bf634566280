// The files kvd738 programs from, verifies against and reads into, with the reason in
// plain words when one cannot be used: the windows' boxes say only that it failed.
#pragma once
#include "device_record.h"
#include "program_inputs.h"
#include "program_state.h"

#include <string>

namespace kvd {

// Loads the file into the buffer as the window's LOAD does (its name into files), as
// a raw image or Intel HEX by its name. "" when it loaded and fits the part, else why not.
std::string Load_Image(Buffer_State& state, File_Inputs& files, const std::string& name, const Device_Record& part);
// Writes 0 to bound into the file, whole or not at all. "" when written, else why not.
std::string Save_Image(const Code_Buffer& buffer, const std::string& name, int32_t bound);

} // namespace kvd
