// What the production subsystem says to the operator, letter for letter: refusals of a
// serial field, a job file or a log, the log's notes, and the report's headings.
#pragma once
#include <string>

namespace kvd::Production_Texts {

inline const std::string Serial_Syntax =
    "serial field \"%1\": ADDR:BYTES[:FORM] expected, ADDR decimal or 0x hex, BYTES 1 to 8, FORM le, be, bcd, dec or hex";
inline const std::string Serial_Outside_Part = "serial field 0x%1 to 0x%2 lies outside the part (0x0000 to 0x%3)";
inline const std::string Serial_Over_Data =
    "serial field 0x%1 to 0x%2 lies over written data (0x%3 holds %4); --serial-over writes it anyway";
inline const std::string Serial_Too_Big = "serial number %1 does not fit the field %2 (largest %3)";
inline const std::string Counter_Of = "the counter of %1 at %2";
inline const std::string Counter_Named = "the counter \"%1\" of %2 at %3";
inline const std::string Serial_Start_Ignored = "serial start %1 ignored: %2 goes on at %3";
inline const std::string Serial_Start_Back = "serial start %1 refused: %2 goes on at %3, and its numbers never go back";
inline const std::string Counter_Moved = "%1 moved on from %2 to %3";
inline const std::string Counter_Exhausted = "%1 has passed the largest number the field holds (%2)";
inline const std::string Counter_Low = "%1 is nearly spent: it goes on at %2, and the field holds numbers up to %3";

inline const std::string Crc_Changed = "image %1 has CRC-32 %2, the job expects %3: the file has changed";

inline const std::string Job_Unreadable = "job file %1 cannot be read";
inline const std::string Job_Bad_Value = "job file %1: %2 = \"%3\" is not valid";
inline const std::string Job_No_Group = "job file %1 has no [job] group";
inline const std::string Job_Unknown_Key = "job file %1: unknown key \"%2\"";
inline const std::string Job_Key_Outside = "job file %1: key \"%2\" lies outside the [job] group";
inline const std::string Job_Repeated_Key = "job file %1: key \"%2\" is given twice";
inline const std::string Job_Not_Replaced = "%1 is not a job file: it is left as it is";
inline const std::string Job_Unwritable = "job file %1 cannot be written";

inline const std::string Log_Password_In_Url =
    "the log's address carries a password: leave it out and put it in PGPASSWORD or ~/.pgpass";
inline const std::string Log_Bad_Url = "log \"%1\": postgresql://user@host[:port]/db expected";
inline const std::string Log_Fault = "production log %1: %2";
inline const std::string Log_Newer_Schema =
    "production log %1 has schema version %2; this program knows up to %3 and leaves it as it is: use a newer program";
inline const std::string Log_Not_A_Log = "%1 holds no production log";
inline const std::string Log_Driver_Missing = "the Qt SQL driver %1 is not installed";
inline const std::string Log_Lock_Fault = "cannot hold the running chip's lock in %1: %2";

inline const std::string Report_Empty = "no chips recorded";
inline const std::string Report_Total = "total";
inline const std::string Report_Headings[] = {"part", "image", "crc32", "day", "chips", "passed", "failed", "yield"};
inline const std::string Report_Failures = "failed by operation";
inline const std::string Report_Failed_Column = "failed: %1";
// A chip whose run ended without it, and a failure at an operation this program does not
// know (one a newer program recorded), as the report counts them.
inline const std::string Report_Unfinished = "unfinished";
inline const std::string Report_Other = "other";

} // namespace kvd::Production_Texts
