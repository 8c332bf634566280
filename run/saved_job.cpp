#include "saved_job.h"

#include "image_loads.h"
#include "job_file.h"
#include "production_text_fill.h"
#include "run_texts.h"

#include <QDir>
#include <QFileInfo>

namespace kvd {

namespace T = Run_Texts;

namespace {

QString Full_Path(const std::string& name) { return QDir::cleanPath(QFileInfo(QString::fromStdString(name)).absoluteFilePath()); }

} // namespace

const Job_Step* Image_Step(const Job& job)
{
    for (size_t i = 0; i < job.Steps.size(); ++i)
        if (job.Steps[i].Operation == Job_Operation::Write && !Read_In_Run(job, i))
            return &job.Steps[i];
    return nullptr;
}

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

std::optional<uint32_t> File_Crc(const Job_Step& step, const Device_Record& part, std::string& error)
{
    const Run_File_Load load = Load_Run_File(step.File, part, step.Format);
    if (!load.Refusal.empty()) {
        error = step.File + ": " + load.Refusal;
        return std::nullopt;
    }
    return load.Sums.Crc_32;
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
