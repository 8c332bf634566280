// Whole files in and out: a read that never waits on a device, and a write that
// either replaces a file completely or leaves the one before it as it was.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kvd {

// Why a whole file could not be read, in plain words; the system's own reason where it gave one.
namespace Whole_File_Texts {
inline const std::string No_Name = "no file name";
inline const std::string Missing = "no such file";
inline const std::string Folder = "it is a folder";
inline const std::string Not_Regular = "it is not a regular file";
inline const std::string Too_Large = "it is larger than";
inline const std::string Bytes = "bytes";
inline const std::string Short_Write = "not every byte could be written (a full disk or a file-size limit)";
} // namespace Whole_File_Texts

// The bytes of a regular file of at most limit bytes. Anything else (a FIFO, a
// device, a folder) is refused before it is opened: opening a FIFO that has no
// writer waits for one, and a device may never end. why, when given, gets the reason
// for a refusal.
std::optional<std::string> Read_Whole_File(const std::string& path, int64_t limit, std::string* why = nullptr);

// Replaces the file with data. On any fault the earlier file stays byte for byte, and
// why, when given, gets the system's reason.
bool Write_Whole_File(const std::string& path, std::string_view data, std::string* why = nullptr);

} // namespace kvd
