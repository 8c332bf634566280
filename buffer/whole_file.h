// Whole files in and out: a read that never waits on a device, and a write that
// either replaces a file completely or leaves the one before it as it was.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kvd {

// The bytes of a regular file of at most limit bytes. Anything else (a FIFO, a
// device, a folder) is refused before it is opened: opening a FIFO that has no
// writer waits for one, and a device may never end.
std::optional<std::string> Read_Whole_File(const std::string& path, int64_t limit);

// Replaces the file with data. On any fault the earlier file stays byte for byte.
bool Write_Whole_File(const std::string& path, std::string_view data);

} // namespace kvd
