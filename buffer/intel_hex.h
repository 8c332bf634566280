// Intel HEX files: the reader and writer of the code buffer, and the file-date label.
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
} // namespace Hex_Texts

// Reads a HEX file line by line into a fresh image, so that nothing of it reaches
// the buffer unless every record is sound.
class Hex_Reader {
public:
    Hex_Reader();
    // One line without its line end. Returns false once a record is malformed.
    bool Feed_Line(std::string_view line);
    bool Failed() const { return Bad; }
    const Code_Buffer& Image() const { return Buffer; }
    int32_t Last_Address() const { return Last; }

private:
    Code_Buffer Buffer;
    int32_t Last = 0;
    int64_t Base = 0; // from extended segment (02) and linear (04) address records
    bool Bad = false;
};

// Splits text into lines at CR, LF or CR LF and feeds them to the reader. Lines
// longer than any record are cut: their tail lies past the checksum, unread anyway.
class Hex_Line_Splitter {
public:
    explicit Hex_Line_Splitter(Hex_Reader& reader) : Reader(reader) {}
    void Feed(std::string_view chunk);
    void Finish();

private:
    Hex_Reader& Reader;
    std::string Line;
    bool Line_Open = false;
    bool After_CR = false;
};

// The whole text of a file, for tests and tools.
std::optional<Hex_Reader> Read_Hex_Text(std::string_view text);

// One record line without its line end; its data are the cells from address up.
std::string Hex_Record(const Code_Buffer& buffer, int16_t count, int32_t address, uint8_t type);
// The text of a file covering 0 to bound, or nothing when a record would run past the buffer.
std::optional<std::string> Hex_File_Text(const Code_Buffer& buffer, int32_t bound);

// Loads the whole file or nothing; says "Error to open file." on any fault.
// The file's name and date go to files once it has loaded.
bool Load_Hex_File(Buffer_State& state, Operator_Dialogs& panel, File_Inputs& files, const std::string& name);
// Writes the file atomically; says "Error to save config" on any fault.
bool Save_Hex_File(const Code_Buffer& buffer, Operator_Dialogs& panel, const std::string& name, int32_t bound);

// The Load File action: the open dialog, then the file it names.
void Load_File_Action(Buffer_State& state, Operator_Dialogs& panel, File_Inputs& files);
// The SAVE operation: the save dialog, then the whole part up to Max_Address.
void Save_Operation(Buffer_State& state, Operator_Dialogs& panel, Operation_Status& status);

// The file's last-modified date and time as the system writes it, if the file exists.
std::optional<std::string> File_Date_Text(const std::string& name);
// The one-second timer: keeps the date label current while auto reload is on.
void File_Timer_Tick(File_Inputs& files);

} // namespace kvd
