/*
 * Links one board to the production log. Open connects the log, opens the serial counter when
 * serials are on, and opens the field lists. Enough_Records asks whether the lists cover a round.
 * For each chip, Begin takes a row and a number and End records the outcome. Failure_Code is set
 * before each path that can fail, so Failure() names the cause. With no log, Open succeeds and End
 * does nothing.
 */
#include "production_board.h"

#include "job_file.h"
#include "saved_job.h"

#include <QFileInfo>

namespace kvd {

Run_Outcome Production_Board::Open(std::string& why, std::vector<std::string>* notes)
{
    const Production_Settings& p = Run.Production;
    // The default cause covers every early failure below that does not set its own.
    Failure_Code = Result_Code::Log_Lost;
    if (p.Log.empty())
        return Run_Outcome::Done;
    Log = Production_Log::Open(p.Log, why, Production_Log::Access::Create, Stop);
    if (!Log)
        return Run_Outcome::Unreachable;
    Log->Record_As(Station_Name(p.Station));
    std::vector<std::string> unsaid;
    if (p.Serial) {
        const Counter_Start rule = p.Serial_Start_Moves ? Counter_Start::Move : Counter_Start::Seed;
        // Without notes, no start is given and whatever the counter reports goes into the local
        // unsaid and is dropped.
        Counter = Log->Open_Counter(Run_Counter(Run), notes ? p.Serial_Start : std::nullopt, rule, p.Serial_Step,
                                    notes ? *notes : unsaid);
        if (!Counter) {
            why = Log->Error();
            // A refused request (a start that would move the counter back) is Refused; anything
            // else counts as a lost log.
            Failure_Code = Log->Refused_Request() ? Result_Code::Counter_Refused : Result_Code::Log_Lost;
            return Log->Refused_Request() ? Run_Outcome::Refused : Run_Outcome::Unreachable;
        }
    }
    if (!Log->Open_Lists(p.Fields, notes ? *notes : unsaid)) {
        why = Log->Error();
        // A list refusal gives List_Refused, a shortage List_Short, else Log_Lost; the outcome is
        // still only Refused or Unreachable.
        Failure_Code = Log->Refused_Request() ? Result_Code::List_Refused
                       : Log->Short_Of_Records()  ? Result_Code::List_Short
                                                  : Result_Code::Log_Lost;
        return Log->Refused_Request() ? Run_Outcome::Refused : Run_Outcome::Unreachable;
    }
    // The run's first opening records the job's opening in the trail, once.
    if (notes && p.Trail_Job)
        for (const Trail_Act& act : Job_Opened_Acts(Run, Operator))
            if (!Log->Record_Act(act)) {
                why = Log->Error();
                return Run_Outcome::Unreachable;
            }
    return Run_Outcome::Done;
}

Run_Outcome Production_Board::Enough_Records(int chips, std::string& short_of)
{
    // With no log, or when the log answers, the outcome rests on short_of: empty means Done,
    // filled means Refused. With no log, short_of is left as the caller passed it.
    if (!Log || Log->Enough_Records(chips, short_of)) {
        Failure_Code = Result_Code::List_Short;
        return short_of.empty() ? Run_Outcome::Done : Run_Outcome::Refused;
    }
    short_of = Log->Error();
    Failure_Code = Result_Code::Log_Lost;
    return Run_Outcome::Unreachable;
}

bool Production_Board::Begin(std::optional<Chip_Image>& image, std::string& why, std::string& note)
{
    const Production_Settings& p = Run.Production;
    // Cleared first so that a chip never inherits the previous chip's image.
    image.reset();
    if (!p.Active())
        return true;
    std::optional<Begun_Chip> chip;
    if (Log) {
        const std::string image_name = QFileInfo(QString::fromStdString(p.Image)).fileName().toStdString();
        chip = Log->Begin_Chip({Job_Name(p.Job_File, p.Image), Port.Name, Run.Part->Part_Name, image_name, p.Image_Crc,
                                p.Image_Override, Operator, p.All_Fields()},
                               Counter ? &*Counter : nullptr);
        if (!chip) {
            why = Log->Error();
            return false;
        }
        Chip_Id = chip->Id;
        note = chip->Note;
    }
    if (!p.Image.empty()) {
        // The image carries the chip's stamps, serial and fields only when a log row was begun for
        // it.
        image = Chip_Image{p.Image, p.Image_Crc, {}, std::nullopt, {}};
        if (chip) {
            image->Stamps = chip->Stamps;
            image->Serial = chip->Serial;
            image->Fields = chip->Fields;
        }
    }
    return true;
}

std::vector<std::string> Production_Board::Journal_Notes() const
{
    return Log ? Log->Journal_Notes() : std::vector<std::string>();
}

bool Production_Board::End(Board_Result& result, std::string& why, std::string& kept)
{
    if (!Log)
        return true;
    Chip_End end;
    end.Passed = result.Outcome == Run_Outcome::Done;
    end.Operations = result.Operations;
    end.Exit_Code = Logged_Code(result.Outcome);
    end.Signature = result.Signature;
    if (!end.Passed) {
        end.Failing_Operation = result.Step;
        end.Failure_Detail = Failure_Detail(result);
        end.Cause = Cause_Of(result);
    }
    if (Log->End_Chip(Chip_Id, end)) {
        // Positions are 1-based and those out of range are ignored: position 2 marks Fields[1].
        for (const int position : Log->Returned_Fields())
            if (position >= 1 && size_t(position) <= result.Fields.size())
                result.Fields[size_t(position) - 1].Returned = true;
        return true;
    }
    why = Log->Error();
    // The log's account of where it kept the chip's end, for the log trouble report.
    kept = Log->Kept();
    return false;
}

} // namespace kvd
