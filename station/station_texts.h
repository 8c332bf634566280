// What Station says to the operator, letter for letter: the tiles' words, the banners, the
// job panel's labels and the line events it records.
#pragma once
#include <string>

namespace kvd::Station_Texts {

inline const std::string Program_Name = "Station";

// A tile's state, in large words.
inline const std::string Idle = "idle";
inline const std::string Waiting = "waiting for a chip";
inline const std::string Working = "working";
inline const std::string Pass = "PASS";
inline const std::string Fail = "FAIL";
inline const std::string Unreachable = "unreachable";
inline const std::string Taken_Out = "taken out";
inline const std::string Site = "Site %1";                 // the tile's heading: "Site 1"
inline const std::string Site_Named = "Site %1 (%2): %3";  // a tile read aloud: "Site 1 (COM1): PASS"
inline const std::string Serial_Written = "serial %1";
inline const std::string Failed_At = "%1: %2";             // "verify: at 0x0123: file 3C, chip FF …"
inline const std::string Site_Counts = "passed %1, failed %2";
inline const std::string Start_Site = "Start %1"; // a tile's button
inline const std::string Put_Back = "Put back";
inline const std::string Start_Site_Named = "Start site %1 (%2): %3";
inline const std::string Put_Back_Named = "Put back site %1 (%2): %3";
inline const std::string Start_All_Named = "Start every ready site: %1";

// The job panel.
inline const std::string No_Job = "no job open: open one from File, or type or scan its name";
inline const std::string Label_Job = "Job";
inline const std::string Label_Part = "Part";
inline const std::string Label_Image = "Image";
inline const std::string Label_Operations = "Operations";
inline const std::string Label_Serial = "Serial";
inline const std::string Label_Fields = "Fields";
inline const std::string Label_Log = "Log";
inline const std::string Label_Lot = "Lot";
inline const std::string Image_Matches = "%1, CRC-32 %2, the file matches";
inline const std::string Image_Differs = "%1, CRC-32 %2, the file on disk DIFFERS (%3)";
inline const std::string Image_Unreadable = "%1, CRC-32 %2, the file cannot be read";
inline const std::string Serial_Next = "%1, next %2";
inline const std::string Asking_The_Log = "(asking the log …)";
inline const std::string None = "none";
inline const std::string Lot_Of = "%1 of %2";
inline const std::string Not_Ready = "NOT READY: %1";
inline const std::string Opening = "checking the log and the boards …";
inline const std::string Ready = "ready";
inline const std::string Stopping = "stopping: the chips in work are finished and recorded";
inline const std::string Operator_First = "enter the operator's name or badge number before the first chip";
inline const std::string Log_Unchecked = "the log cannot be reached: %1";

// Totals.
inline const std::string Totals = "passed %1   failed %2   yield %3%   %4 chips per hour";
inline const std::string Lot_Progress = "lot %1 of %2";

// Banners: what happened and what to do.
inline const std::string Site_Out_Banner =
    "Site %1 (%2) is taken out after %3 failures in a row: check its socket, then press Put back";
inline const std::string Yield_Banner =
    "Yield %1% is below the alarm's %2% after %3 chips: the line is stopped; find the cause, then press Acknowledge";
inline const std::string Lot_Banner = "The lot is complete: %1 chips passed. Open the next job to go on";
inline const std::string Log_Banner = "The log cannot record: %1. No chip starts; the chips in work finish and are kept for the log. Bring the log back, then press START";
inline const std::string Log_Kept = "%1 (%2)";
inline const std::string Board_Banner =
    "Site %1 (%2) does not answer: %3. Plug its board back in, then start the site again; the other sites go on";
inline const std::string Image_Banner =
    "The image has changed: %1. No chip starts; put the job's image back or open a new job";
inline const std::string List_Short_Banner = "START refused: %1. Import more records into the list, then press START again";
inline const std::string Stopped_Banner = "Stopped: the chips in work were finished and recorded. Start goes on";
inline const std::string Stop_Reason = "the operator stopped the line";
// Why a start asked for cannot be.
inline const std::string No_Such_Site = "there is no site %1: the job's sites are 1 to %2";
inline const std::string Site_Twice = "site %1 is named twice";
inline const std::string Site_Working = "site %1 is working";
inline const std::string Site_Is_Out = "site %1 is taken out after failures in a row: put it back first";
inline const std::string Lot_Room = "the lot has room for %1 more chips beside those passed and in work";
inline const std::string Job_Kept_Banner =
    "%1 is not opened: another job cannot be opened while a site works. Let the chips in work finish (or press STOP), then open it again";

// The last chips list and the look-up.
inline const std::string Column_Time = "Time";
inline const std::string Column_Site = "Site";
inline const std::string Column_Serial = "Serial";
inline const std::string Column_Result = "Result";
inline const std::string Column_Reason = "Reason";
inline const std::string Passed_Word = "passed";
inline const std::string Failed_Word = "failed";
inline const std::string Look_Up_Needs_Log = "the job keeps no log to look in";
inline const std::string Look_Up_Number = "a serial number is a whole number: \"%1\"";
inline const std::string Looking_Up = "looking up serial %1 in the log …";

// Line events as the log keeps them: their kinds, and what each says.
inline const std::string Event_Site_Out = "site_out";
inline const std::string Event_Site_Back = "site_back";
inline const std::string Event_Yield_Alarm = "yield_alarm";
inline const std::string Event_Acknowledged = "alarm_acknowledged";
inline const std::string Event_Lot_Complete = "lot_complete";
inline const std::string Event_Stopped = "stopped";
inline const std::string Site_Back_Text = "put back by the operator";
inline const std::string Acknowledged_Text = "acknowledged by the operator";

// The window.
inline const std::string Menu_File = "&File";
inline const std::string Open_Job = "&Open Job…";
inline const std::string Quit = "&Quit";
inline const std::string Menu_Help = "&Help";
inline const std::string About = "&About Station";
inline const std::string Job_Files = "Job files (*.job);;All files (*)";
inline const std::string Start_All = "START";
inline const std::string Stop = "STOP";
inline const std::string Acknowledge = "Acknowledge";
inline const std::string Job_Field = "Job file (type or scan)";
inline const std::string Operator_Field = "Operator (type or scan)";
inline const std::string Look_Up = "Look up serial";
inline const std::string Last_Chips = "Last chips";

} // namespace kvd::Station_Texts
