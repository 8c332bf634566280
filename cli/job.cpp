#include "job.h"

#include "avr_table.h"
#include "eeprom_table.h"
#include "mcs51_table.h"

#include <QFileInfo>
#include <QString>

namespace kvd {

namespace {

struct Operation_Name {
    Job_Operation Operation;
    const char* Text;
};

const Operation_Name Operation_Names[] = {
    {Job_Operation::Id, "id"},         {Job_Operation::Erase, "erase"},   {Job_Operation::Blank, "blank"},
    {Job_Operation::Write, "write"},   {Job_Operation::Verify, "verify"}, {Job_Operation::Read, "read"},
    {Job_Operation::Lock, "lock"},     {Job_Operation::Read_Lock, "read-lock"}, {Job_Operation::Fuses, "fuses"},
};

} // namespace

const std::array<const Device_Family*, 3>& Families()
{
    static const std::array<const Device_Family*, 3> families{&Kestrel_Family(), &Osprey_Family(), &Harrier_Family()};
    return families;
}

std::string Operation_Text(Job_Operation operation)
{
    for (const Operation_Name& o : Operation_Names)
        if (o.Operation == operation)
            return o.Text;
    return {};
}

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

std::string Joined(const std::vector<std::string>& texts, const char* between)
{
    std::string text;
    for (const std::string& t : texts)
        text += (text.empty() ? "" : between) + t;
    return text;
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

} // namespace kvd
