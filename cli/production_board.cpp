/*
 * Keeps one board's share of the production log. Open connects to the log and, for a serial run,
 * to the counter. Begin asks the log for a row and serial number for each chip before it is
 * programmed. End writes the chip's verdict against that row. Open must run first, because Begin
 * and End use the log only once Open has set it, and End closes the row whose id Begin kept in
 * Chip_Id.
 */
#include "production_board.h"

#include "job_file.h"
#include "production_setup.h"

#include <QFileInfo>

namespace kvd {

Exit_Code Production_Board::Open(std::string& why, std::vector<std::string>* notes)
{
    const Production_Settings& p = Run.Production;
    // A run with no log needs neither a log nor a counter, so it is done with nothing opened.
    if (p.Log.empty())
        return Exit_Done;
    Log = Production_Log::Open(p.Log, why);
    if (!Log)
        return Exit_Unreachable;
    if (p.Serial) {
        std::vector<std::string> unsaid;
        const Counter_Start rule = p.Serial_Start_Moves ? Counter_Start::Move : Counter_Start::Seed;
        // Only the call that is given notes passes the run's start to the counter; the other
        // boards pass no start, so they take the counter as it stands, and their notes go into a
        // vector that is thrown away.
        Counter = Log->Open_Counter(Run_Counter(Run), notes ? p.Serial_Start : std::nullopt, rule, p.Serial_Step,
                                    notes ? *notes : unsaid);
        if (!Counter) {
            why = Log->Error();
            // A refusal of the request itself, such as a start that would move the counter back,
            // is a usage error; any other failure means the log could not be reached.
            return Log->Refused_Request() ? Exit_Usage : Exit_Unreachable;
        }
    }
    return Exit_Done;
}

bool Production_Board::Begin(std::optional<Chip_Image>& image, std::string& why, std::string& note)
{
    const Production_Settings& p = Run.Production;
    // Cleared first, so a run that is not active, or whose log refuses the chip, leaves no image
    // from the last chip.
    image.reset();
    if (!p.Active())
        return true;
    std::optional<Begun_Chip> chip;
    if (Log) {
        const std::string image_name = QFileInfo(QString::fromStdString(p.Image)).fileName().toStdString();
        chip = Log->Begin_Chip(
            {Job_Name(p.Job_File, p.Image), Port.Name, Run.Part->Part_Name, image_name, p.Image_Crc, p.Image_Override},
            Counter ? &*Counter : nullptr);
        if (!chip) {
            why = Log->Error();
            return false;
        }
        Chip_Id = chip->Id;
        note = chip->Note;
    }
    if (!p.Image.empty())
        image = Chip_Image{p.Image, p.Image_Crc, p.Serial, chip && chip->Serial ? *chip->Serial : 0};
    return true;
}

bool Production_Board::End(const Board_Result& result, std::string& why)
{
    if (!Log)
        return true;
    Chip_End end;
    end.Passed = result.Code == Exit_Done;
    end.Operations = result.Operations;
    end.Exit_Code = int(result.Code);
    if (!end.Passed) {
        end.Failing_Operation = result.Step;
        // The failing operation's own line says most; a chip cut short before it ran has only the reason.
        const bool has_line = !result.Operations.empty() && result.Operations.back().Operation == result.Step;
        end.Failure_Detail = has_line ? result.Operations.back().Result : result.Reason;
    }
    if (Log->End_Chip(Chip_Id, end))
        return true;
    why = Log->Error();
    return false;
}

} // namespace kvd
