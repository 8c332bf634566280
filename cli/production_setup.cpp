#include "production_setup.h"

#include "cli_texts.h"
#include "file_inputs.h"
#include "image_loads.h"
#include "production_log.h"
#include "production_text_fill.h"
#include "run_texts.h"
#include "saved_job.h"

namespace kvd {

namespace T = Cli_Texts;

std::optional<uint64_t> Whole_Number(const QString& option, const QString& text, uint64_t lowest, std::string& error)
{
    bool ok = false;
    const qulonglong value = text.toULongLong(&ok, 10);
    if (ok && value >= lowest && value <= qulonglong(INT64_MAX))
        return value;
    error = Filled(T::Whole_Number, "--" + option, text, QString::number(lowest));
    return std::nullopt;
}

namespace {

// The job file's hold on the run's image. A command line that writes another image than
// the job's is refused unless --image-override. The pin holds every file the job file's
// own operations write or verify; a command line's operations answer for themselves, and
// only its write of the job's image is held to it. A job that would hold a file but pins
// no CRC-32 is refused unless it says image_crc32=none. The CRC-32 is taken over the
// job's part, as it was pinned, so another part on the command line does not pass for a
// changed file.
std::string Check_Pin(Job& job, const Job_File_Given& given, const Job_Step* image, bool override)
{
    const Production_Job& file = *given.File;
    Production_Settings& p = job.Production;
    if (!given.Operations && image && !file.Image.empty() && !Same_File(image->File, file.Image)) {
        if (!override)
            return Filled(T::Not_The_Job_Image, image->File, file.Image);
        p.Image_Override = true;
        p.Job_Image = file.Image;
    }
    std::vector<const Job_Step*> pinned;
    if (given.Operations)
        pinned = Loading_Steps(job);
    else if (image && !file.Image.empty() && !p.Image_Override)
        pinned.push_back(image);
    if (pinned.empty() || file.Image_Unpinned)
        return {};
    if (!file.Image_Crc)
        return Filled(Run_Texts::Job_Pins_Nothing, p.Job_File);
    const Device_Record& part = given.Part ? *given.Part : *job.Part;
    for (const Job_Step* step : pinned) {
        std::string error;
        const std::optional<uint32_t> crc = File_Crc(*step, part, error);
        if (!crc)
            return error;
        if (std::string changed = Check_Image_Crc(step->File, *file.Image_Crc, *crc); !changed.empty())
            return changed;
    }
    return {};
}

} // namespace

std::string Read_Production(const QCommandLineParser& parser, const Cli_Options& o, const Job_File_Given& given, Job& job)
{
    const Production_Job* file_job = given.File;
    Production_Settings& p = job.Production;
    std::string error;
    if (file_job)
        Take_Job_Settings(p, *file_job, parser.value(o.Job).toStdString());
    if (parser.isSet(o.Serial)) {
        p.Serial = Parse_Serial_Field(parser.value(o.Serial).toStdString(), error);
        if (!p.Serial)
            return error;
    }
    // The command line's fields stand in place of the job's.
    if (parser.isSet(o.Field)) {
        p.Fields.clear();
        for (const QString& text : parser.values(o.Field)) {
            const std::optional<Chip_Field> field = Parse_Chip_Field(text.toStdString(), error);
            if (!field)
                return error;
            p.Fields.push_back(*field);
        }
    }
    p.Order_Serial_Fields();
    if (parser.isSet(o.Serial_Start)) {
        p.Serial_Start = Whole_Number(o.Serial_Start.names().first(), parser.value(o.Serial_Start), 0, error);
        if (!p.Serial_Start)
            return error;
        p.Serial_Start_Moves = true;
    }
    if (parser.isSet(o.Serial_Step)) {
        const std::optional<uint64_t> step = Whole_Number(o.Serial_Step.names().first(), parser.value(o.Serial_Step), 1, error);
        if (!step)
            return error;
        p.Serial_Step = *step;
    }
    p.Serial_Over = p.Serial_Over || parser.isSet(o.Serial_Over);
    if (parser.isSet(o.Serial_Counter))
        p.Counter = parser.value(o.Serial_Counter).trimmed().toStdString();
    if (parser.isSet(o.Station)) {
        p.Station = parser.value(o.Station).trimmed().toStdString();
        if (p.Station.empty())
            return Run_Texts::Station_Name_Empty;
    }
    if (parser.isSet(o.Log))
        p.Log = parser.value(o.Log).toStdString();
    if (std::string refusal = Check_Server_Address(p.Log); !refusal.empty())
        return refusal;
    p.Repeat = parser.isSet(o.Repeat);
    const Job_Step* image = Image_Step(job);
    p.Image = image ? image->File : "";

    const bool serial_options = parser.isSet(o.Serial_Start) || parser.isSet(o.Serial_Step) || parser.isSet(o.Serial_Over)
                                || parser.isSet(o.Serial_Counter);
    if (!p.Serial && serial_options)
        return T::Serial_Options_Alone;
    if (p.Serial && p.Log.empty())
        return T::Serial_Needs_Log;
    if (p.Serial && p.Image.empty())
        return T::Serial_Needs_Image;
    if (!p.Fields.empty() && p.Log.empty())
        return T::Field_Needs_Log;
    if (!p.Fields.empty() && p.Image.empty())
        return T::Field_Needs_Image;
    if (!file_job && parser.isSet(o.Image_Override))
        return T::Override_Needs_Job;
    if (file_job)
        if (std::string refusal = Check_Pin(job, given, image, parser.isSet(o.Image_Override)); !refusal.empty())
            return refusal;
    if (!image)
        return {};

    Buffer_State state;
    File_Inputs files;
    const Run_File_Load load = Load_Run_File(state, files, p.Image, *job.Part, image->Format);
    if (!load.Refusal.empty())
        return p.Image + ": " + load.Refusal;
    p.Image_Crc = load.Sums.Crc_32;
    if (std::string refusal = Check_Fields(job, state.Code_Buffer); !refusal.empty())
        return refusal;
    if (p.Serial && p.Serial_Start)
        return Check_Serial_Number(*p.Serial, *p.Serial_Start);
    return {};
}

} // namespace kvd
