// A file's worth of image as every reader fills it: a scratch copy that reaches the
// buffer whole or not at all.
#pragma once
#include "code_buffer.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kvd {

struct Loaded_Image {
    kvd::Code_Buffer Code_Buffer;
    int32_t Last_Address = 0;       // highest address the file gives
    std::vector<std::string> Notes; // what the operator should know about a file that loaded
};

// The formats an image file is read or written in.
enum class Image_Format { Intel_Hex, S_Record, Other_Load_File, Elf, Raw };

// A file read: its image, or nothing and perhaps why.
struct Image_Load {
    std::optional<Loaded_Image> Image; // nothing: the file is refused
    std::string Refusal;               // why, when there is more to say than that it is malformed
    bool Over_Capacity = false;        // data past the part's highest address
    std::optional<Image_Format> Format = std::nullopt; // what the file holds, when a reader knew it
    std::string Read_Fault = {};       // why the file could not be read at all: the system's words
};

// Every cell blank (FF): a load replaces the whole buffer.
Loaded_Image Blank_Image();

// Stores count bytes from address up and raises Last_Address to the last of them (to
// address - 1 for none, as a HEX record of no data always has);
// false, storing nothing, when they run past the buffer.
bool Store_Bytes(Loaded_Image& image, int64_t address, const uint8_t* bytes, size_t count);

} // namespace kvd
