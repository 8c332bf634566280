// What a run says in kvd738's plain words, letter for letter: each operation's result line,
// why it failed on the chip, a board that cannot be reached, a file that cannot be used and
// a job that cannot run. Every front end shows these; the production log keeps them.
#pragma once
#include <string>

namespace kvd::Run_Texts {

// Result lines.
inline const std::string Ok = "ok";
inline const std::string Failed = "FAILED";
inline const std::string Interrupted = "interrupted";
// Why a run stopped, by the signal that stopped it (Ctrl-C and kill say Interrupted).
inline const std::string Interrupted_By_Hangup = "interrupted: the terminal was closed (SIGHUP)";
inline const std::string Interrupted_By_Pipe = "interrupted: the program reading the output has ended (SIGPIPE)";
inline const std::string Interrupted_By_File_Size = "interrupted: a file reached its size limit (SIGXFSZ, ulimit -f)";
inline const std::string Bytes = "bytes";
inline const std::string From = "from";
inline const std::string To = "to";
inline const std::string Image = "image";
inline const std::string Of = "of";
inline const std::string Lock_Bits_Up_To = "lock bits 1 to";
inline const std::string Serial = "serial";
// A byte of a secret field in a verify's line: the address is said, the byte never.
inline const std::string Secret_Byte = "(secret)";

// Why an operation failed on the chip.
inline const std::string Not_Blank_At = "the block at %1 is not blank (the board answered \"%2\")";
inline const std::string Block_Refused = "the board refused the block at %1: it answered \"%2\"";
inline const std::string Not_A_Block = "at %1: the board answered \"%2\", not a block";
inline const std::string Wrong_Signature = "the chip's signature is %1, not %2 as the part's";
inline const std::string Lock_Refused = "the board answered \"%1\" to the lock bits";
inline const std::string Lock_Not_Read_Back = "the lock bits read back are not those written";
inline const std::string Lock_Unreadable = "the board answered \"%1\", not the lock bits";
inline const std::string Bit = "bit";
inline const std::string Bit_Set = "set";
inline const std::string Bit_Clear = "clear";
inline const std::string Fuse_Byte = "fuse byte";
inline const std::string Fuse_Low = "low";
inline const std::string Fuse_High = "high";
inline const std::string Fuse_Extended = "extended";

// A socket found empty or holding another chip before anything is erased.
inline const std::string No_Chip = "no chip in the socket?";
inline const std::string Wrong_Chip = "wrong chip: signature %1 (the %2's is %3)";

// Operations as typed or kept in a job file, and why one cannot run.
inline const std::string Unknown_Operation = "unknown operation";
inline const std::string One_Of = "one of";
inline const std::string Needs_File = "needs a file name";
inline const std::string Lock_Level = "needs the number of lock bits, 1 to 3";
inline const std::string Update_Syntax = "give MEMORY:OP:FILE[:F], as flash:w:app.hex";
inline const std::string Flash_Only = "this board programs flash only (flash:w, flash:v, flash:r)";
inline const std::string Update_Operation = "the operation is w (write), v (verify) or r (read)";
inline const std::string Unknown_Format =
    "unknown format; one of i (Intel HEX), s (S-record), r (raw), e (ELF, w and v only), a (any)";
inline const std::string Elf_Input_Only = "e: ELF is read, never written; write i, s, r or a (by the name)";
inline const std::string Not_Offered = "not offered for the";
inline const std::string No_Lock_Bit = "has no lock bit %1: its highest is lock bit %2";
inline const std::string Lock_Bits_Unreadable = "cannot report its lock bits: a read would only echo what was asked";
inline const std::string Cannot_Write_Folder = "cannot write to folder";
inline const std::string Is_Folder = "it is a folder; give a file name";
inline const std::string Same_Board_File = "%1 and %2 would both write %3";
inline const std::string Read_Over_Own = "%1 is the run's %2: a read never writes over it";
inline const std::string Own_Image = "image";
inline const std::string Own_Job = "job file";
inline const std::string Own_Log = "production log";
inline const std::string Trail_Job_Opened = "job %1 opened: %2";
inline const std::string Trail_Job_Closed = "job %1 closed: %2 chips passed and %3 failed since it was opened";
inline const std::string Not_Signed = "not signed";
inline const std::string Image_Overridden_Act = "image %1 programmed in place of image %2 of job %3";
inline const std::string Signed_Job_Other_File =
    "job file %1 writes or verifies %2, which its signature does not cover: a signed job loads its image only";
inline const std::string Job_Pins_Nothing =
    "job file %1 pins no image_crc32: save it again with --save-job, or give image_crc32=none to run the image unchecked";
inline const std::string Job_No_Part = "job file %1 names no part";
// --station, for kvd738 and Station alike.
inline const std::string Station_Name_Help =
    "the name the log keeps this station's chips, events and acts under (the job's station=, else station= in "
    "kvd738.conf in the suite's configuration folder, else the host name): two gangs on one computer are two "
    "stations.";
inline const std::string Station_Name_Empty = "--station needs a name";
inline const std::string Job_No_Port = "job file %1 names no port";
inline const std::string Job_Refused = "job file %1: %2";
inline const std::string Job_No_Operation = "job file %1 names no operation";
inline const std::string Job_Serial_Needs = "job file %1: a serial field or another field needs a log and a write of an image";
inline const std::string Serial_Start_Left_Out = "serial start %1 left out of the job: %2 goes on at %3";

// A run's part and ports, from a command line or a job file.
inline const std::string Unknown_Part = "unknown part";
inline const std::string Close_Parts = "did you mean";
inline const std::string See_Parts = "see --list-parts";
inline const std::string Com_Range = "the COM ports are COM1 to COM8";
inline const std::string Empty_Port = "--port needs COM1 to COM8 or a device path, not an empty name";
inline const std::string Port_Twice = "given twice";

// Files that cannot be used, in the run as before it.
inline const std::string Cannot_Read = "cannot read";
inline const std::string Cannot_Write = "cannot write";
inline const std::string Not_Hex_File =
    "not an Intel HEX file: a record is malformed, cut short or runs past 128 KB, or there is none";
inline const std::string Not_S_Record_File =
    "not a whole S-record file: a record is malformed, cut short or runs past 128 KB, or none holds data";
inline const std::string Not_Load_File = "in a load-file format srecord reads, but a record is malformed, cut short or "
                                         "runs past 128 KB, or none holds data";
inline const std::string Not_Elf_File = "not a whole ELF file: it is cut short or malformed, or holds no loadable data";
inline const std::string Not_Binary_Image = "not a binary image: it is empty or larger than 128 KB";
inline const std::string Reaches = "its code reaches";
inline const std::string Past_The = "past the";
inline const std::string Last_Address = "'s last address";

// Unreachable boards.
inline const std::string Cannot_Open = "cannot open";
inline const std::string No_Device = "it leads to no serial device on this machine (see --list-ports)";
inline const std::string Join_Group = "(join group %1, then log in again)";
inline const std::string No_Board = "no KVD-738 board answers";
inline const std::string It_Answered = "it answered";
inline const std::string No_Reply_At_All = "nothing came back";
inline const std::string Port_Lost = "the port went away";
inline const std::string No_Reply = "the board stopped answering";
inline const std::string Port_Held = "held by %1, which has the board while its job is open or its run lasts";

} // namespace kvd::Run_Texts
