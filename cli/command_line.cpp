#include "command_line.h"

#include "avr_table.h"
#include "cli_texts.h"
#include "eeprom_table.h"
#include "file_inputs.h"
#include "image_file.h"
#include "mcs51_table.h"
#include "operator_dialogs.h"
#include "port_names.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <optional>

namespace kvd {

namespace T = Cli_Texts;

namespace {

struct Word_Name {
    Job_Word Word;
    const char* Text;
};

const Word_Name Word_Names[] = {
    {Job_Word::Id, "id"},         {Job_Word::Erase, "erase"},   {Job_Word::Blank, "blank"},
    {Job_Word::Write, "write"},   {Job_Word::Verify, "verify"}, {Job_Word::Read, "read"},
    {Job_Word::Lock, "lock"},     {Job_Word::Read_Lock, "read-lock"}, {Job_Word::Fuses, "fuses"},
};

const std::array<const Device_Family*, 3>& Families()
{
    static const std::array<const Device_Family*, 3> families{&Kestrel_Family(), &Osprey_Family(), &Harrier_Family()};
    return families;
}

// The options, built once for the parse and for the help.
struct Options {
    QCommandLineOption Part{{"p", "part"}, QString::fromStdString(T::Part_Help), "NAME"};
    QCommandLineOption Port{{"P", "port"}, QString::fromStdString(T::Port_Help), "PORT"};
    QCommandLineOption List_Parts{"list-parts", QString::fromStdString(T::List_Parts_Help)};
    QCommandLineOption List_Ports{"list-ports", QString::fromStdString(T::List_Ports_Help)};
    QCommandLineOption Quiet{{"q", "quiet"}, QString::fromStdString(T::Quiet_Help)};
    QCommandLineOption Verbose{{"v", "verbose"}, QString::fromStdString(T::Verbose_Help)};
    QCommandLineOption Help{{"h", "help"}, QString::fromStdString(T::Help_Help)};
    QCommandLineOption Version{"version", QString::fromStdString(T::Version_Help)};

    void Set_Up(QCommandLineParser& parser) const
    {
        parser.setApplicationDescription(QString::fromStdString(T::Description));
        parser.addOptions({Part, Port, List_Parts, List_Ports, Quiet, Verbose, Help, Version});
        parser.addPositionalArgument("operations", QString::fromStdString(T::Operations_Help),
                                     QString::fromStdString(T::Operations_Syntax));
    }
};

size_t Edit_Distance(const std::string& a, const std::string& b)
{
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

std::string Upper(const QString& text) { return text.toUpper().toStdString(); }

struct Part_Match {
    const Device_Family* Family = nullptr;
    const Device_Record* Part = nullptr;
    std::vector<std::string> Close;
};

// Case does not matter; a name one or two letters off, or the start of a name, counts as close.
Part_Match Find_Part(const QString& name)
{
    const std::string wanted = Upper(name);
    Part_Match match;
    for (const Device_Family* family : Families()) {
        for (const Device_Record& row : family->Table) {
            const std::string part = row.Part_Name;
            if (part == wanted) {
                match.Family = family;
                match.Part = &row;
                return match;
            }
            const bool starts = !wanted.empty() && (part.rfind(wanted, 0) == 0 || wanted.rfind(part, 0) == 0);
            if (starts || Edit_Distance(part, wanted) <= 2)
                match.Close.push_back(part);
        }
    }
    return match;
}

} // namespace

std::string Joined(const std::vector<std::string>& texts, const char* between)
{
    std::string text;
    for (const std::string& t : texts)
        text += (text.empty() ? "" : between) + t;
    return text;
}

namespace {

// COMn by its number; anything else is a device path.
std::optional<Port_Choice> Read_Port(const QString& text, std::string& error)
{
    static const QRegularExpression com("^COM(\\d+)$", QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = com.match(text);
    Port_Choice port{text.toStdString(), 0};
    if (m.hasMatch()) {
        port.Com = m.captured(1).toInt();
        if (port.Com < 1 || port.Com > Com_Count) {
            error = port.Name + ": " + T::Com_Range;
            return std::nullopt;
        }
        port.Name = "COM" + std::to_string(port.Com);
    }
    return port;
}

// Where a port leads, links followed, so that one board is not driven twice.
QString Device_Of(const Port_Choice& port)
{
    const QString path = port.Com ? Port_Path(port.Com) : QString::fromStdString(port.Name);
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? path : canonical;
}

std::optional<Job_Word> Parse_Word(const QString& text)
{
    for (const Word_Name& w : Word_Names)
        if (text == w.Text)
            return w.Word;
    return std::nullopt;
}

// What a load tells the operator, kept to be shown as a usage error.
struct Collected_Messages : Operator_Dialogs {
    std::vector<std::string> Texts;
    void Message_Box(const std::string& text) override { Texts.push_back(text); }
};

// The family's mode for the word; Read_Lock has none (it is the family's READ LOCK button).
std::optional<Mode> Mode_Of(Job_Word word)
{
    switch (word) {
    case Job_Word::Id: return Mode::Detect_ID;
    case Job_Word::Erase: return Mode::Erase;
    case Job_Word::Blank: return Mode::Blank;
    case Job_Word::Write: return Mode::Program;
    case Job_Word::Verify: return Mode::Verify;
    case Job_Word::Read: return Mode::Read;
    case Job_Word::Lock: return Mode::Lock;
    case Job_Word::Fuses: return Mode::Config;
    case Job_Word::Read_Lock: break;
    }
    return std::nullopt;
}

bool Offered(const Job& job, Job_Word word)
{
    if (word == Job_Word::Read_Lock)
        return job.Family->Layout.Read_Lock_Button;
    if (word == Job_Word::Fuses && job.Part->Fuse_Window == Fuse_Window::None)
        return false;
    return job.Family->Operations.Find(*Mode_Of(word)).has_value();
}

// "" when the step can run on the part, else why not. earlier: the steps before it.
std::string Check_Step(const Job& job, const Job_Step& step, const std::vector<Job_Step>& earlier)
{
    const std::string what = Word_Text(step.Word) + (step.File.empty() ? "" : " " + step.File)
                             + (step.Lock_Level ? " " + std::to_string(step.Lock_Level) : "");
    if (!Offered(job, step.Word))
        return what + ": " + T::Not_Offered + " " + job.Part->Part_Name + " (" + job.Part->Type_Label + ", "
               + job.Family->Program_Name + ")";
    if (step.Word == Job_Word::Lock && step.Lock_Level == 3 && !job.Family->Layout.Lock_Bit3_Enabled)
        return "lock 3: the " + std::string(job.Part->Part_Name) + " " + T::Two_Lock_Bits;
    // A file that an earlier read writes is only there once that read has run.
    const bool read_first = std::any_of(earlier.begin(), earlier.end(), [&](const Job_Step& e) {
        return e.Word == Job_Word::Read && e.File == step.File;
    });
    if ((step.Word == Job_Word::Write || step.Word == Job_Word::Verify) && !read_first) {
        Buffer_State image;
        image.Max_Address = job.Part->Max_Address;
        Collected_Messages messages;
        File_Inputs files;
        // Over capacity loads but says so: a file the part cannot hold is the wrong file.
        if (!Load_Image_File(image, messages, files, step.File) || !messages.Texts.empty())
            return what + ": " + Joined(messages.Texts, " ");
    }
    if (step.Word == Job_Word::Read) {
        const QFileInfo folder(QFileInfo(QString::fromStdString(step.File)).absolutePath());
        if (!folder.isDir() || !folder.isWritable())
            return what + ": " + T::Cannot_Write_Folder + " " + folder.filePath().toStdString();
    }
    return {};
}

Command_Line Usage(const std::string& error)
{
    Command_Line line;
    line.What = Command_Line::Action::Usage_Error;
    line.Error = error;
    return line;
}

// The operations in order, each with what it takes.
std::optional<std::vector<Job_Step>> Read_Steps(const QStringList& words, std::string& error)
{
    std::vector<Job_Step> steps;
    for (int i = 0; i < words.size(); ++i) {
        const std::optional<Job_Word> word = Parse_Word(words[i]);
        if (!word) {
            std::vector<std::string> known;
            for (const Word_Name& w : Word_Names)
                known.push_back(w.Text);
            error = words[i].toStdString() + ": " + T::Unknown_Operation + " (" + T::One_Of + " " + Joined(known, ", ")
                    + ")";
            return std::nullopt;
        }
        Job_Step step{*word, {}, 0};
        const bool takes_file = *word == Job_Word::Write || *word == Job_Word::Verify || *word == Job_Word::Read;
        if (takes_file || *word == Job_Word::Lock) {
            if (i + 1 >= words.size()) {
                error = Word_Text(*word) + ": " + (takes_file ? T::Needs_File : T::Lock_Level);
                return std::nullopt;
            }
            const QString value = words[++i];
            if (takes_file) {
                step.File = value.toStdString();
            } else {
                bool number = false;
                step.Lock_Level = value.toInt(&number);
                if (!number || step.Lock_Level < 1 || step.Lock_Level > 3) {
                    error = "lock " + value.toStdString() + ": " + T::Lock_Level;
                    return std::nullopt;
                }
            }
        }
        steps.push_back(step);
    }
    return steps;
}

} // namespace

std::string Word_Text(Job_Word word)
{
    for (const Word_Name& w : Word_Names)
        if (w.Word == word)
            return w.Text;
    return {};
}

std::string Read_File_For(const std::string& file, const Port_Choice& port, size_t boards)
{
    if (boards <= 1)
        return file;
    const QString name = QString::fromStdString(file);
    const QString tag = QFileInfo(QString::fromStdString(port.Name)).fileName();
    const qsizetype leaf = name.lastIndexOf('/') + 1;
    const qsizetype dot = name.lastIndexOf('.');
    const qsizetype at = dot > leaf ? dot : name.size(); // a leading dot names, it does not extend
    return (name.left(at) + "." + tag + name.mid(at)).toStdString();
}

Command_Line Parse_Command_Line(const QStringList& arguments)
{
    QCommandLineParser parser;
    const Options o;
    o.Set_Up(parser);
    if (!parser.parse(arguments))
        return Usage(parser.errorText().toStdString());

    Command_Line line;
    if (parser.isSet(o.Help))
        line.What = Command_Line::Action::Help;
    else if (parser.isSet(o.Version))
        line.What = Command_Line::Action::Version;
    else if (parser.isSet(o.List_Parts))
        line.What = Command_Line::Action::List_Parts;
    else if (parser.isSet(o.List_Ports))
        line.What = Command_Line::Action::List_Ports;
    if (line.What != Command_Line::Action::Usage_Error)
        return line;

    Job& job = line.Job;
    job.Quiet = parser.isSet(o.Quiet);
    job.Verbose = parser.isSet(o.Verbose);
    std::string error;
    const std::optional<std::vector<Job_Step>> steps = Read_Steps(parser.positionalArguments(), error);
    if (!steps)
        return Usage(error);
    job.Steps = *steps;
    if (!parser.isSet(o.Part))
        return Usage(T::No_Part);
    const QString part_name = parser.value(o.Part);
    const Part_Match match = Find_Part(part_name);
    if (!match.Part) {
        const std::string hint = match.Close.empty() ? T::See_Parts : T::Close_Parts + " " + Joined(match.Close, ", ") + "?";
        return Usage(part_name.toStdString() + ": " + T::Unknown_Part + "; " + hint);
    }
    job.Family = match.Family;
    job.Part = match.Part;
    if (job.Steps.empty())
        return Usage(T::Nothing_To_Do);
    if (!parser.isSet(o.Port))
        return Usage(T::No_Port);
    QStringList devices;
    for (const QString& text : parser.values(o.Port)) {
        const std::optional<Port_Choice> port = Read_Port(text, error);
        if (!port)
            return Usage(error);
        const QString device = Device_Of(*port);
        if (devices.contains(device))
            return Usage(port->Name + ": " + T::Port_Twice);
        devices << device;
        job.Ports.push_back(*port);
    }
    for (size_t i = 0; i < job.Steps.size(); ++i) {
        error = Check_Step(job, job.Steps[i], {job.Steps.begin(), job.Steps.begin() + ptrdiff_t(i)});
        if (!error.empty())
            return Usage(error);
    }
    line.What = Command_Line::Action::Run;
    return line;
}

std::string Parts_Listing()
{
    std::string text;
    for (const Device_Family* family : Families())
        for (const Device_Record& row : family->Table)
            text += QString("%1 %2 %3 %4\n")
                        .arg(row.Part_Name, -11)
                        .arg(family->Program_Name, -8)
                        .arg(row.Type_Label, -14)
                        .arg(row.Memory_Label)
                        .toStdString();
    return text;
}

std::string Ports_Listing()
{
    std::string text;
    const Com_Routes routes = Com_Port_Routes(); // one look at the machine for all items
    for (int n = 1; n <= Com_Count; ++n) {
        const QString path = routes[size_t(n - 1)].Path;
        const QFileInfo info(path);
        const QString target = info.isSymLink() ? path + " -> " + info.symLinkTarget() : path;
        text += QString("COM%1 %2 %3\n")
                    .arg(n)
                    .arg(target, -48)
                    .arg(QString::fromStdString(Com_Port_Exists(routes[size_t(n - 1)]) ? T::Present : T::Absent))
                    .toStdString();
    }
    return text;
}

std::string Help_Text()
{
    QCommandLineParser parser;
    const Options o;
    o.Set_Up(parser);
    return parser.helpText().toStdString() + T::Help_Tail;
}

} // namespace kvd
