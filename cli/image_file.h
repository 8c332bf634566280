// The files kvd738 programs from, verifies against and reads into, with the reason in
// plain words when one cannot be used: the windows' boxes say only that it failed.
#pragma once
#include "device_record.h"
#include "program_inputs.h"
#include "program_state.h"

#include <cstdint>
#include <string>

namespace kvd {

// Loads the file into the buffer as the window's LOAD does (its name into files), as
// a raw image or Intel HEX by its name. "" when it loaded and fits the part, else why not.
std::string Load_Image(Buffer_State& state, File_Inputs& files, const std::string& name, const Device_Record& part);
// The image's CRC-32 (zlib's) over the part's whole range, 0 to max_address, empty
// cells counted as FF: what a job file pins and the production log records.
uint32_t Image_Crc32(const Code_Buffer& image, int32_t max_address);
// Writes 0 to bound into the file, whole or not at all. "" when written, else why not.
std::string Save_Image(const Code_Buffer& buffer, const std::string& name, int32_t bound);

} // namespace kvd
