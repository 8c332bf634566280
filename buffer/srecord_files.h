// The load-file formats of the field's own library, srecord: Motorola S-records and
// the others it reads.
#pragma once
#include "loaded_image.h"

#include <optional>
#include <string>
#include <string_view>

namespace kvd {

// True when the text begins with an S-record ("S0" to "S9").
bool Is_S_Record_Text(std::string_view text);

// The file's image as Motorola S-records, or nothing when a record is malformed or
// runs past the buffer, or when the file holds no data.
std::optional<Loaded_Image> Read_S_Record_File(const std::string& path);
// A reading in one of the library's other formats. Recognised: a format read a first
// record, so the file is in it, whole (Image) or malformed (no Image).
struct Other_Format_Read {
    bool Recognised = false;
    std::optional<Loaded_Image> Image;
};
// The file in the first of the library's other formats that reads a record of it.
Other_Format_Read Read_Other_Load_File(const std::string& path);

// The bytes 0 to bound as Motorola S-records with the smallest address width that
// covers bound, or nothing when bound lies past the buffer or the library fails.
std::optional<std::string> S_Record_File_Text(const Code_Buffer& buffer, int32_t bound);

} // namespace kvd
