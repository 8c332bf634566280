// Image files, Intel HEX or raw binary: the reader and writer of the code buffer, and
// the file-date label.
#pragma once
#include "code_buffer.h"

#include <optional>
#include <string>
#include <string_view>

namespace kvd {

class File_Inputs;
class Operation_Status;
class Operator_Dialogs;

namespace Hex_Texts {
inline const std::string Open_Error = "Error to open file.";
inline const std::string Over_Capacity = "Program code over MCU memory capacity.";
inline const std::string Save_Error = "Error to save config";
inline const std::string Saving = "Saving File .....";
inline const std::string Save_Complete = "Save file complete";
// The open and save dialogs' filter; the first entry is the one they start with.
inline const std::string File_Filter =
    "Hex File(*.hex);;Intel HEX(*.ihx);;Text File(*.txt);;Binary(*.bin);;All files (*)";
} // namespace Hex_Texts

// A file's worth of image: every cell the file does not cover is blank.
struct Loaded_Image {
    kvd::Code_Buffer Code_Buffer;
    int32_t Last_Address = 0; // highest address the file gives
};

// No image needs a larger file (128 KB as HEX is under 400 KB); anything larger is
// refused before it is read.
constexpr int64_t Largest_Image_File = int64_t(64) << 20;

// The whole text of a HEX file, or nothing when a record is malformed or runs past
// the buffer, or when the text is not empty but holds no record at all.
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

// A name ending in .bin (in any case) is a raw image; every other name is Intel HEX.
bool Is_Binary_Name(const std::string& name);

// Loads the whole file or nothing, as a raw image or Intel HEX by its name; says
// "Error to open file." on any fault. The file's name and date go to files once it has loaded.
bool Load_Hex_File(Buffer_State& state, Operator_Dialogs& panel, File_Inputs& files, const std::string& name);
// Writes the file atomically, as a raw image or Intel HEX by its name; says "Error to
// save config" on any fault.
bool Save_Hex_File(const Code_Buffer& buffer, Operator_Dialogs& panel, const std::string& name, int32_t bound);

// The Load File action: the open dialog, then the file it names.
void Load_File_Action(Buffer_State& state, Operator_Dialogs& panel, File_Inputs& files);
// The SAVE operation: the save dialog, then the whole part up to Max_Address. A name
// typed without a suffix gets ".hex".
void Save_Operation(Buffer_State& state, Operator_Dialogs& panel, Operation_Status& status);

// The file's last-modified date and time as the system writes it, if the file exists.
std::optional<std::string> File_Date_Text(const std::string& name);
// The one-second timer: keeps the date label current while auto reload is on.
void File_Timer_Tick(File_Inputs& files);

} // namespace kvd
