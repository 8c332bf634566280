// What the production subsystem says to the operator, letter for letter: refusals of a
// serial field, a job file or a log, the log's notes, and the report's headings.
#pragma once
#include <string>

namespace kvd::Production_Texts {

// The digit limits follow from 8 bytes: 64 bits hold 16 hex digits, and any 19-digit decimal
// (below 10^19) fits under 2^64 (about 1.8×10^19) while not every 20-digit one does.
inline const std::string Serial_Syntax =
    "serial field \"%1\": ADDR:BYTES[:FORM] expected, ADDR decimal or 0x hex, BYTES 1 to 8 (dec up to 19, hex up to 16), "
    "FORM le, be, bcd, dec or hex, or dec+luhn, dec+iso7064 or dec+gs1 for dec ending with its check digit";
// The text writes each 0x itself, so %2, %3 and %4 take bare hex digits.
inline const std::string Serial_Outside_Part = "%1 field 0x%2 to 0x%3 lies outside the part (0x0000 to 0x%4)";
// Laid out like the text above, with %5 the data already at 0x%4; it names the option that writes
// over it regardless.
inline const std::string Serial_Over_Data =
    "%1 field 0x%2 to 0x%3 lies over written data (0x%4 holds %5); --serial-over writes it anyway";
// Four markers; %4 is the largest value the field can take.
inline const std::string Serial_Too_Big = "%1 %2 does not fit the field %3 (largest %4)";
// A chip's fields beside the serial number.
inline const std::string Field_Syntax =
    "field \"%1\": ADDR:BYTES:FORM=SOURCE expected: ADDR decimal or 0x hex; FORM le, be, bcd (BYTES 1 to 8), dec (1 to 19), "
    "hex (1 to 16), dec+luhn, dec+iso7064 or dec+gs1 (dec ending with its check digit), or raw (a list's value in hex, "
    "BYTES 1 to 64); "
    "SOURCE serial, list:NAME, date:YYWW, date:YYMMDD or date:YYDDD";
// Raw fields take their bytes from a list, as Field_Syntax states, so a number source is refused
// with this.
inline const std::string Field_Raw_Needs_List = "field \"%1\": raw takes a list's value, not a number";
inline const std::string Field_Date_Form = "field \"%1\": a date is written in bcd or dec";
// %1 and %2 name the two fields, %3 the hex address where they meet, written after 0x.
inline const std::string Field_Overlap = "fields %1 and %2 overlap at 0x%3";
inline const std::string Date_Too_Big = "the date code %1 (%2) does not fit the field %3 (largest %4)";
// %3 is the count of hex digits for %4 bytes, two per byte, so a 4-byte field wants 8.
inline const std::string List_Value_Not_Raw =
    "%1 does not fit the field %2: %3 hex digits for its %4 bytes expected, a colon or a dash allowed between two bytes";
inline const std::string List_Value_Not_Number = "%1 does not fit the field %2: a whole number up to %3 expected";
inline const std::string List_Value_Named = "\"%1\"";
// Carries no marker, so no part of a secret value enters a message built with it.
inline const std::string List_Value_Unnamed = "a secret value";
inline const std::string Field_Record = "line %1 of %2";
inline const std::string Field_Value_Record = "%1 (line %2 of %3)";
// Unlike Field_Value_Record, names the record by a SHA-256 in place of its value.
inline const std::string Field_Secret_Record = "line %1 of %2, SHA-256 %3";
inline const std::string Field_Returned = "%1, given back to the list: nothing of it was written";

// A customer's list and its file.
inline const std::string List_File_Unreadable = "list file %1 cannot be read";
inline const std::string List_File_Empty = "list file %1 holds no values";
// %3 lists the columns the file does have.
inline const std::string List_No_Column = "list file %1 has no column \"%2\"; its columns: %3";
inline const std::string List_Which_Column = "list file %1 has the columns %2: name one with --column";
inline const std::string List_Line_Empty = "list file %1, line %2: no value in the column \"%3\"";
inline const std::string List_Open_Quote = "list file %1, line %2: a quoted value is not closed";
// %4 follows line %3 with no space between, so what fills it must bring its own separator, as
// List_Repeated_Value's leading colon does.
inline const std::string List_Repeated = "list file %1, line %2 repeats the value of line %3%4";
inline const std::string List_Repeated_Value = ": \"%1\"";

// The log's lists.
inline const std::string Field_Without_Counter = "the serial field %1 has no counter";
inline const std::string List_Unknown = "the log holds no list \"%1\"";
inline const std::string List_Not_Secret =
    "the list \"%1\" is not secret: its values are kept in the clear, so --secret cannot be given for it";
inline const std::string List_Other_Rule = "the list \"%1\" has the rule %2, not %3";
// Five markers: the file, the list, the earlier import's name, its SHA-256 and when it was
// imported.
inline const std::string List_File_Known = "list file %1 is already in the list \"%2\": %3 (SHA-256 %4) was imported on %5";
// %6, like List_Repeated's %4, sits right after of %5 and must bring its own separator.
inline const std::string List_Holds_Value = "list file %1, line %2: the list \"%3\" holds its value already, at line %4 of %5%6";
inline const std::string List_Spent = "the list \"%1\" has no free record left (it holds %2)";
inline const std::string List_Low = "the list \"%1\" is nearly spent: %2 of its %3 records are free";
// %2 is what is left, %3 what the round needs.
inline const std::string List_Short =
    "the list \"%1\" is short of free records for the round: %2 left, %3 needed; nothing begins";
inline const std::string List_Record_Unfit = "the list \"%1\", line %2 of %3: %4";
// %3 follows %2 with no space; List_Of_File begins with its own space and reads only as a tail
// after another text like this.
inline const std::string List_No_Line = "the list \"%1\" has no line %2%3";
inline const std::string List_Of_File = " in %1";
inline const std::string List_Line_In_Files = "line %1 of the list \"%2\" is in more than one file (%3): name one with --file";
inline const std::string List_Not_Free = "line %1 of %2 is %3: only a free record is withdrawn";
inline const std::string List_Given_To = "given to chip %1";

// These and the two counter names below are noun phrases with no verb; Counter_Moved,
// Counter_Exhausted and Counter_Low open with %1 as their subject.
inline const std::string Counter_Of_Log = "the log's counter";
inline const std::string Counter_Named = "the counter \"%1\"";
// Counters of the schemas before the log's one number space, which their chips still name.
inline const std::string Counter_Of = "the counter of %1 at %2";
inline const std::string Counter_Named_At = "the counter \"%1\" of %2 at %3";
// %2 names the counter and %3 the number it goes on at, here and in Serial_Start_Back.
inline const std::string Serial_Start_Ignored = "serial start %1 ignored: %2 goes on at %3";
inline const std::string Serial_Start_Back = "serial start %1 refused: %2 goes on at %3, and its numbers never go back";
inline const std::string Counter_Moved = "%1 moved on from %2 to %3";
inline const std::string Counter_Exhausted = "%1 has passed the largest number the field holds (%2)";
inline const std::string Counter_Low = "%1 is nearly spent: it goes on at %2, and the field holds numbers up to %3";

inline const std::string Crc_Changed = "image %1 has CRC-32 %2, the job expects %3: the file has changed";

// Signed jobs: the engineer's keys, the signature a job carries and why a line refuses one.
inline const std::string Key_Exists = "%1 is there already: a key is never written over";
inline const std::string Key_Unwritable = "%1 cannot be written: %2";
inline const std::string Key_Unreadable = "%1 cannot be read as a kvd738 key: %2";
inline const std::string Key_Bad_Name = "a key's name must be one line of text";
// chmod 600 leaves reading and writing to the owner alone; the text also asks for a new key if the
// old one may have been read.
inline const std::string Key_Readable_By_Others =
    "%1 may be read by others than its owner: chmod 600 it, and make a new key if anyone else could have read it";
inline const std::string Crypto_Unavailable = "the cryptography library (libsodium) could not be started";
inline const std::string Signature_Group_Damaged = "job file %1: its [signature] group is damaged: %2";
// %2 takes the signer and %3 when it signed; Signature_Image_Changed uses %2 to %4 the same way
// for the image's job.
inline const std::string Signature_Text_Changed =
    "job file %1 has changed since %2 signed it on %3: its text is not what was signed";
inline const std::string Signature_Image_Changed =
    "image %1 has changed since %2 signed job file %3 on %4: its SHA-256 is not what was signed";
inline const std::string Image_Unreadable = "image %1 cannot be read";
inline const std::string Signature_Image_Unreadable = "image %1 of signed job file %2 cannot be read";
// %4, like Signature_Missing's %2, names the folder of trusted keys.
inline const std::string Signature_Untrusted =
    "job file %1 is signed by %2 (key %3), a key this line does not trust (none of the keys in %4 is it)";
inline const std::string Signature_Missing = "job file %1 is not signed: this line runs signed jobs only (keys in %2)";
inline const std::string Trusted_Keys_Missing = "the trusted keys' folder %1 is not there";
inline const std::string Trusted_Key_Unreadable = "trusted key %1 cannot be read: %2";
inline const std::string Signed_By = "%1 (key %2), %3";

// Supervisors: the file of badges, names and PIN hashes, and the check of a badge and PIN.
inline const std::string Supervisors_Unreadable = "the supervisors' file %1 cannot be read: %2";
inline const std::string Supervisors_Unwritable = "the supervisors' file %1 cannot be written: %2";
inline const std::string Supervisor_Bad_Badge = "a badge is one word of letters, digits, - or _: \"%1\" is not";
inline const std::string Supervisor_Bad_Name = "a supervisor's name is one line of text";
// %1 is the least PIN length.
inline const std::string Supervisor_Short_Pin = "a PIN has at least %1 characters";
inline const std::string Supervisor_Pins_Differ = "the two PINs differ: nothing is changed";
inline const std::string Supervisor_Unknown = "badge %1 is not a supervisor's";
inline const std::string Supervisor_Wrong_Pin = "wrong PIN for badge %1";
// %2 is the lock's length in seconds, %3 the number of wrong PINs in a row that set it.
inline const std::string Supervisor_Locked = "badge %1 is locked for %2 s after %3 wrong PINs in a row";

inline const std::string Job_Unreadable = "job file %1 cannot be read";
// %2 is the key, %3 its value as given in the file.
inline const std::string Job_Bad_Value = "job file %1: %2 = \"%3\" is not valid";
inline const std::string Job_No_Group = "job file %1 has no [job] group";
inline const std::string Job_Unknown_Key = "job file %1: unknown key \"%2\"";
inline const std::string Job_Key_Outside = "job file %1: key \"%2\" lies outside the [job] group";
inline const std::string Job_Repeated_Key = "job file %1: key \"%2\" is given twice";
inline const std::string Job_Not_Replaced = "%1 is not a job file: it is left as it is";
inline const std::string Job_Unwritable = "job file %1 cannot be written";

// The trail: a hash chain of the acts that change what the line does or has done.
inline const std::string Trail_Holds = "the trail holds from row 1 to row %1; row %1's hash is %2";
inline const std::string Trail_Empty = "the trail has no rows";
// %2 is the log's schema version.
inline const std::string Trail_None = "%1 keeps no trail yet (schema %2): the next run on it begins one";
inline const std::string Trail_Changed = "trail row %1 (%2) was changed: its content no longer gives the hash it holds";
inline const std::string Trail_Removed = "trail row %1 was removed: row %2 (%3) follows row %4";
inline const std::string Trail_First_Removed = "the trail's first row was removed: row %1 (%2) follows none";
inline const std::string Trail_Inserted = "trail row %1 (%2) was put in between: row %3 follows the row before it";
// %3 appears twice and gets one value, as %1 does in Trail_Holds.
inline const std::string Trail_Broken =
    "trail row %1 (%2) does not follow row %3: row %3 was replaced, or a row between them removed";
inline const std::string Trail_Row_Named = "%1, %2";
inline const std::string Trail_Log_Made = "the log was made with schema %1";
inline const std::string Trail_Schema_Upgraded = "the log was brought up from schema %1 to %2";
inline const std::string Trail_Chip = "chip %1 on %2: %3";
inline const std::string Trail_List_Imported = "%1 imported into list %2: %3 records, SHA-256 %4";
// %2 and %3 join with no space, so %3 brings its own separator.
inline const std::string Trail_List_Withdrawn = "list %1: the records of lines %2%3 withdrawn";

// PGPASSWORD and ~/.pgpass are where PostgreSQL's client library looks for a password when the
// address gives none.
inline const std::string Log_Password_In_Url =
    "the log's address carries a password: leave it out and put it in PGPASSWORD or ~/.pgpass";
inline const std::string Log_Bad_Url = "log \"%1\": postgresql://user@host[:port]/db expected";
inline const std::string Log_Fault = "production log %1: %2";
inline const std::string Log_Newer_Schema =
    "production log %1 has schema version %2; this program knows up to %3 and leaves it as it is: use a newer program";
inline const std::string Log_Not_A_Log = "%1 holds no production log";
inline const std::string Log_Driver_Missing = "the Qt SQL driver %1 is not installed";
inline const std::string Log_Lock_Fault = "cannot hold the running chip's lock in %1: %2";
// %2 says what is wrong; the rest lists every setting the address may carry, each once.
inline const std::string Log_Bad_Setting =
    "log \"%1\": %2: the address may set connect_timeout, keepalives (0 or 1), keepalives_idle, keepalives_interval, "
    "keepalives_count and tcp_user_timeout, each once as a whole number, and options=-c statement_timeout=N[ms|s|min]";
// %1 is a number of seconds.
inline const std::string Log_No_Answer = "no answer from the server within %1 s";
inline const std::string Log_Wait_Stopped = "the run stopped waiting for the server";
inline const std::string Log_Bad_Time = "a chip's start \"%1\" is not a time";

// The station's journal of chip ends the log could not take.
inline const std::string Chip_Passed = "passed";
inline const std::string Chip_Failed = "failed";
inline const std::string Chip_Serial = "serial %1";
inline const std::string Chip_Not_In_Log = "chip %1 is not in the log";
inline const std::string Journal_Kept = "chip %1 (%2) is kept in %3 until the log can take it: the next run on this log writes it";
inline const std::string Journal_Unwritable = "chip %1 (%2) cannot be kept in the station's journal either: %3";
inline const std::string Journal_Written = "chip %1 (%2), kept in %3 since %4, is written into the log";
inline const std::string Journal_Not_In_Log = "chip %1, kept in %2, is not in the log: the file is left as it is";
inline const std::string Journal_Unreadable = "%1 cannot be read as a kept chip or line event; it is left as it is";
inline const std::string Event_Kept = "the line's event \"%1\" is kept in %2 until the log can take it";
inline const std::string Event_Unwritable = "the line's event \"%1\" cannot be kept in the station's journal either: %2";
inline const std::string Event_Written = "the line's event \"%1\", kept in %2 since %3, is written into the log";

// A chip looked up by its serial number: its result first, then a line for each of the
// rest, headed as below.
inline const std::string Chip_Heading = "serial %1 (%2): %3";
inline const std::string Chip_Without_Serial = "chip %1 (no serial number): %2";
inline const std::string Counter_Of_Job = "the counter of job %1 at %2"; // a counter of the first schema
inline const std::string Chip_Passed_Result = "passed";
inline const std::string Chip_Failed_At = "failed at %1";
inline const std::string Chip_Failed_At_Cause = "failed at %1 (cause: %2)"; // not the chip's own fault
// %1 names the station that may keep the end in its journal.
inline const std::string Chip_Unfinished =
    "unfinished: its end did not reach the log; its run ended without it, or station %1 keeps the end in its journal "
    "until it next uses the log";
inline const std::string Chip_Running = "running";
inline const std::string Chip_Spoiled = "%1; the number is spoiled, never handed out again";
inline const std::string Chip_Station = "station";
inline const std::string Chip_Port = "port";
inline const std::string Chip_Operator = "operator";
inline const std::string Chip_Job = "job";
inline const std::string Chip_Part = "part";
inline const std::string Chip_Image = "image";
inline const std::string Chip_Started = "started";
inline const std::string Chip_Ended = "ended";
inline const std::string Chip_Reason = "reason";
inline const std::string Chip_Signature = "signature";
inline const std::string Chip_Field_At = "%1 at %2";
inline const std::string Chip_Operations = "operations";
inline const std::string Chip_Image_Text = "%1, CRC-32 %2";
inline const std::string Chip_Image_Overridden = "%1, CRC-32 %2, in place of the job's image";
// %2 is a length in seconds.
inline const std::string Chip_Ended_Text = "%1, %2 s";
inline const std::string Chip_No_Operator = "(none)";
inline const std::string Never_Handed_Out = "serial %1 was never handed out";
inline const std::string Never_Handed_Out_By = "serial %1 was never handed out by the counter \"%2\"";
// Nineteen column names, serial first and cause last.
inline const std::string Chips_Csv_Headings[] = {"serial", "counter", "result", "operation", "reason", "station", "port",
                                                 "operator", "job", "part", "image", "image_crc32", "started", "ended",
                                                 "seconds", "spoiled", "signature", "fields", "cause"};

// Report_Text returns this with a newline when it has no lines.
inline const std::string Report_Empty = "no chips recorded";
// Put in the first cell of the total row, whose other key cells stay blank.
inline const std::string Report_Total = "total";
// Headings picks indices 0 to 3 by position for the key columns and appends from index 4 to the
// end, while Fields supplies exactly four counts, so the tail must stay four long and in this
// order.
inline const std::string Report_Headings[] = {"part", "image", "crc32", "day", "chips", "passed", "failed", "yield"};
// Report_Text appends these two as its last columns, causes first; Table_Text aligns them left.
inline const std::string Report_Failures = "failed by operation";
inline const std::string Report_Causes = "failed by cause";
// Filled with each cause's word, one CSV column per cause.
inline const std::string Report_Cause_Column = "cause: %1";
// The headings of a report by station, site, operator or hour, beside the day's above.
inline const std::string Report_Station = "station";
inline const std::string Report_Port = "port";
inline const std::string Report_Operator = "operator";
inline const std::string Report_Hour = "hour";
// The chips recorded with no operator, in the table of a report by operator.
inline const std::string Report_No_Operator = Chip_No_Operator;
// Filled with each given operation, then with unfinished and other, for the CSV's failure columns.
inline const std::string Report_Failed_Column = "failed: %1";
// A chip whose run ended without it, and a failure at an operation this program does not
// know (one a newer program recorded), as the report counts them.
inline const std::string Report_Unfinished = "unfinished";
// Printed after the table whenever the total's failures carry the unfinished key.
inline const std::string Report_Unfinished_Note =
    "unfinished: chips whose end did not reach the log; a station that lost the log keeps such an end in its journal "
    "and writes it when it next uses the log";
// Heads, through Report_Failed_Column, the CSV column of failures at operations outside the given
// list.
inline const std::string Report_Other = "other";

} // namespace kvd::Production_Texts
