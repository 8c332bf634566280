#include "production_setup.h"

#include "cli_texts.h"
#include "file_inputs.h"
#include "job_files.h"
#include "production_log.h"
#include "production_text_fill.h"

#include <QDir>
#include <QFileInfo>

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

QString Full_Path(const std::string& name) { return QDir::cleanPath(QFileInfo(QString::fromStdString(name)).absoluteFilePath()); }

// The run's first write of a file that is there before the run: its image.
const Job_Step* Image_Step(const Job& job)
{
    for (size_t i = 0; i < job.Steps.size(); ++i)
        if (job.Steps[i].Operation == Job_Operation::Write && !Read_In_Run(job, i))
            return &job.Steps[i];
    return nullptr;
}

// The writes and verifies of files that are there before the run: what a job running its
// own operations holds to its pin (a file read in the run comes from the chip).
std::vector<const Job_Step*> Loading_Steps(const Job& job)
{
    std::vector<const Job_Step*> steps;
    for (size_t i = 0; i < job.Steps.size(); ++i) {
        const Job_Step& step = job.Steps[i];
        if ((step.Operation == Job_Operation::Write || step.Operation == Job_Operation::Verify) && !Read_In_Run(job, i))
            steps.push_back(&step);
    }
    return steps;
}

// The step's file's CRC-32 over part's whole range, as a pin is taken; nothing and why not in error.
std::optional<uint32_t> File_Crc(const Job_Step& step, const Device_Record& part, std::string& error)
{
    const Job_File_Load load = Load_Job_File(step.File, part, step.Format);
    if (!load.Refusal.empty()) {
        error = step.File + ": " + load.Refusal;
        return std::nullopt;
    }
    return load.Sums.Crc_32;
}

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
    }
    std::vector<const Job_Step*> pinned;
    if (given.Operations)
        pinned = Loading_Steps(job);
    else if (image && !file.Image.empty() && !p.Image_Override)
        pinned.push_back(image);
    if (pinned.empty() || file.Image_Unpinned)
        return {};
    if (!file.Image_Crc)
        return Filled(T::Job_Pins_Nothing, p.Job_File);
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

QStringList Operation_Words(const std::vector<std::string>& operations)
{
    QStringList words;
    for (const std::string& operation : operations) {
        const QString text = QString::fromStdString(operation).trimmed();
        words << text.section(' ', 0, 0);
        if (const QString argument = text.section(' ', 1).trimmed(); !argument.isEmpty())
            words << argument;
    }
    return words;
}

std::string Read_Production(const QCommandLineParser& parser, const Cli_Options& o, const Job_File_Given& given, Job& job)
{
    const Production_Job* file_job = given.File;
    Production_Settings& p = job.Production;
    std::string error;
    if (file_job) {
        p.Job_File = parser.value(o.Job).toStdString();
        p.Serial = file_job->Serial;
        p.Serial_Start = file_job->Serial_Start;
        p.Serial_Step = file_job->Serial_Step;
        p.Serial_Over = file_job->Serial_Over;
        p.Counter = file_job->Counter.value_or("");
        p.Log = file_job->Log;
    }
    if (parser.isSet(o.Serial)) {
        p.Serial = Parse_Serial_Field(parser.value(o.Serial).toStdString(), error);
        if (!p.Serial)
            return error;
    }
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
    if (!file_job && parser.isSet(o.Image_Override))
        return T::Override_Needs_Job;
    if (file_job)
        if (std::string refusal = Check_Pin(job, given, image, parser.isSet(o.Image_Override)); !refusal.empty())
            return refusal;
    if (!image)
        return {};

    Buffer_State state;
    File_Inputs files;
    const Job_File_Load load = Load_Job_File(state, files, p.Image, *job.Part, image->Format);
    if (!load.Refusal.empty())
        return p.Image + ": " + load.Refusal;
    p.Image_Crc = load.Sums.Crc_32;
    if (p.Serial) {
        if (std::string refusal = Check_Serial_Field(*p.Serial, state.Code_Buffer, job.Part->Max_Address, p.Serial_Over);
            !refusal.empty())
            return refusal;
        if (p.Serial_Start)
            return Check_Serial_Number(*p.Serial, *p.Serial_Start);
    }
    return {};
}

Counter_Key Run_Counter(const Job& job)
{
    return {job.Production.Counter, job.Part->Part_Name, job.Production.Serial.value_or(Serial_Field{})};
}

std::string Save_Job(const Job& job, const std::string& path, std::string& note)
{
    const Production_Settings& p = job.Production;
    Production_Job saved;
    saved.Part = job.Part->Part_Name;
    for (const Port_Choice& port : job.Ports)
        saved.Ports.push_back(port.Name);
    for (const Job_Step& step : job.Steps) {
        std::string operation = Operation_Text(step.Operation);
        if (!step.File.empty())
            operation += " " + Full_Path(step.File).toStdString();
        if (step.Format) // as its -U, which keeps the format
            operation = (Update_Prefix + QString::fromStdString(Update_Text(step, Full_Path(step.File).toStdString())))
                            .toStdString();
        if (step.Lock_Level)
            operation += " " + std::to_string(step.Lock_Level);
        saved.Operations.push_back(operation);
    }
    if (!p.Image.empty())
        saved.Image = Full_Path(p.Image).toStdString();
    // The saved job runs its own operations: its pin is what they load.
    if (const std::vector<const Job_Step*> pinned = Loading_Steps(job); !pinned.empty()) {
        std::string error;
        saved.Image_Crc = File_Crc(*pinned.front(), *job.Part, error);
        if (!saved.Image_Crc)
            return error;
    }
    saved.Serial = p.Serial;
    saved.Serial_Start = p.Serial_Start;
    saved.Serial_Step = p.Serial_Step;
    saved.Serial_Over = p.Serial_Over;
    if (!p.Counter.empty())
        saved.Counter = p.Counter;
    // A start only begins a counter: once it exists, the job would say on every run that
    // its start is ignored. The log is only looked at; one that cannot be read keeps it.
    if (p.Serial && p.Serial_Start) {
        const Counter_Key key = Run_Counter(job);
        std::string unread;
        const std::unique_ptr<Production_Log> log = Production_Log::Open(p.Log, unread, Production_Log::Access::Read_Only);
        if (const std::optional<uint64_t> next = log ? log->Counter_Next(key) : std::nullopt) {
            note = Filled(T::Serial_Start_Left_Out, QString::number(*p.Serial_Start), Counter_Text(key),
                          QString::number(*next));
            saved.Serial_Start.reset();
        }
    }
    saved.Log = p.Log.empty() || Is_Server_Log(p.Log) ? p.Log : Full_Path(p.Log).toStdString();
    std::string error;
    return Write_Job(path, saved, error) ? std::string() : error;
}

} // namespace kvd
