// Image files in every format the suite takes: the one load that picks the reader by
// what the file holds, the one save that picks the writer by the name's extension,
// the operator's LOAD and SAVE around them, and the file-date label.
#pragma once
#include "image_file_texts.h"
#include "loaded_image.h"

#include <optional>
#include <string>
#include <vector>

namespace kvd {

class File_Inputs;
class Operation_Status;
class Operator_Dialogs;

// No image needs a larger file (128 KB as HEX is under 400 KB); anything larger is
// refused before it is read.
constexpr int64_t Largest_Image_File = int64_t(64) << 20;

// Reads a regular file of at most Largest_Image_File bytes: a name ending in .bin is a
// raw image; otherwise ELF by its magic, Intel HEX by ":" records, Motorola S-records
// by "S0" to "S9", then the library's other load-file formats; anything else is "not
// an image file". max_address is the part's highest address. as: the format the file
// must be in, whatever its name (raw: whatever it holds); a file in another is refused.
Image_Load Load_Image(const std::string& path, int32_t max_address, std::optional<Image_Format> as = std::nullopt);
// The file's image becomes the buffer, and its name and date the file boxes'.
void Use_Image(Buffer_State& state, File_Inputs& files, const std::string& name, Loaded_Image&& image);

// Loads the whole file into the buffer or nothing; says "Error to open file." (with
// the reason where there is one) on any fault and the capacity message for data past
// the part. The file's name and date go to files once it has loaded. Nothing when
// refused, else the notes the operator should see after the load.
std::optional<std::vector<std::string>> Load_Image_File(Buffer_State& state, Operator_Dialogs& panel,
                                                        File_Inputs& files, const std::string& name);

// A name ending in .bin (in any case) is a raw image.
bool Is_Binary_Name(const std::string& name);
// The format a file is saved in by its name's extension: .bin raw, .s19 .s28 .s37
// .srec .mot Motorola S-records, anything else Intel HEX.
Image_Format Save_Format(const std::string& name);
// The bytes 0 to bound in format (Intel HEX, Motorola S-records or raw); nothing when
// bound lies past the buffer or the format is one that is only read.
std::optional<std::string> Image_File_Bytes(const Code_Buffer& buffer, Image_Format format, int32_t bound);
// Writes the file atomically in format; why, when given, gets the reason for a failure.
bool Write_Image_File(const Code_Buffer& buffer, const std::string& name, Image_Format format, int32_t bound,
                      std::string* why = nullptr);
// Writes the file atomically, in the format its name asks for; says "Error to save
// config" on any fault.
bool Save_Image_File(const Code_Buffer& buffer, Operator_Dialogs& panel, const std::string& name, int32_t bound);

// The Load File action: the open dialog, then the file it names; panel 2 ends with the
// completion text, the image's CRC-32 and the load's notes.
void Load_File_Action(Buffer_State& state, Operator_Dialogs& panel, File_Inputs& files, Operation_Status& status);
// The SAVE operation: the save dialog, then the whole part up to Max_Address. A name
// typed without a suffix gets ".hex".
void Save_Operation(Buffer_State& state, Operator_Dialogs& panel, Operation_Status& status);

// The file's last-modified date and time as the system writes it, if the file exists.
std::optional<std::string> File_Date_Text(const std::string& name);
// The one-second timer: keeps the date label current while auto reload is on.
void File_Timer_Tick(File_Inputs& files);

} // namespace kvd
