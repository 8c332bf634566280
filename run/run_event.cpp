/*
 * Gives results stable words and numbers for machines and the log. Code_Word and Outcome_Word give
 * one fixed word for each enumerator, and Logged_Code the number kept with a chip. Cause_Of and
 * Failure_Detail give what the log keeps of a chip that did not pass. Changing a word here changes
 * what every reader of these words receives.
 */
#include "run_event.h"

namespace kvd {

std::string Code_Word(Result_Code code)
{
    switch (code) {
    case Result_Code::Ok: return "ok";
    case Result_Code::Failed: return "failed";
    case Result_Code::Verify_Mismatch: return "verify_mismatch";
    case Result_Code::Not_Blank: return "not_blank";
    case Result_Code::Block_Refused: return "block_refused";
    case Result_Code::Not_A_Block: return "not_a_block";
    case Result_Code::Wrong_Signature: return "wrong_signature";
    case Result_Code::Lock_Refused: return "lock_refused";
    case Result_Code::Lock_Not_Read_Back: return "lock_not_read_back";
    case Result_Code::Lock_Unreadable: return "lock_unreadable";
    case Result_Code::Fuses_Unread: return "fuses_unread";
    case Result_Code::File_Refused: return "file_refused";
    case Result_Code::Image_Changed: return "image_changed";
    case Result_Code::File_Unwritable: return "file_unwritable";
    case Result_Code::No_Reply: return "no_reply";
    case Result_Code::Port_Lost: return "port_lost";
    case Result_Code::Unreachable: return "unreachable";
    case Result_Code::No_Board: return "no_board";
    case Result_Code::Port_Held: return "port_held";
    case Result_Code::Log_Lost: return "log_lost";
    case Result_Code::Counter_Refused: return "counter_refused";
    case Result_Code::Interrupted: return "interrupted";
    case Result_Code::File_Note: return "file_note";
    case Result_Code::Log_Note: return "log_note";
    case Result_Code::Image_Override: return "image_override";
    case Result_Code::Usage: return "usage";
    case Result_Code::Not_Found: return "not_found";
    case Result_Code::List_Short: return "list_short";
    case Result_Code::List_Refused: return "list_refused";
    }
    // Reached only for a value outside the enumerators, which reads as "failed".
    return "failed";
}

std::string Outcome_Word(Run_Outcome outcome)
{
    switch (outcome) {
    case Run_Outcome::Done: return "done";
    case Run_Outcome::Chip_Failed: return "chip_failed";
    case Run_Outcome::Refused: return "refused";
    case Run_Outcome::Unreachable: return "unreachable";
    case Run_Outcome::Interrupted: return "interrupted";
    }
    // A value outside the enumerators reads as "unreachable", matching the 3 Logged_Code gives it.
    return "unreachable";
}

int Logged_Code(Run_Outcome outcome)
{
    switch (outcome) {
    case Run_Outcome::Done: return 0;
    case Run_Outcome::Chip_Failed: return 1;
    case Run_Outcome::Refused: return 2;
    case Run_Outcome::Unreachable: return 3;
    case Run_Outcome::Interrupted: return 130;
    }
    return 3;
}

Chip_Cause Cause_Of(const Board_Result& result)
{
    // The order matters: a stopped chip counts as Stopped even when its log failed, and a lost log
    // is checked before Unreachable so it is not blamed on the board.
    if (result.Outcome == Run_Outcome::Interrupted)
        return Chip_Cause::Stopped;
    if (result.Code == Result_Code::Log_Lost)
        return Chip_Cause::Log;
    if (result.Outcome == Run_Outcome::Unreachable)
        return Chip_Cause::Board;
    return Chip_Cause::Chip;
}

std::string Failure_Detail(const Board_Result& result)
{
    // The last line is used only when it belongs to the failing step. If Step is "WRITE" and the
    // last line is WRITE's, that line is used; a chip cut short before WRITE ran gives Reason.
    const bool has_line = !result.Operations.empty() && result.Operations.back().Operation == result.Step;
    return has_line ? result.Operations.back().Result : result.Reason;
}

} // namespace kvd
