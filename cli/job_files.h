// The files kvd738 programs from, verifies against and reads into, through the image
// files' one load and one save, with the reason in plain words when one cannot be
// used: the windows' boxes say only that it failed.
#pragma once
#include "device_record.h"
#include "file_inputs.h"
#include "loaded_image.h"

#include <optional>
#include <string>
#include <vector>

namespace kvd {

// A load for the run: why it was refused ("" when it loaded) and what the operator
// should know about a file that loaded.
struct Job_File_Load {
    std::string Refusal;
    std::vector<std::string> Notes;
};

// Loads the file into the buffer as the window's LOAD does (its name into files), by
// what it holds or, with as, in that format only. A file the part cannot hold is refused.
Job_File_Load Load_Job_File(Buffer_State& state, File_Inputs& files, const std::string& name,
                            const Device_Record& part, std::optional<Image_Format> as = std::nullopt);
// Writes 0 to bound into the file, whole or not at all: in format as, else in the one
// its name's extension asks for. "" when written, else why not.
std::string Save_Job_File(const Code_Buffer& buffer, const std::string& name, std::optional<Image_Format> as,
                          int32_t bound);

} // namespace kvd
