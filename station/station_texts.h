// What Station says to the operator, letter for letter: the tiles' words, the banners, the
// job panel's labels and the line events it records. What the operator reads is marked for
// Qt's translation (context "Station", translations/station_*.ts) and said through
// Station_Message; what the log keeps (the line events' kinds and texts) stays unmarked.
#pragma once
#include <QtGlobal>

#include <string>

namespace kvd::Station_Texts {

// Shown as the window title alone, or after the job's name and " - "; the window uses it
// untranslated.
inline const std::string Program_Name = "Station";

// A tile's state, in large words.
inline const std::string Idle = QT_TRANSLATE_NOOP("Station", "idle");
// The tile's large state line shrinks one point at a time, down to 12 points, while any single
// word is wider than the tile, so a long translated word is shown smaller instead of cut off.
inline const std::string Waiting = QT_TRANSLATE_NOOP("Station", "waiting for a chip");
inline const std::string Working = QT_TRANSLATE_NOOP("Station", "working");
inline const std::string Pass = QT_TRANSLATE_NOOP("Station", "PASS");
inline const std::string Fail = QT_TRANSLATE_NOOP("Station", "FAIL");
inline const std::string Unreachable = QT_TRANSLATE_NOOP("Station", "unreachable");
inline const std::string Taken_Out = QT_TRANSLATE_NOOP("Station", "taken out");
// The heading adds three spaces and the site's port after this. Sites are numbered from 1 here,
// though the window indexes them from 0.
inline const std::string Site = QT_TRANSLATE_NOOP("Station", "Site %1");                 // the tile's heading: "Site 1"
// Becomes the tile's accessible name. %3 is the state word alone, or the state and detail joined
// by Detail_And when there is a detail. For example, a working site writing serial 100001 reads
// "Site 1 (COM1): working, write, serial 100001".
inline const std::string Site_Named = QT_TRANSLATE_NOOP("Station", "Site %1 (%2): %3");  // a tile read aloud: "Site 1 (COM1): PASS"
// A working tile shows this after its operation, and a passed tile shows it alone. Without a
// serial, a working tile shows only its operation and a passed tile shows nothing.
inline const std::string Serial_Written = QT_TRANSLATE_NOOP("Station", "serial %1");
inline const std::string Detail_And = QT_TRANSLATE_NOOP("Station", "%1, %2"); // "write, serial 100001"
// Used only when the failed site names an operation; without one, the run's reason stands alone.
inline const std::string Failed_At = QT_TRANSLATE_NOOP("Station", "%1: %2");             // "verify: at 0x0123: file 3C, chip FF …"
// Shown only when an idle site keeps a reason; an empty reason leaves the detail line blank.
inline const std::string Not_Begun = QT_TRANSLATE_NOOP("Station", "no chip begun: %1");  // an idle tile's start that the log refused
inline const std::string Site_Counts = QT_TRANSLATE_NOOP("Station", "passed %1, failed %2");
// A site that is taken out shows Put_Back instead. Its button stays enabled even though the site
// cannot start, so it can be put back.
inline const std::string Start_Site = QT_TRANSLATE_NOOP("Station", "Start %1"); // a tile's button
inline const std::string Put_Back = QT_TRANSLATE_NOOP("Station", "Put back");
// Accessible names of the tile's button: the site from 1, its port and its state word.
// Start_Site_Named is for a site that is in, Put_Back_Named for one taken out.
inline const std::string Start_Site_Named = QT_TRANSLATE_NOOP("Station", "Start site %1 (%2): %3");
inline const std::string Put_Back_Named = QT_TRANSLATE_NOOP("Station", "Put back site %1 (%2): %3");
// %1 is the readiness line as shown: either "ready" or "NOT READY: " followed by the reason.
inline const std::string Start_All_Named = QT_TRANSLATE_NOOP("Station", "Start every ready site: %1");

// The job panel.
inline const std::string No_Job = QT_TRANSLATE_NOOP("Station", "no job open: open one from File, or type or scan its name");
// The window keeps each heading together with the address of its string and translates every
// heading again on each language change.
inline const std::string Label_Job = QT_TRANSLATE_NOOP("Station", "Job");
inline const std::string Label_Part = QT_TRANSLATE_NOOP("Station", "Part");
inline const std::string Label_Image = QT_TRANSLATE_NOOP("Station", "Image");
inline const std::string Label_Operations = QT_TRANSLATE_NOOP("Station", "Operations");
inline const std::string Label_Serial = QT_TRANSLATE_NOOP("Station", "Serial");
inline const std::string Label_Fields = QT_TRANSLATE_NOOP("Station", "Fields");
inline const std::string Label_Log = QT_TRANSLATE_NOOP("Station", "Log");
inline const std::string Label_Lot = QT_TRANSLATE_NOOP("Station", "Lot");
inline const std::string Label_Signed = QT_TRANSLATE_NOOP("Station", "Signed");
// The Signed line shows this when nobody signed the job.
inline const std::string Not_Signed = QT_TRANSLATE_NOOP("Station", "not signed");
inline const std::string Signed_By = QT_TRANSLATE_NOOP("Station", "%1 (key %2), %3"); // "Ann Engineer (key 3f…), 2026-12-14 09:12 UTC"
inline const std::string Image_Matches = QT_TRANSLATE_NOOP("Station", "%1, CRC-32 %2, the file matches");
inline const std::string Image_Differs = QT_TRANSLATE_NOOP("Station", "%1, CRC-32 %2, the file on disk DIFFERS (%3)");
inline const std::string Image_Unreadable = QT_TRANSLATE_NOOP("Station", "%1, CRC-32 %2, the file cannot be read");
inline const std::string Serial_Next = QT_TRANSLATE_NOOP("Station", "%1, next %2");
inline const std::string Asking_The_Log = QT_TRANSLATE_NOOP("Station", "(asking the log …)");
inline const std::string Unknown = QT_TRANSLATE_NOOP("Station", "unknown"); // the next number, while the log cannot be read
inline const std::string None = QT_TRANSLATE_NOOP("Station", "none");
inline const std::string Lot_Of = QT_TRANSLATE_NOOP("Station", "%1 of %2");
// Shown in red when Not_Ready gives a reason; otherwise Ready is shown in green.
inline const std::string Not_Ready = QT_TRANSLATE_NOOP("Station", "NOT READY: %1");
inline const std::string Opening = QT_TRANSLATE_NOOP("Station", "checking the log and the boards …");
inline const std::string Ready = QT_TRANSLATE_NOOP("Station", "ready");
inline const std::string Stopping = QT_TRANSLATE_NOOP("Station", "stopping: the chips in work are finished and recorded");
// Not_Ready gives the missing operator as its last reason, after the job, the log, the boards and
// a stop rule.
inline const std::string Operator_First = QT_TRANSLATE_NOOP("Station", "enter the operator's name or badge number before the first chip");
inline const std::string Log_Unchecked = QT_TRANSLATE_NOOP("Station", "the log cannot be reached: %1");

// Totals.
inline const std::string Totals = QT_TRANSLATE_NOOP("Station", "passed %1   failed %2   yield %3%   %4 chips per hour");
// Read aloud for the lot's bar. The bar counts passed chips up to the lot size, and its range is
// capped at the largest 32-bit int.
inline const std::string Lot_Progress = QT_TRANSLATE_NOOP("Station", "lot %1 of %2");

// Banners: what happened and what to do.
inline const std::string Site_Out_Banner =
    QT_TRANSLATE_NOOP("Station", "Site %1 (%2) is taken out after %3 failures in a row: check its socket, then press Put back");
// Every banner kind except Stopped, Lot_Complete and Job_Kept is shown white on red. The
// Acknowledge button is visible only while the alarm is raised.
inline const std::string Yield_Banner =
    QT_TRANSLATE_NOOP("Station", "Yield %1% is below the alarm's %2% after %3 chips: the line is stopped; find the cause, then press Acknowledge");
// One of the three banner kinds shown black on pale yellow instead of red.
inline const std::string Lot_Banner = QT_TRANSLATE_NOOP("Station", "The lot is complete: %1 chips passed. Open the next job to go on");
inline const std::string Log_Banner = QT_TRANSLATE_NOOP("Station", "The log cannot record: %1. No chip starts; the chips in work finish and are kept for the log. Bring the log back, then press START");
// Not marked for translation, so this pattern is the same in every language.
inline const std::string Log_Kept = "%1 (%2)";
inline const std::string Board_Banner =
    QT_TRANSLATE_NOOP("Station", "Site %1 (%2) does not answer: %3. Plug its board back in, then start the site again; the other sites go on");
inline const std::string Board_Held =
    QT_TRANSLATE_NOOP("Station", "Site %1 (%2) is %3. Close the job or end the run there, then press START");
// The image is checked again at each start, and this banner stays until a start finds the image
// back.
inline const std::string Image_Banner =
    QT_TRANSLATE_NOOP("Station", "The image has changed: %1. No chip starts; put the job's image back or open a new job");
inline const std::string List_Short_Banner =
    QT_TRANSLATE_NOOP("Station", "START refused: %1. Import more records into the list, then press START again");
inline const std::string Stopped_Banner = QT_TRANSLATE_NOOP("Station", "Stopped: the chips in work were finished and recorded. Start goes on");
// Unmarked: these are reasons given to the log when the line stops, so they stay in English
// whatever the screen's language.
inline const std::string Stop_Reason = "the operator stopped the line";
inline const std::string Closing_Reason = "the station is closing";
// Why a start asked for cannot be.
inline const std::string No_Such_Site = QT_TRANSLATE_NOOP("Station", "there is no site %1: the job's sites are 1 to %2");
// Reasons from Start_Refusal. A start that names several sites is refused whole if any one of them
// cannot start, and then nothing starts.
inline const std::string Site_Twice = QT_TRANSLATE_NOOP("Station", "site %1 is named twice");
inline const std::string Site_Working = QT_TRANSLATE_NOOP("Station", "site %1 is working");
inline const std::string Site_Is_Out = QT_TRANSLATE_NOOP("Station", "site %1 is taken out after failures in a row: put it back first");
inline const std::string Lot_Room = QT_TRANSLATE_NOOP("Station", "the lot has room for %1 more chips beside those passed and in work");
inline const std::string Job_Kept_Banner =
    QT_TRANSLATE_NOOP("Station", "%1 is not opened: another job cannot be opened while a site works. Let the chips in work finish (or press STOP), then open it again");

// The last chips list and the look-up.
inline const std::string Column_Time = QT_TRANSLATE_NOOP("Station", "Time");
// Times are shown as HH:mm:ss. Each column is as wide as its heading or cells, and Reason takes
// the width left over.
inline const std::string Column_Site = QT_TRANSLATE_NOOP("Station", "Site");
inline const std::string Column_Serial = QT_TRANSLATE_NOOP("Station", "Serial");
inline const std::string Column_Result = QT_TRANSLATE_NOOP("Station", "Result");
inline const std::string Column_Reason = QT_TRANSLATE_NOOP("Station", "Reason");
// The result cell is translated on every refresh, so a language change also reaches rows already
// shown.
inline const std::string Passed_Word = QT_TRANSLATE_NOOP("Station", "passed");
inline const std::string Failed_Word = QT_TRANSLATE_NOOP("Station", "failed");
inline const std::string Look_Up_Needs_Log = QT_TRANSLATE_NOOP("Station", "the job keeps no log to look in");
inline const std::string Look_Up_Number = QT_TRANSLATE_NOOP("Station", "a serial number is a whole number: \"%1\"");
inline const std::string Looking_Up = QT_TRANSLATE_NOOP("Station", "looking up serial %1 in the log …");

// Line events as the log keeps them: their kinds, and what each says.
inline const std::string Event_Site_Out = "site_out";
// Unmarked kinds and texts as the log keeps them; translating them would change what the log
// records.
inline const std::string Event_Site_Back = "site_back";
inline const std::string Event_Yield_Alarm = "yield_alarm";
inline const std::string Event_Acknowledged = "alarm_acknowledged";
inline const std::string Event_Lot_Complete = "lot_complete";
inline const std::string Event_Stopped = "stopped";
inline const std::string Site_Back_Text = "put back by the operator";
inline const std::string Acknowledged_Text = "acknowledged by the operator";
inline const std::string Event_Supervisor_Refused = "supervisor_refused";

// The act handed to Check_Supervisor is the act's English wording. A refusal is therefore recorded
// in English, while the dialog shows the translation.
inline const std::string Supervisor_Refused_Text = "%1 refused: %2";
inline const std::string Supervisor_Badge = "%1 (badge %2)";

// The supervisor's badge and PIN, asked before an act that changes what the line does.
inline const std::string Supervisor_Title = QT_TRANSLATE_NOOP("Station", "Supervisor");
inline const std::string Supervisor_Asks = QT_TRANSLATE_NOOP("Station", "%1: a supervisor's badge and PIN");
inline const std::string Act_Acknowledge = QT_TRANSLATE_NOOP("Station", "Acknowledge the yield alarm");
// Filled with the site numbered from 1 and its port when a taken-out site's button is pressed.
inline const std::string Act_Put_Back = QT_TRANSLATE_NOOP("Station", "Put back site %1 (%2)");
// Used while a lot is open, with the new job's file name, the open job's name, the chips passed
// and the lot size. Act_New_Lot is used once the lot is complete and takes no lot size.
inline const std::string Act_Open_Job = QT_TRANSLATE_NOOP("Station", "Open job %1 while the lot of %2 is open (%3 of %4 passed)");
inline const std::string Badge_Field = QT_TRANSLATE_NOOP("Station", "Badge");
inline const std::string Pin_Field = QT_TRANSLATE_NOOP("Station", "PIN");
inline const std::string Approve = QT_TRANSLATE_NOOP("Station", "Approve");
inline const std::string Cancel = QT_TRANSLATE_NOOP("Station", "Cancel");
inline const std::string Act_New_Lot =
    QT_TRANSLATE_NOOP("Station", "Start a new lot with job %1 (the lot of %2 is complete: %3 passed)");
inline const std::string Badge_Unknown = QT_TRANSLATE_NOOP("Station", "badge %1 is not a supervisor's");
inline const std::string Pin_Wrong = QT_TRANSLATE_NOOP("Station", "wrong PIN for badge %1");
inline const std::string Badge_Locked = QT_TRANSLATE_NOOP("Station", "badge %1 is locked for %2 s after %3 wrong PINs in a row");

// The window.
inline const std::string Menu_File = QT_TRANSLATE_NOOP("Station", "&File");
// Used both as the File menu item, which has the platform's standard Open shortcut, and as the
// file dialog's title.
inline const std::string Open_Job = QT_TRANSLATE_NOOP("Station", "&Open Job…");
// Closing first lets the chips in work finish and be recorded; the window closes once every run
// has ended.
inline const std::string Quit = QT_TRANSLATE_NOOP("Station", "&Quit");
inline const std::string Menu_Language = QT_TRANSLATE_NOOP("Station", "&Language");
inline const std::string Menu_Help = QT_TRANSLATE_NOOP("Station", "&Help");
inline const std::string About = QT_TRANSLATE_NOOP("Station", "&About Station");
// ";;" separates Qt file dialog filters: job files first, then all files.
inline const std::string Job_Files = QT_TRANSLATE_NOOP("Station", "Job files (*.job);;All files (*)");
// Enabled whenever a job is open, ready or not, because pressing it asks the log and the boards
// again.
inline const std::string Start_All = QT_TRANSLATE_NOOP("Station", "START");
inline const std::string Stop = QT_TRANSLATE_NOOP("Station", "STOP");
inline const std::string Acknowledge = QT_TRANSLATE_NOOP("Station", "Acknowledge");
// Serves as both the placeholder and the accessible name of the field. Enter opens the trimmed
// path and clears the field.
inline const std::string Job_Field = QT_TRANSLATE_NOOP("Station", "Job file (type or scan)");
inline const std::string Operator_Field = QT_TRANSLATE_NOOP("Station", "Operator (type or scan)");
inline const std::string Look_Up = QT_TRANSLATE_NOOP("Station", "Look up serial");
inline const std::string Last_Chips = QT_TRANSLATE_NOOP("Station", "Last chips");

// The languages, each named in its own words (never translated).
inline const std::string English_Name = "English";
// The Language menu shows these through Q, not Tr, so each name stays in its own words. The item
// for the current language is checked on each retranslation.
inline const std::string German_Name = "Deutsch";
inline const std::string Spanish_Name = "Español";
inline const std::string Chinese_Name = "简体中文";

} // namespace kvd::Station_Texts
