#include "job_check.h"

#include "cli_texts.h"
#include "file_inputs.h"
#include "job_files.h"

#include <QFileInfo>
#include <QString>

namespace kvd {

namespace T = Cli_Texts;

namespace {

// What the part and its family can do, from their records: the family's operation
// table, the part's fuse window and its lock rules.
std::string Refusal(const Job& job, const Job_Step& step)
{
    const Device_Record& part = *job.Part;
    const bool fuses_missing = step.Operation == Job_Operation::Fuses && part.Fuse_Window == Fuse_Window::None;
    if (fuses_missing || !job.Family->Operations.Find(Operation_Mode(step.Operation)))
        return T::Not_Offered + " " + part.Part_Name + " (" + part.Type_Label + ", " + job.Family->Program_Name + ")";
    const std::string the_part = "the " + std::string(part.Part_Name) + " ";
    if (step.Operation == Job_Operation::Lock && step.Lock_Level > Highest_Lock_Bit(part))
        return the_part
               + QString::fromStdString(T::No_Lock_Bit).arg(step.Lock_Level).arg(Highest_Lock_Bit(part)).toStdString();
    if (step.Operation == Job_Operation::Read_Lock && !Lock_Bits_Readable(part))
        return the_part + T::Lock_Bits_Unreadable;
    return {};
}

// Where a read writes: a file in a folder that can be written, not a folder itself.
std::string Read_Target_Refusal(const std::string& file)
{
    const QFileInfo target(QString::fromStdString(file));
    if (target.isDir())
        return file + ": " + T::Is_Folder;
    const QFileInfo folder(target.absolutePath());
    if (!folder.isDir() || !folder.isWritable())
        return T::Cannot_Write_Folder + " " + folder.filePath().toStdString();
    return {};
}

// "" when the step can run on every board, else why not.
std::string Check_Step(const Job& job, size_t index)
{
    const Job_Step& step = job.Steps[index];
    const std::string what = Operation_Text(step.Operation) + (step.File.empty() ? "" : " " + step.File)
                             + (step.Lock_Level ? " " + std::to_string(step.Lock_Level) : "");
    if (const std::string refusal = Refusal(job, step); !refusal.empty())
        return what + ": " + refusal;
    // A file an earlier read writes is only there once that read has run.
    const bool loads = step.Operation == Job_Operation::Write || step.Operation == Job_Operation::Verify;
    if (loads && !Read_In_Run(job, index)) {
        Buffer_State image;
        File_Inputs files;
        if (const std::string why = Load_Job_File(image, files, step.File, *job.Part).Refusal;
            !why.empty())
            return what + ": " + why;
    }
    if (step.Operation == Job_Operation::Read)
        for (const Port_Choice& port : job.Ports)
            if (const std::string why = Read_Target_Refusal(Board_File(job, index, port)); !why.empty())
                return what + ": " + why;
    return {};
}

} // namespace

std::string Check_Job(const Job& job)
{
    for (size_t i = 0; i < job.Steps.size(); ++i)
        if (const std::string error = Check_Step(job, i); !error.empty())
            return error;
    return {};
}

} // namespace kvd
