#include "production_setup.h"

#include "cli_texts.h"
#include "file_inputs.h"
#include "checksums.h"
#include "job_files.h"
#include "production_log.h"
#include "production_text_fill.h"

#include <QDir>
#include <QFileInfo>

namespace kvd {

namespace T = Cli_Texts;

namespace {

QString Full_Path(const std::string& name) { return QDir::cleanPath(QFileInfo(QString::fromStdString(name)).absoluteFilePath()); }

// The file of the run's first write that is there before the run.
std::string Image_Of(const Job& job)
{
    for (size_t i = 0; i < job.Steps.size(); ++i)
        if (job.Steps[i].Operation == Job_Operation::Write && !Read_In_Run(job, i))
            return job.Steps[i].File;
    return {};
}

// A whole number from lowest, as --serial-start and --serial-step take it.
std::optional<uint64_t> Whole_Number(const QString& option, const QString& text, uint64_t lowest, std::string& error)
{
    bool ok = false;
    const qulonglong value = text.toULongLong(&ok, 10);
    if (ok && value >= lowest && value <= qulonglong(INT64_MAX))
        return value;
    error = Filled(T::Whole_Number, "--" + option, text, QString::number(lowest));
    return std::nullopt;
}

// The file's CRC-32 over part's whole range, as a pin is taken; nothing and why not in error.
std::optional<uint32_t> File_Crc(const std::string& name, const Device_Record& part, std::optional<Image_Format> format,
                                 std::string& error)
{
    Buffer_State image;
    File_Inputs files;
    if (const std::string why = Load_Job_File(image, files, name, part, format).Refusal; !why.empty()) {
        error = name + ": " + why;
        return std::nullopt;
    }
    return Image_Checksums(image.Code_Buffer, part.Max_Address).Crc_32;
}

// The pin holds every file the job file's own operations write or verify (a file read in
// the run comes from the chip); a command line's operations answer for themselves, and only
// a first write of the job's image is held to it. The CRC-32 is taken over the job's part,
// as it was pinned, so another part on the command line does not pass for a changed file.
std::string Check_Pin(const Job& job, const Job_File_Given& given, uint32_t pin)
{
    const Device_Record& part = given.Part ? *given.Part : *job.Part;
    std::vector<std::pair<std::string, std::optional<Image_Format>>> files;
    for (size_t i = 0; i < job.Steps.size(); ++i) {
        const Job_Step& step = job.Steps[i];
        if ((step.Operation == Job_Operation::Write || step.Operation == Job_Operation::Verify) && !Read_In_Run(job, i)
            && (given.Operations || (step.File == job.Production.Image && Full_Path(step.File) == Full_Path(given.File->Image))))
            files.emplace_back(step.File, step.Format);
    }
    for (const auto& [name, format] : files) {
        std::string error;
        const std::optional<uint32_t> crc = File_Crc(name, part, format, error);
        if (!crc)
            return error;
        if (std::string changed = Check_Image_Crc(name, pin, *crc); !changed.empty())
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
        p.Counter = file_job->Counter;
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
    p.Image = Image_Of(job);

    const bool serial_options = parser.isSet(o.Serial_Start) || parser.isSet(o.Serial_Step) || parser.isSet(o.Serial_Over)
                                || parser.isSet(o.Serial_Counter);
    if (!p.Serial && serial_options)
        return T::Serial_Options_Alone;
    if (p.Serial && p.Log.empty())
        return T::Serial_Needs_Log;
    if (p.Serial && p.Image.empty())
        return T::Serial_Needs_Image;
    if (file_job && file_job->Image_Crc)
        if (std::string refusal = Check_Pin(job, given, *file_job->Image_Crc); !refusal.empty())
            return refusal;
    if (p.Image.empty())
        return {};

    Buffer_State image;
    File_Inputs files;
    if (const std::string why = Load_Job_File(image, files, p.Image, *job.Part).Refusal; !why.empty())
        return p.Image + ": " + why;
    p.Image_Crc = Image_Checksums(image.Code_Buffer, job.Part->Max_Address).Crc_32;
    if (p.Serial) {
        if (std::string refusal = Check_Serial_Field(*p.Serial, image.Code_Buffer, job.Part->Max_Address, p.Serial_Over);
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
            operation = Update_Prefix.toStdString() + Update_Text(step, Full_Path(step.File).toStdString());
        if (step.Lock_Level)
            operation += " " + std::to_string(step.Lock_Level);
        saved.Operations.push_back(operation);
    }
    if (!p.Image.empty()) {
        saved.Image = Full_Path(p.Image).toStdString();
        saved.Image_Crc = p.Image_Crc;
    }
    saved.Serial = p.Serial;
    saved.Serial_Start = p.Serial_Start;
    saved.Serial_Step = p.Serial_Step;
    saved.Serial_Over = p.Serial_Over;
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
