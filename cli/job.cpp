/*
 * Maps the typed operation words to operations and to the Mode the family's operation table is
 * searched by, and maps the format letters to image formats. Both mappings are fixed tables
 * searched in order. The file also decides which file each board uses for a step. When more than
 * one port runs and a read earlier in the job (or the step itself) writes that file, each board
 * gets its own copy, tagged with its port's name before the extension.
 */
#include "job.h"

#include "avr_table.h"
#include "eeprom_table.h"
#include "mcs51_table.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QString>

#include <algorithm>
#include <iterator>

namespace kvd {

namespace {

// A single row ties an operation to the word typed for it and to the Mode it is looked up by.
struct Operation_Name {
    Job_Operation Operation;
    const char* Text;
    kvd::Mode Mode;
};

// Operation_Texts lists the words in this row order.
const Operation_Name Operation_Names[] = {
    {Job_Operation::Id, "id", Mode::Detect_ID},
    {Job_Operation::Erase, "erase", Mode::Erase},
    {Job_Operation::Blank, "blank", Mode::Blank},
    {Job_Operation::Write, "write", Mode::Program},
    {Job_Operation::Verify, "verify", Mode::Verify},
    {Job_Operation::Read, "read", Mode::Read},
    {Job_Operation::Lock, "lock", Mode::Lock},
    {Job_Operation::Read_Lock, "read-lock", Mode::Read_Lock},
    {Job_Operation::Fuses, "fuses", Mode::Config},
    {Job_Operation::Sum, "sum", Mode::Load}, // a load with no board, as LOAD is
};

const std::pair<const char*, Image_Format> Format_Letters[] = {
    {"i", Image_Format::Intel_Hex}, {"s", Image_Format::S_Record}, {"r", Image_Format::Raw}, {"e", Image_Format::Elf}};

// Every operation passed in must have a row above, because find_if's result is dereferenced as it
// stands.
const Operation_Name& Name_Of(Job_Operation operation)
{
    return *std::find_if(std::begin(Operation_Names), std::end(Operation_Names),
                         [&](const Operation_Name& o) { return o.Operation == operation; });
}

} // namespace

const std::array<const Device_Family*, 3>& Families()
{
    // This function-local static is built on the first call, so every caller gets the same array
    // and the same family addresses.
    static const std::array<const Device_Family*, 3> families{&Kestrel_Family(), &Osprey_Family(), &Harrier_Family()};
    return families;
}

// Gives true only for a job that has steps and whose every step is a sum. An empty job gives
// false, although all_of over nothing alone would give true.
bool Needs_No_Board(const Job& job)
{
    return !job.Steps.empty() && std::all_of(job.Steps.begin(), job.Steps.end(), [](const Job_Step& step) {
        return step.Operation == Job_Operation::Sum;
    });
}

std::string Operation_Text(Job_Operation operation) { return Name_Of(operation).Text; }

Mode Operation_Mode(Job_Operation operation) { return Name_Of(operation).Mode; }

// Matches the whole word, case-sensitively. With no match it returns false and leaves operation
// unchanged.
bool Parse_Operation(const std::string& text, Job_Operation& operation)
{
    for (const Operation_Name& o : Operation_Names)
        if (text == o.Text) {
            operation = o.Operation;
            return true;
        }
    return false;
}

std::vector<std::string> Operation_Texts()
{
    std::vector<std::string> texts;
    for (const Operation_Name& o : Operation_Names)
        texts.push_back(o.Text);
    return texts;
}

std::optional<Image_Format> Format_Of_Letter(const std::string& letter)
{
    for (const auto& [text, format] : Format_Letters)
        if (letter == text)
            return format;
    return std::nullopt;
}

// Write becomes "w", Verify becomes "v", and any other operation becomes "r". A letter is appended
// only when the step's format is one of the four lettered ones, so a verify of a.hex in Intel HEX
// gives "flash:v:a.hex:i".
std::string Update_Text(const Job_Step& step, const std::string& file)
{
    const char* op = step.Operation == Job_Operation::Write ? "w" : step.Operation == Job_Operation::Verify ? "v" : "r";
    std::string text = std::string("flash:") + op + ":" + file;
    for (const auto& [letter, format] : Format_Letters)
        if (step.Format == format)
            text += std::string(":") + letter;
    return text;
}

// Searches steps 0 through step inclusive, so a read at this very step counts. For steps "read x,
// verify x", the verify at index 1 gives true.
bool Read_In_Run(const Job& job, size_t step)
{
    const std::string& file = job.Steps.at(step).File;
    const auto reads_it = [&](const Job_Step& s) { return s.Operation == Job_Operation::Read && s.File == file; };
    return std::any_of(job.Steps.begin(), job.Steps.begin() + ptrdiff_t(step) + 1, reads_it);
}

std::string Board_File(const Job& job, size_t step, const Port_Choice& port)
{
    const std::string& file = job.Steps.at(step).File;
    // With one port, or for a file no read so far writes, every board shares the name as given.
    if (job.Ports.size() <= 1 || !Read_In_Run(job, step))
        return file;
    const QString name = QString::fromStdString(file);
    const auto last_part = [](const Port_Choice& p) { return QFileInfo(QString::fromStdString(p.Name)).fileName(); };
    // The tag starts as the last path part of the port's name: "/dev/ttyUSB0" gives "ttyUSB0".
    QString tag = last_part(port);
    // When two ports share that last part, for example /dev/a/tty0 and /dev/b/tty0, the tag
    // becomes the whole cleaned path instead. Each run of characters other than letters, digits,
    // '.', '_' and '-' turns into one '_', and leading '_' are dropped, so "/dev/a/tty0" becomes
    // "dev_a_tty0".
    if (std::count_if(job.Ports.begin(), job.Ports.end(), [&](const Port_Choice& p) { return last_part(p) == tag; }) > 1) {
        static const QRegularExpression unfit("[^A-Za-z0-9._-]+");
        tag = QDir::cleanPath(QString::fromStdString(port.Name)).replace(unfit, "_");
        while (tag.startsWith('_'))
            tag.remove(0, 1);
    }
    const qsizetype leaf = name.lastIndexOf('/') + 1;
    const qsizetype dot = name.lastIndexOf('.');
    // "out.hex" gives dot 3 > leaf 0, so the tag goes before the extension: "out.COM3.hex". For
    // ".hex", dot 0 is not past leaf 0, so the tag goes at the end: ".hex.COM3".
    const qsizetype at = dot > leaf ? dot : name.size(); // a leading dot names, it does not extend
    return (name.left(at) + "." + tag + name.mid(at)).toStdString();
}

} // namespace kvd
