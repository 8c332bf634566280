#include "job_check.h"

#include "cli_texts.h"
#include "file_inputs.h"
#include "image_file.h"
#include "operator_dialogs.h"

#include <QFileInfo>

#include <algorithm>
#include <optional>

namespace kvd {

namespace T = Cli_Texts;

namespace {

// What a load tells the operator, kept to be shown as a usage error.
struct Collected_Messages : Operator_Dialogs {
    std::vector<std::string> Texts;
    void Message_Box(const std::string& text) override { Texts.push_back(text); }
};

// The family's mode for the operation; Read_Lock has none (it is the family's READ LOCK button).
std::optional<Mode> Mode_Of(Job_Operation operation)
{
    switch (operation) {
    case Job_Operation::Id: return Mode::Detect_ID;
    case Job_Operation::Erase: return Mode::Erase;
    case Job_Operation::Blank: return Mode::Blank;
    case Job_Operation::Write: return Mode::Program;
    case Job_Operation::Verify: return Mode::Verify;
    case Job_Operation::Read: return Mode::Read;
    case Job_Operation::Lock: return Mode::Lock;
    case Job_Operation::Fuses: return Mode::Config;
    case Job_Operation::Read_Lock: break;
    }
    return std::nullopt;
}

bool Offered(const Job& job, Job_Operation operation)
{
    if (operation == Job_Operation::Read_Lock)
        return job.Family->Layout.Read_Lock_Button;
    if (operation == Job_Operation::Fuses && job.Part->Fuse_Window == Fuse_Window::None)
        return false;
    return job.Family->Operations.Find(*Mode_Of(operation)).has_value();
}

// "" when the step can run on the part, else why not. earlier: the steps before it.
std::string Check_Step(const Job& job, const Job_Step& step, const std::vector<Job_Step>& earlier)
{
    const std::string what = Operation_Text(step.Operation) + (step.File.empty() ? "" : " " + step.File)
                             + (step.Lock_Level ? " " + std::to_string(step.Lock_Level) : "");
    if (!Offered(job, step.Operation))
        return what + ": " + T::Not_Offered + " " + job.Part->Part_Name + " (" + job.Part->Type_Label + ", "
               + job.Family->Program_Name + ")";
    if (step.Operation == Job_Operation::Lock && step.Lock_Level == 3 && !job.Family->Layout.Lock_Bit3_Enabled)
        return "lock 3: the " + std::string(job.Part->Part_Name) + " " + T::Two_Lock_Bits;
    // A file that an earlier read writes is only there once that read has run.
    const bool read_first = std::any_of(earlier.begin(), earlier.end(), [&](const Job_Step& e) {
        return e.Operation == Job_Operation::Read && e.File == step.File;
    });
    if ((step.Operation == Job_Operation::Write || step.Operation == Job_Operation::Verify) && !read_first) {
        Buffer_State image;
        image.Max_Address = job.Part->Max_Address;
        Collected_Messages messages;
        File_Inputs files;
        // Over capacity loads but says so: a file the part cannot hold is the wrong file.
        if (!Load_Image_File(image, messages, files, step.File) || !messages.Texts.empty())
            return what + ": " + Joined(messages.Texts, " ");
    }
    if (step.Operation == Job_Operation::Read) {
        const QFileInfo folder(QFileInfo(QString::fromStdString(step.File)).absolutePath());
        if (!folder.isDir() || !folder.isWritable())
            return what + ": " + T::Cannot_Write_Folder + " " + folder.filePath().toStdString();
    }
    return {};
}

} // namespace

std::string Check_Job(const Job& job)
{
    for (size_t i = 0; i < job.Steps.size(); ++i) {
        const std::string error =
            Check_Step(job, job.Steps[i], {job.Steps.begin(), job.Steps.begin() + ptrdiff_t(i)});
        if (!error.empty())
            return error;
    }
    return {};
}

} // namespace kvd
