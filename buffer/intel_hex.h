// Intel HEX and raw binary images: the readers and writers of their bytes.
#pragma once
#include "loaded_image.h"

#include <optional>
#include <string>
#include <string_view>

namespace kvd {

// The whole text of a HEX file, or nothing when a record is malformed, cut short or
// runs past the buffer, or when the text is not empty but holds no record at all.
// Data not followed by an end record loads with a note: the file may have been cut
// at a line end.
std::optional<Loaded_Image> Read_Hex_Text(std::string_view text);
// A raw image: its bytes from address 0 up; nothing when it is empty or larger than
// the buffer.
std::optional<Loaded_Image> Read_Binary(std::string_view bytes);

// One record line without its line end; its data are the cells from address up.
std::string Hex_Record(const Code_Buffer& buffer, int16_t count, int32_t address, uint8_t type);
// The text of a file covering 0 to bound, or nothing when a record would run past the buffer.
std::optional<std::string> Hex_File_Text(const Code_Buffer& buffer, int32_t bound);
// The bytes 0 to bound, an empty cell as FF, or nothing when bound lies past the buffer.
std::optional<std::string> Binary_File_Bytes(const Code_Buffer& buffer, int32_t bound);

} // namespace kvd
