// The files kvd738 programs from, verifies against and reads into, through the image
// files' one load and one save, with the reason in plain words when one cannot be
// used: the windows' boxes say only that it failed.
#pragma once
#include "checksums.h"
#include "device_record.h"
#include "file_inputs.h"
#include "loaded_image.h"

#include <optional>
#include <string>
#include <vector>

namespace kvd {

// A load for the run: why it was refused ("" when it loaded), what the operator should
// know about a file that loaded, and its figures as a pin is taken and the lines show.
struct Run_File_Load {
    std::string Refusal;
    std::vector<std::string> Notes;
    Checksums Sums;           // over the part's whole range, unwritten cells as FF
    int32_t Image_Bytes = 0;  // from 0 up to the file's end
};

// Loads the file into the buffer as the window's LOAD does (its name into files), by
// what it holds or, with as, in that format only, and takes its figures. A file the
// part cannot hold is refused. Every load of a run's file goes through here, so that a
// file's figures never depend on who loaded it.
Run_File_Load Load_Run_File(Buffer_State& state, File_Inputs& files, const std::string& name,
                            const Device_Record& part, std::optional<Image_Format> as = std::nullopt);
// The same into a buffer of its own: for a file only checked or summed.
Run_File_Load Load_Run_File(const std::string& name, const Device_Record& part,
                            std::optional<Image_Format> as = std::nullopt);
// Writes 0 to bound into the file, whole or not at all: in format as, else in the one
// its name's extension asks for. "" when written, else why not.
std::string Save_Run_File(const Code_Buffer& buffer, const std::string& name, std::optional<Image_Format> as,
                          int32_t bound);

// Whether the two names lead to one file: by where their links lead when both are there,
// else by their full paths.
bool Same_File(const std::string& a, const std::string& b);

} // namespace kvd
