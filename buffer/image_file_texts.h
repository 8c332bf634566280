// What the image files say to the operator.
#pragma once
#include <string>

namespace kvd::Image_File_Texts {
inline const std::string Open_Error = "Error to open file.";
inline const std::string Over_Capacity = "Program code over MCU memory capacity.";
inline const std::string Save_Error = "Error to save config";
inline const std::string Saving = "Saving File .....";
inline const std::string Save_Complete = "Save file complete";
inline const std::string Load_Complete = "Load file complete,";
// Why a file was refused, after Open_Error.
inline const std::string Not_Image = "not an image file";
inline const std::string Other_Machine = "an ELF for another machine:";
// A file read as one format that holds another: "it holds Motorola S-records, not Intel HEX".
inline const std::string It_Holds = "it holds";
inline const std::string Not = "not";
inline const std::string Intel_Hex = "Intel HEX";
inline const std::string S_Records = "Motorola S-records";
inline const std::string Other_Load_File = "another load-file format";
inline const std::string Elf = "an ELF image";
inline const std::string Raw = "a raw image";
// Why an image could not be put into a file's format: "cannot make Motorola S-records".
inline const std::string Cannot_Make = "cannot make";
// The image's figures: "CRC-32 1A2B3C4D, sum 7E21".
inline const std::string Crc_32 = "CRC-32";
inline const std::string Sum = "sum";
// Notes on a file that loaded.
inline const std::string Ignored = "ignored:";
inline const std::string Bytes_Flash_Only = "bytes — this board programs flash only";
inline const std::string No_End_Record = "no end record: the file may be cut short";
// The open dialog's filter (the first entry is the one it starts with) and the save
// dialog's: every format by name, then all files.
inline const std::string Open_Filter =
    "Image files (*.hex *.ihx *.txt *.s19 *.s28 *.s37 *.srec *.mot *.elf *.bin);;Intel HEX (*.hex *.ihx *.txt);;"
    "Motorola S-record (*.s19 *.s28 *.s37 *.srec *.mot);;ELF (*.elf);;Raw binary (*.bin);;All files (*)";
inline const std::string Save_Filter =
    "Intel HEX (*.hex *.ihx);;Motorola S-record (*.s19 *.s28 *.s37 *.srec *.mot);;Raw binary (*.bin);;All files (*)";
} // namespace kvd::Image_File_Texts
