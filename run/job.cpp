/*
 * Maps the operation words of a job file or command line to steps and back, and derives the file
 * names that each board of a several-board run reads into. Plain words are matched against one
 * table that also fixes each operation's mode. -U requests are split and checked for memory,
 * operation and format letter before they become a step. Stored_Operation turns a step back into
 * the text Read_Steps takes, keeping a step with a format in -U form so that its letter survives.
 * The ordering of the production settings' serial fields also lives here.
 */
#include "job.h"

#include "avr_table.h"
#include "eeprom_table.h"
#include "job_file.h"
#include "mcs51_table.h"
#include "run_texts.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <iterator>

namespace kvd {

namespace T = Run_Texts;

namespace {

// One row of the word table: the step, its typed word and the family mode that carries it out.
struct Operation_Name {
    Job_Operation Operation;
    const char* Text;
    kvd::Mode Mode;
};

// The words a job file names its operations by; a window shows them in its operator's
// language (context "Operation"), the log and kvd738 as they are.
const Operation_Name Operation_Names[] = {
    {Job_Operation::Id, QT_TRANSLATE_NOOP("Operation", "id"), Mode::Detect_ID},
    {Job_Operation::Erase, QT_TRANSLATE_NOOP("Operation", "erase"), Mode::Erase},
    {Job_Operation::Blank, QT_TRANSLATE_NOOP("Operation", "blank"), Mode::Blank},
    {Job_Operation::Write, QT_TRANSLATE_NOOP("Operation", "write"), Mode::Program},
    {Job_Operation::Verify, QT_TRANSLATE_NOOP("Operation", "verify"), Mode::Verify},
    {Job_Operation::Read, QT_TRANSLATE_NOOP("Operation", "read"), Mode::Read},
    {Job_Operation::Lock, QT_TRANSLATE_NOOP("Operation", "lock"), Mode::Lock},
    {Job_Operation::Read_Lock, QT_TRANSLATE_NOOP("Operation", "read-lock"), Mode::Read_Lock},
    {Job_Operation::Fuses, QT_TRANSLATE_NOOP("Operation", "fuses"), Mode::Config},
    {Job_Operation::Sum, QT_TRANSLATE_NOOP("Operation", "sum"), Mode::Load}, // a load with no board, as LOAD is
};

// The -U letters other than a, which Read_Format_Letter takes before looking here;
// Stored_Operation searches the table the other way, from format to letter.
const std::pair<const char*, Image_Format> Format_Letters[] = {
    {"i", Image_Format::Intel_Hex}, {"s", Image_Format::S_Record}, {"r", Image_Format::Raw}, {"e", Image_Format::Elf}};

const Operation_Name& Name_Of(Job_Operation operation)
{
    // Every Job_Operation has a row in Operation_Names, so the search always finds one.
    return *std::find_if(std::begin(Operation_Names), std::end(Operation_Names),
                         [&](const Operation_Name& o) { return o.Operation == operation; });
}

bool Parse_Operation(const std::string& text, Job_Operation& operation)
{
    // The untranslated word must match exactly and case-sensitively: "Write" or "read_lock" is no
    // operation.
    for (const Operation_Name& o : Operation_Names)
        if (text == o.Text) {
            operation = o.Operation;
            return true;
        }
    return false;
}

// -U's format letter: for reading, the format the file must be in; for writing, the
// one written whatever the name. "a" is by content, or by the name's extension.
bool Read_Format_Letter(const QString& letter, bool output, std::optional<Image_Format>& format, std::string& error)
{
    // Cleared first, so a caller's earlier value never survives "a" or a bad letter.
    format.reset();
    if (letter == "a")
        return true;
    for (const auto& [text, as] : Format_Letters)
        if (letter == text)
            format = as;
    if (!format)
        error = letter.toStdString() + ": " + T::Unknown_Format;
    else if (output && format == Image_Format::Elf)
        error = T::Elf_Input_Only;
    // Success is judged by error, so it must be empty on entry.
    return error.empty();
}

// avrdude's MEMORY:OP:FILE[:F], split as a job file splits it.
std::optional<Job_Step> Read_Update(const QString& request, std::string& error)
{
    // Each refusal carries the whole request, so the message shows which -U could not be taken.
    const auto refuse = [&](const std::string& why) {
        error = "-U " + request.toStdString() + ": " + why;
        return std::nullopt;
    };
    const std::optional<Update_Fields> fields = Split_Update(request);
    if (!fields)
        return refuse(T::Update_Syntax);
    if (fields->Memory != "flash")
        return refuse(fields->Memory.toStdString() + ": " + T::Flash_Only);
    // Id is a placeholder: each accepted letter below replaces it, and any other letter returns
    // before it is used.
    Job_Step step{Job_Operation::Id, {}, 0};
    if (fields->Operation == "w")
        step.Operation = Job_Operation::Write;
    else if (fields->Operation == "v")
        step.Operation = Job_Operation::Verify;
    else if (fields->Operation == "r")
        step.Operation = Job_Operation::Read;
    else
        return refuse(T::Update_Operation);
    // A read writes its file, so its letter is checked as an output format: a read's Elf letter is
    // refused while a write's or a verify's is taken. An empty letter leaves Format unset, for by
    // content.
    if (std::string why; !fields->Letter.isEmpty()
                         && !Read_Format_Letter(fields->Letter, step.Operation == Job_Operation::Read, step.Format, why))
        return refuse(why);
    if (fields->File.isEmpty())
        return refuse(T::Needs_File);
    step.File = fields->File.toStdString();
    return step;
}

} // namespace

std::vector<Chip_Field> Production_Settings::All_Fields() const
{
    std::vector<Chip_Field> fields;
    if (Serial)
        fields.push_back(Serial_Chip_Field(*Serial));
    fields.insert(fields.end(), Fields.begin(), Fields.end());
    return fields;
}

bool Production_Settings::Takes_Records() const
{
    return std::any_of(Fields.begin(), Fields.end(), [](const Chip_Field& field) { return field.Source == Field_Source::List; });
}

void Production_Settings::Order_Serial_Fields()
{
    // Works on the full list, the current Serial included, so a smaller serial field in Fields can
    // take the counter's place, and the old counter's field then stays in Fields as an ordinary
    // one.
    std::vector<Chip_Field> all = All_Fields();
    auto counter = all.end();
    // Only a strictly smaller field wins, so among equal ones the first keeps the place, and that
    // is the current Serial when there is one. With fields holding at most 9999 and 999999
    // numbers, the 9999 one becomes Serial.
    for (auto field = all.begin(); field != all.end(); ++field)
        if (field->Source == Field_Source::Serial
            && (counter == all.end() || Largest_Serial(field->Place) < Largest_Serial(counter->Place)))
            counter = field;
    // With no serial field at all, Serial and Fields are left as they were.
    if (counter == all.end())
        return;
    Serial = counter->Place;
    all.erase(counter);
    Fields = std::move(all);
}

const std::array<const Device_Family*, 3>& Families()
{
    // A function-local static, built on first use, so every caller gets the same array.
    static const std::array<const Device_Family*, 3> families{&Kestrel_Family(), &Osprey_Family(), &Harrier_Family()};
    return families;
}

bool Needs_No_Board(const Job& job)
{
    // A job with no steps is not a job of sums: it still opens its boards.
    return !job.Steps.empty() && std::all_of(job.Steps.begin(), job.Steps.end(), [](const Job_Step& step) {
        return step.Operation == Job_Operation::Sum;
    });
}

std::string Operation_Text(Job_Operation operation) { return Name_Of(operation).Text; }

Mode Operation_Mode(Job_Operation operation) { return Name_Of(operation).Mode; }

std::vector<std::string> Operation_Texts()
{
    std::vector<std::string> texts;
    for (const Operation_Name& o : Operation_Names)
        texts.push_back(o.Text);
    return texts;
}

std::vector<Operation_Word> Stored_Operation_Words(const std::vector<std::string>& operations)
{
    std::vector<Operation_Word> words;
    for (const std::string& operation : operations) {
        // A step with a format is kept as its -U.
        if (const QString stored = QString::fromStdString(operation); stored.startsWith(Update_Prefix)) {
            words.push_back({Operation_Word::Kind::Update, stored.mid(Update_Prefix.size()).toStdString()});
            continue;
        }
        const QString text = QString::fromStdString(operation).trimmed();
        // Otherwise the first word is the operation and everything after the first space, trimmed,
        // is its one argument: "write  my app.hex" gives write and "my app.hex", so a file name
        // may hold spaces.
        words.push_back({Operation_Word::Kind::Plain, text.section(' ', 0, 0).toStdString()});
        if (const QString argument = text.section(' ', 1).trimmed(); !argument.isEmpty())
            words.push_back({Operation_Word::Kind::Plain, argument.toStdString()});
    }
    return words;
}

std::optional<std::vector<Job_Step>> Read_Steps(const std::vector<Operation_Word>& words, std::string& error)
{
    std::vector<Job_Step> steps;
    for (size_t i = 0; i < words.size(); ++i) {
        if (words[i].What == Operation_Word::Kind::Update) {
            const std::optional<Job_Step> step = Read_Update(QString::fromStdString(words[i].Text), error);
            if (!step)
                return std::nullopt;
            steps.push_back(*step);
            continue;
        }
        Job_Step step{Job_Operation::Id, {}, 0};
        // The error for an unknown word lists every accepted word, joined by commas, as a hint.
        if (!Parse_Operation(words[i].Text, step.Operation)) {
            QStringList every;
            for (const std::string& text : Operation_Texts())
                every << QString::fromStdString(text);
            error = words[i].Text + ": " + T::Unknown_Operation + " (" + T::One_Of + " " + every.join(", ").toStdString() + ")";
            return std::nullopt;
        }
        const Job_Operation operation = step.Operation;
        // Sum takes a file like write, verify and read; lock takes a level instead. The other
        // operations take nothing, so a word after them is read as the next operation.
        const bool takes_file = operation == Job_Operation::Write || operation == Job_Operation::Verify
                                || operation == Job_Operation::Read || operation == Job_Operation::Sum;
        if (takes_file || operation == Job_Operation::Lock) {
            // The argument must be a plain word: an Update word after write counts as a missing
            // file.
            if (i + 1 >= words.size() || words[i + 1].What != Operation_Word::Kind::Plain) {
                error = Operation_Text(operation) + ": " + (takes_file ? T::Needs_File : T::Lock_Level);
                return std::nullopt;
            }
            // i moves past the argument, so the loop does not read it again as an operation.
            const QString value = QString::fromStdString(words[++i].Text);
            if (takes_file) {
                step.File = value.toStdString();
            } else {
                bool number = false;
                // toInt refuses text such as "2x", and only the levels 1 to 3 pass.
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

std::string Stored_Operation(const Job_Step& step, const std::string& file)
{
    // Read_Update gives a format only to write, verify and read, so any other operation here is
    // written as r.
    if (step.Format) { // as its -U, which keeps the format
        const char* op = step.Operation == Job_Operation::Write    ? "w"
                         : step.Operation == Job_Operation::Verify ? "v"
                                                                   : "r";
        std::string text = Update_Prefix.toStdString() + "flash:" + op + ":" + file;
        // The letter is found by its format; Other_Load_File has no letter, so such a step gets
        // none and is read back by content.
        for (const auto& [letter, format] : Format_Letters)
            if (step.Format == format)
                text += std::string(":") + letter;
        return text;
    }
    // Read_Steps sets a level only for lock and a file only for the operations that take one, so
    // at most one is appended, as in "lock 2".
    std::string operation = Operation_Text(step.Operation);
    if (!file.empty())
        operation += " " + file;
    if (step.Lock_Level)
        operation += " " + std::to_string(step.Lock_Level);
    return operation;
}

bool Read_In_Run(const Job& job, size_t step)
{
    const std::string& file = job.Steps.at(step).File;
    const auto reads_it = [&](const Job_Step& s) { return s.Operation == Job_Operation::Read && s.File == file; };
    // Searches from the first step up to and including this one, so a read counts for itself and
    // for later steps naming its file. With read dump.hex then verify dump.hex, step 1 is true;
    // with the order swapped, step 0 is false.
    return std::any_of(job.Steps.begin(), job.Steps.begin() + ptrdiff_t(step) + 1, reads_it);
}

std::string Board_File(const Job& job, size_t step, const Port_Choice& port)
{
    const std::string& file = job.Steps.at(step).File;
    // One board, or a file no read of the run writes, keeps its name as given.
    if (job.Ports.size() <= 1 || !Read_In_Run(job, step))
        return file;
    const QString name = QString::fromStdString(file);
    // The tag is the last part of the port's name: COM3 for "COM3", ttyUSB0 for "/dev/ttyUSB0".
    const auto last_part = [](const Port_Choice& p) { return QFileInfo(QString::fromStdString(p.Name)).fileName(); };
    QString tag = last_part(port);
    // Where another port's name ends the same way, the cleaned whole name becomes the tag, each
    // run of other characters one underscore and leading ones dropped: "/dev/a/COM1" gives
    // "_dev_a_COM1", then "dev_a_COM1".
    if (std::count_if(job.Ports.begin(), job.Ports.end(), [&](const Port_Choice& p) { return last_part(p) == tag; }) > 1) {
        static const QRegularExpression unfit("[^A-Za-z0-9._-]+");
        tag = QDir::cleanPath(QString::fromStdString(port.Name)).replace(unfit, "_");
        while (tag.startsWith('_'))
            tag.remove(0, 1);
    }
    const qsizetype leaf = name.lastIndexOf('/') + 1;
    const qsizetype dot = name.lastIndexOf('.');
    // The extension starts at the last dot after the last slash; with none, the tag goes at the
    // end. "dump.hex" gives "dump.COM1.hex", "out/.hex" gives "out/.hex.COM1", and "dir.v2/dump"
    // gives "dir.v2/dump.COM1".
    const qsizetype at = dot > leaf ? dot : name.size(); // a leading dot names, it does not extend
    return (name.left(at) + "." + tag + name.mid(at)).toStdString();
}

} // namespace kvd
