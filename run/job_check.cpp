/*
 * Checks a job before any port is opened and returns each refusal as one line, with "" meaning no
 * objection. Check_Job walks the steps in order and returns the first refusal from Check_Step.
 * Check_Step asks the part's records whether the operation is offered and loads each file a write,
 * verify or sum needs, unless Read_In_Run says the run makes it. For a read, it checks each
 * board's target file. Find_Part and Part_Refusal match a part name exactly or gather close names.
 * Read_Ports parses port names and refuses two that lead to one device, looking up the machine's
 * COM routes at most once. Check_Own_Files is called on its own once production settings are
 * known.
 */
#include "job_check.h"

#include "image_loads.h"
#include "port_names.h"
#include "production_log.h"
#include "production_text_fill.h"
#include "run_texts.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <algorithm>

namespace kvd {

namespace T = Run_Texts;

namespace {

// What the part and its family can do, from their records: the family's operation
// table, the part's fuse window and its lock rules.
std::string Refusal(const Job& job, const Job_Step& step)
{
    // job.Part and job.Family are dereferenced unchecked, so both must be set before any step is
    // checked.
    const Device_Record& part = *job.Part;
    // A fuse step is refused for a part with no fuse window even when the family's operation table
    // offers it.
    const bool fuses_missing = step.Operation == Job_Operation::Fuses && part.Fuse_Window == Fuse_Window::None;
    if (fuses_missing || !job.Family->Operations.Find(Operation_Mode(step.Operation)))
        return T::Not_Offered + " " + part.Part_Name + " (" + part.Type_Label + ", " + job.Family->Program_Name + ")";
    const std::string the_part = "the " + std::string(part.Part_Name) + " ";
    // For example, lock level 3 on a part whose highest lock bit is 2 gives "the <part> " followed
    // by No_Lock_Bit filled with 3 and 2.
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
    // The folder must already exist; a missing folder is refused, not created.
    const QFileInfo folder(target.absolutePath());
    if (!folder.isDir() || !folder.isWritable())
        return T::Cannot_Write_Folder + " " + folder.filePath().toStdString();
    return {};
}

// "" when the step can run on every board, else why not.
std::string Check_Step(const Job& job, size_t index)
{
    const Job_Step& step = job.Steps[index];
    // For example, a write of "a.hex" reads as the operation's word plus " a.hex"; a lock level of
    // 0 adds nothing, level 2 adds " 2".
    const std::string what = Operation_Text(step.Operation) + (step.File.empty() ? "" : " " + step.File)
                             + (step.Lock_Level ? " " + std::to_string(step.Lock_Level) : "");
    // The part's records are asked first, so no file is loaded for an operation the part does not
    // offer.
    if (const std::string refusal = Refusal(job, step); !refusal.empty())
        return what + ": " + refusal;
    // A file an earlier read writes is only there once that read has run.
    const bool loads = step.Operation == Job_Operation::Write || step.Operation == Job_Operation::Verify
                       || step.Operation == Job_Operation::Sum;
    // The file is loaded only to judge it: everything but the loader's Refusal is dropped here.
    if (loads && !Read_In_Run(job, index))
        if (const std::string why = Load_Run_File(step.File, *job.Part, step.Format).Refusal; !why.empty())
            return what + ": " + why;
    if (step.Operation == Job_Operation::Read)
        for (auto port = job.Ports.begin(); port != job.Ports.end(); ++port) {
            const std::string file = Board_File(job, index, *port);
            if (const std::string why = Read_Target_Refusal(file); !why.empty())
                return what + ": " + why;
            // Each port is compared only with the ports before it, so each pair is checked once
            // and the earlier port is named first: with A, B, C, B meets A and C meets A and B.
            for (auto other = job.Ports.begin(); other != port; ++other)
                if (Same_File(Board_File(job, index, *other), file))
                    return what + ": " + Filled(T::Same_Board_File, other->Name, port->Name, file);
        }
    return {};
}

// Levenshtein distance kept in one row: row[j] holds the value from the row above until it is
// overwritten. For example, "AT89S5" against "AT89S51" gives 1.
size_t Edit_Distance(const std::string& a, const std::string& b)
{
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        // diagonal carries the previous row's value at j-1, which the substitution case needs
        // after row[j-1] is overwritten.
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t above = row[j];
            // The minimum of deletion (above + 1), insertion (left + 1), and match or substitution
            // (diagonal + 0 or 1).
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// COMn by its number; anything else is a device path.
std::optional<Port_Choice> Read_Port(const QString& text, std::string& error)
{
    // Anchored and case-insensitive, so "com3" matches but "COM3x" is a device path.
    static const QRegularExpression com("^COM(\\d+)$", QRegularExpression::CaseInsensitiveOption);
    if (text.isEmpty()) {
        error = T::Empty_Port;
        return std::nullopt;
    }
    const QRegularExpressionMatch m = com.match(text);
    Port_Choice port{text.toStdString(), 0};
    if (m.hasMatch()) {
        // "com03" gives 3, and the name is rewritten to "COM3" so differently typed names compare
        // equal later. A number too large for toInt gives 0 and fails the range check.
        port.Com = m.captured(1).toInt();
        if (port.Com < 1 || port.Com > Com_Count) {
            error = port.Name + ": " + T::Com_Range;
            return std::nullopt;
        }
        port.Name = "COM" + std::to_string(port.Com);
    }
    return port;
}

// Where a port leads, links followed, so that one board is not driven twice; items that
// lead nowhere are each their own, each to say why. routes: the machine's, looked at once
// for all the ports (a look costs tens of milliseconds).
QString Device_Of(const Port_Choice& port, const Com_Routes& routes)
{
    // Routes are indexed only when Com is set, and Read_Ports fills routes before any COM port
    // reaches here.
    const QString path = port.Com ? routes[size_t(port.Com - 1)].Path : QString::fromStdString(port.Name);
    const QString canonical = QFileInfo(path).canonicalFilePath();
    // An empty canonical path means the path leads nowhere; the port is then keyed by its path,
    // else by its own name.
    return !canonical.isEmpty() ? canonical : !path.isEmpty() ? path : QString::fromStdString(port.Name);
}

} // namespace

Part_Match Find_Part(const std::string& name)
{
    // Upper-cased first, so "at89c51" matches a row named "AT89C51".
    const std::string wanted = QString::fromStdString(name).toUpper().toStdString();
    Part_Match match;
    for (const Device_Family* family : Families()) {
        for (const Device_Record& row : family->Table) {
            const std::string part = row.Part_Name;
            // An exact match returns at once, dropping any close names gathered so far; Family and
            // Part stay null otherwise.
            if (part == wanted) {
                match.Family = family;
                match.Part = &row;
                return match;
            }
            // A prefix in either direction counts, so "AT89S5" is close to "AT89S51" and so is
            // "AT89S51X". An empty name is kept out because every name starts with "".
            const bool starts = !wanted.empty() && (part.rfind(wanted, 0) == 0 || wanted.rfind(part, 0) == 0);
            if (starts || Edit_Distance(part, wanted) <= 2)
                match.Close.push_back(part);
        }
    }
    return match;
}

std::string Part_Refusal(const std::string& name, const Part_Match& match)
{
    std::string close;
    for (const std::string& part : match.Close)
        close += (close.empty() ? "" : ", ") + part;
    return name + ": " + T::Unknown_Part + "; " + (close.empty() ? T::See_Parts : T::Close_Parts + " " + close + "?");
}

std::optional<std::vector<Port_Choice>> Read_Ports(const std::vector<std::string>& names, std::string& error)
{
    std::vector<Port_Choice> ports;
    QStringList devices;
    // The routes are read lazily on the first COM port, once for every port.
    std::optional<Com_Routes> routes;
    for (const std::string& name : names) {
        const std::optional<Port_Choice> port = Read_Port(QString::fromStdString(name), error);
        if (!port)
            return std::nullopt;
        if (port->Com && !routes)
            routes = Com_Port_Routes();
        const QString device = Device_Of(*port, routes ? *routes : Com_Routes{});
        // A COM name and a path that both resolve to the same device give equal strings, so the
        // second is refused.
        if (devices.contains(device)) {
            error = port->Name + ": " + T::Port_Twice;
            return std::nullopt;
        }
        devices << device;
        ports.push_back(*port);
    }
    return ports;
}

std::string Check_Own_Files(const Job& job)
{
    const Production_Settings& p = job.Production;
    // A log on a server has no local file to collide with; the empty name is skipped below.
    const std::string server_free_log = Is_Server_Log(p.Log) ? "" : p.Log;
    const std::pair<const std::string&, const std::string&> own[] = {
        {p.Image, T::Own_Image}, {p.Job_File, T::Own_Job}, {server_free_log, T::Own_Log}};
    for (size_t index = 0; index < job.Steps.size(); ++index) {
        if (job.Steps[index].Operation != Job_Operation::Read)
            continue;
        for (const Port_Choice& port : job.Ports) {
            const std::string file = Board_File(job, index, port);
            for (const auto& [name, what] : own)
                if (!name.empty() && Same_File(file, name))
                    return Operation_Text(Job_Operation::Read) + " " + job.Steps[index].File + ": "
                           + Filled(T::Read_Over_Own, file, what);
        }
    }
    return {};
}

// Stops at the first failing step; Check_Own_Files is not part of this check.
std::string Check_Job(const Job& job)
{
    for (size_t i = 0; i < job.Steps.size(); ++i)
        if (const std::string error = Check_Step(job, i); !error.empty())
            return error;
    return {};
}

} // namespace kvd
