/*
 * Builds a Job from a saved job file, checks it, and writes a Job back out as a job file.
 * Read_Job_File fills the part, steps, ports and production settings, runs the job checks in a
 * fixed order, and then checks every loaded file against the job's single image_crc32 pin.
 * Save_Job goes the other way: it makes paths absolute, pins the CRC of the first step that loads
 * a file, and drops a serial start whose counter already exists in the log. Image_Step and
 * Loading_Steps pick the steps whose files are loaded from disk, and the signing, CRC and trail
 * helpers build on them.
 */
#include "saved_job.h"

#include "image_loads.h"
#include "job_check.h"
#include "job_file.h"
#include "port_names.h"
#include "production_text_fill.h"
#include "run_texts.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

namespace kvd {

namespace T = Run_Texts;

namespace {

// Resolves relative names against the current directory and removes "." and ".." parts. For
// example, "a/../b.hex" becomes "<cwd>/b.hex".
QString Full_Path(const std::string& name) { return QDir::cleanPath(QFileInfo(QString::fromStdString(name)).absoluteFilePath()); }

const QString Config_File = "kvd738.conf";
const QString Station_Key = "station";

} // namespace

// The first non-empty source wins: the given name, then a station= line in the suite's
// kvd738.conf, then the host name.
std::string Station_Name(const std::string& given)
{
    if (!given.empty())
        return given;
    // Lines of KEY=VALUE, # for a comment; a file that is not there names no station.
    QFile file(QDir(Suite_Config_Folder()).filePath(Config_File));
    if (file.open(QIODevice::ReadOnly | QIODevice::Text))
        for (const QString& line : QString::fromUtf8(file.readAll()).split('\n')) {
            // The value is everything after the first '=', trimmed, so "station = a=b" gives
            // "a=b". A matching key with an empty value does not stop the search, so a later line
            // can still name the station.
            const QString value = line.section('=', 1).trimmed();
            if (!line.trimmed().startsWith('#') && line.section('=', 0, 0).trimmed() == Station_Key && !value.isEmpty())
                return value.toStdString();
        }
    return QSysInfo::machineHostName().toStdString();
}

// Returns the first Write step for which Read_In_Run is false, or null if there is none. The
// pointer points into job.Steps and is valid only while that vector is unchanged.
const Job_Step* Image_Step(const Job& job)
{
    for (size_t i = 0; i < job.Steps.size(); ++i)
        if (job.Steps[i].Operation == Job_Operation::Write && !Read_In_Run(job, i))
            return &job.Steps[i];
    return nullptr;
}

// Collects both Write and Verify steps, with the same Read_In_Run filter, in step order.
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

// On a refusal, error becomes "file: refusal" and the result is empty. On success, error is left
// untouched.
std::optional<uint32_t> File_Crc(const Job_Step& step, const Device_Record& part, std::string& error)
{
    const Run_File_Load load = Load_Run_File(step.File, part, step.Format);
    if (!load.Refusal.empty()) {
        error = step.File + ": " + load.Refusal;
        return std::nullopt;
    }
    return load.Sums.Crc_32;
}

// Returns an empty string when production is inactive, no image is named, or no step writes one.
// Otherwise it returns the load error or Check_Image_Crc's text.
std::string Image_Change(const Job& job)
{
    const Production_Settings& p = job.Production;
    const Job_Step* image = Image_Step(job);
    if (!p.Active() || p.Image.empty() || !image)
        return {};
    std::string error;
    const std::optional<uint32_t> crc = File_Crc(*image, *job.Part, error);
    return crc ? Check_Image_Crc(image->File, p.Image_Crc, *crc) : error;
}

// A job without a serial field is keyed under a default Serial_Field.
Counter_Key Run_Counter(const Job& job)
{
    return {job.Production.Counter, job.Production.Serial.value_or(Serial_Field{})};
}

// Order_Serial_Fields needs both Serial and Fields already set, so it must come after them. A
// missing counter is stored as "". Image, Image_Crc and Signer are not touched here.
void Take_Job_Settings(Production_Settings& settings, const Production_Job& file, const std::string& path)
{
    settings.Job_File = path;
    settings.Serial = file.Serial;
    settings.Fields = file.Fields;
    settings.Order_Serial_Fields();
    settings.Serial_Start = file.Serial_Start;
    settings.Serial_Step = file.Serial_Step;
    settings.Serial_Over = file.Serial_Over;
    settings.Counter = file.Counter.value_or("");
    settings.Station = file.Station;
    settings.Rules = file.Rules;
    settings.Log = file.Log;
}

// The job is reset to Job{} first, so nothing from an earlier job survives. After a false return,
// it may still hold whatever was read before the failure.
bool Read_Job_File(const std::string& path, Job& job, std::string& error)
{
    job = Job{};
    const std::optional<Production_Job> file = Read_Job(path, error);
    if (!file)
        return false;
    // Read as kvd738 reads a run of it, so that the two never disagree about a job.
    if (file->Part.empty()) {
        error = Filled(T::Job_No_Part, path);
        return false;
    }
    const Part_Match match = Find_Part(file->Part);
    if (!match.Part) {
        error = Filled(T::Job_Refused, path, Part_Refusal(file->Part, match));
        return false;
    }
    job.Family = match.Family;
    job.Part = match.Part;
    const std::optional<std::vector<Job_Step>> steps = Read_Steps(Stored_Operation_Words(file->Operations), error);
    if (!steps)
        return false;
    job.Steps = *steps;
    const std::optional<std::vector<Port_Choice>> ports = Read_Ports(file->Ports, error);
    if (!ports) {
        error = Filled(T::Job_Refused, path, error);
        return false;
    }
    job.Ports = *ports;
    Production_Settings& p = job.Production;
    Take_Job_Settings(p, *file, path);
    const Job_Step* image = Image_Step(job);
    // The image is the file of the first writing step, or "" when no step writes one.
    p.Image = image ? image->File : "";
    // Only the first failing check sets error. The order is: no operation, no port, a serial or
    // field without both a log and an image, the log's server address, and finally Check_Job.
    if (job.Steps.empty())
        error = Filled(T::Job_No_Operation, path);
    else if (job.Ports.empty())
        error = Filled(T::Job_No_Port, path);
    else if ((p.Serial || !p.Fields.empty()) && (p.Log.empty() || p.Image.empty()))
        error = Filled(T::Job_Serial_Needs, path);
    else if (error = Check_Server_Address(p.Log); error.empty())
        error = Check_Job(job);
    if (!error.empty())
        return false;
    if (image) {
        // The pin, where there is one: what the image should be, whatever the file is now.
        Buffer_State state;
        File_Inputs files;
        // The image is loaded into a fresh buffer so that Check_Fields can test the serial and
        // other fields against the actual code.
        const Run_File_Load load = Load_Run_File(state, files, image->File, *job.Part, image->Format);
        if (!load.Refusal.empty()) {
            error = image->File + ": " + load.Refusal;
            return false;
        }
        // A pin in the file wins. Without one, the file's current CRC becomes the job's image CRC.
        p.Image_Crc = file->Image_Crc.value_or(load.Sums.Crc_32);
        if (error = Check_Fields(job, state.Code_Buffer); !error.empty())
            return false;
    }
    // The pin holds every file the job writes or verifies.
    if (!file->Image_Unpinned)
        for (const Job_Step* step : Loading_Steps(job)) {
            // This test sits inside the loop, so a job with no loading steps needs no pin.
            if (!file->Image_Crc) {
                error = Filled(T::Job_Pins_Nothing, path);
                return false;
            }
            const std::optional<uint32_t> crc = File_Crc(*step, *job.Part, error);
            if (!crc)
                return false;
            if (error = Check_Image_Crc(step->File, *file->Image_Crc, *crc); !error.empty())
                return false;
        }
    // This check runs only after every other check has passed.
    error = Check_Own_Files(job);
    return error.empty();
}

// The signer is cleared first, so an error return never leaves a stale signer behind. Trusted keys
// are read only in signed-only mode, and a failure to read them ends the check with that error.
std::string Check_Signed_Job(const std::string& path, const Line_Trust& trust, std::optional<Job_Signer>& signer)
{
    signer.reset();
    const bool signed_only = Signed_Only(trust);
    std::string error;
    std::optional<std::vector<Trusted_Key>> keys;
    if (signed_only && !(keys = Read_Trusted_Keys(trust.Trusted_Keys, error)))
        return error;
    const Job_Signature_Check check = Check_Job_Signature(path, keys ? &*keys : nullptr, trust.Trusted_Keys);
    if (!Signature_Allows(check, signed_only))
        return check.Reason;
    signer = check.Signer;
    return {};
}

// This applies only to signed jobs. It names the first loading step whose file is not the job's
// image.
std::string Signed_Loads_Refusal(const Job& job)
{
    const Production_Settings& p = job.Production;
    if (!p.Signer)
        return {};
    for (const Job_Step* step : Loading_Steps(job))
        if (!Same_File(step->File, p.Image))
            return Filled(T::Signed_Job_Other_File, p.Job_File, step->File);
    return {};
}

// job_opened is always the first act. image_override is added only when the image was overridden,
// and it names both the job's image and the one actually programmed.
std::vector<Trail_Act> Job_Opened_Acts(const Job& job, const std::string& person, const std::string& supervisor)
{
    const Production_Settings& p = job.Production;
    const std::string name = Job_Name(p.Job_File, p.Image);
    const std::string signer = p.Signer ? Signer_Text(*p.Signer) : T::Not_Signed;
    std::vector<Trail_Act> acts{{"job_opened", Filled(T::Trail_Job_Opened, name, signer), "", person, supervisor, "", signer}};
    if (p.Image_Override)
        acts.push_back({"image_override", Filled(T::Image_Overridden_Act, p.Image, p.Job_Image, name), "", person, "",
                        p.Job_Image, p.Image});
    return acts;
}

Trail_Act Job_Closed_Act(const Job& job, const std::string& person, int passed, int failed, const std::string& stopped)
{
    const std::string name = Job_Name(job.Production.Job_File, job.Production.Image);
    return {"job_closed", Filled(T::Trail_Job_Closed, name, passed, failed), "", person, "", "", "", stopped};
}

// Fields are checked against the current date as well as the image and the part's highest address.
std::string Check_Fields(const Job& job, const Code_Buffer& image)
{
    const Production_Settings& p = job.Production;
    return Check_Chip_Fields(p.All_Fields(), image, job.Part->Max_Address, p.Serial_Over, QDate::currentDate());
}

// Returns "" on success or an error text otherwise. note is set only when a serial start is left
// out.
std::string Save_Job(const Job& job, const std::string& path, std::string& note, const std::string& key_file)
{
    const Production_Settings& p = job.Production;
    Production_Job saved;
    saved.Part = job.Part->Part_Name;
    for (const Port_Choice& port : job.Ports)
        saved.Ports.push_back(port.Name);
    for (const Job_Step& step : job.Steps)
        saved.Operations.push_back(Stored_Operation(step, step.File.empty() ? "" : Full_Path(step.File).toStdString()));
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
    saved.Fields = p.Fields;
    saved.Serial_Start = p.Serial_Start;
    saved.Serial_Step = p.Serial_Step;
    saved.Serial_Over = p.Serial_Over;
    if (!p.Counter.empty())
        saved.Counter = p.Counter;
    saved.Station = p.Station;
    saved.Rules = p.Rules;
    // A start only begins a counter: once it exists, the job would say on every run that
    // its start is ignored. The log is only looked at; one that cannot be read keeps it.
    if (p.Serial && p.Serial_Start) {
        const Counter_Key key = Run_Counter(job);
        std::string unread;
        const std::unique_ptr<Production_Log> log = Production_Log::Open(p.Log, unread, Production_Log::Access::Read_Only);
        // The start is dropped only when the log opens, Counter_Next succeeds and it gives a
        // value. For example, with start 1000 and a stored next of 1257, the note says the counter
        // goes on at 1257 and the start is not saved.
        if (std::optional<uint64_t> next; log && log->Counter_Next(key, next) && next) {
            note = Filled(T::Serial_Start_Left_Out, QString::number(*p.Serial_Start), Counter_Text(key.Name),
                          QString::number(*next));
            saved.Serial_Start.reset();
        }
    }
    // Server logs are kept exactly as given, while a local log path is made absolute.
    saved.Log = p.Log.empty() || Is_Server_Log(p.Log) ? p.Log : Full_Path(p.Log).toStdString();
    std::string error;
    return Write_Job(path, saved, error, key_file) ? std::string() : error;
}

} // namespace kvd
