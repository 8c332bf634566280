/*
 * Reads, writes and signs job files in Qt's INI form. Read_Job first runs Layout_Refusal, which
 * accepts only a [job] group of known keys, each given once. It then reads through a Job_Source,
 * which hands QSettings a scratch copy without any signature group, and turns file names into full
 * paths from the job file's folder. A bad value is noted in bad_key and refused once everything
 * has been read. Write_Job drafts the job with QSettings in a scratch folder, using names relative
 * to the target's folder, signs the draft when a key is given, and replaces the target whole
 * through QSaveFile. Operation_With_File serves both directions: it makes names full on read and
 * relative on write.
 */
#include "job_file.h"

#include "checksums.h"
#include "job_signature.h"
#include "production_log.h"
#include "production_text_fill.h"
#include "production_texts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>

namespace kvd {

namespace {

const QString Group = "job";
// Key names inside the [job] group; QSettings sees each one as "job/" plus the name, which is how
// Layout_Refusal and Known_Keys compare them.
const QString Part_Key = "part", Ports_Key = "ports", Operations_Key = "operations", Image_Key = "image",
              Crc_Key = "image_crc32", Serial_Key = "serial", Start_Key = "serial_start", Step_Key = "serial_step",
              Over_Key = "serial_over", Log_Key = "log", Counter_Name_Key = "counter", Lot_Key = "lot_size",
              Failures_Key = "stop_after_failures_in_a_row", Alarm_Key = "yield_alarm", Fields_Key = "fields",
              Station_Key = "station";
// Every key a job file may hold: any other is refused, so that a misspelt key is never
// quietly left out of the run.
const QStringList Known_Keys{Part_Key, Ports_Key, Operations_Key,   Image_Key,    Crc_Key,     Serial_Key,
                             Start_Key, Step_Key,  Over_Key,         Log_Key,      Counter_Name_Key,
                             Lot_Key,   Failures_Key, Alarm_Key,        Fields_Key,   Station_Key};
// image_crc32's value for an image run unchecked on purpose.
const QString No_Crc = "none";

// The operation words whose argument is a file.
const QStringList File_Words{"write", "verify", "read"};

// The operation with its file's name passed through change, as a plain word's argument or
// as a -U's file; other operations as they are.
std::string Operation_With_File(const std::string& operation, const std::function<QString(const QString&)>& change)
{
    // Trimming first keeps a leading space from hiding the "-U " prefix or the operation word.
    const QString text = QString::fromStdString(operation).trimmed();
    if (text.startsWith(Update_Prefix)) {
        // A -U step without a file, such as "-U flash:r", comes back unchanged, because there is
        // nothing to rewrite.
        std::optional<Update_Fields> update = Split_Update(text.mid(Update_Prefix.size()));
        if (!update || update->File.isEmpty())
            return text.toStdString();
        // For "-U flash:r:dump.bin:i" the parts are Memory flash, Operation r, File dump.bin and
        // Letter i, giving "-U flash:r:" + change("dump.bin") + ":i". A step with no letter gets
        // no trailing colon.
        const QString letter = update->Letter.isEmpty() ? "" : ":" + update->Letter;
        return (Update_Prefix + update->Memory + ":" + update->Operation + ":" + change(update->File) + letter)
            .toStdString();
    }
    // For "write app.hex" the word is write and the argument is app.hex. "lock 2" and "erase" are
    // not file words, so they pass through unchanged.
    const QString word = text.section(' ', 0, 0);
    const QString argument = text.section(' ', 1).trimmed();
    if (!File_Words.contains(word) || argument.isEmpty())
        return text.toStdString();
    return (word + ' ' + change(argument)).toStdString();
}

std::vector<std::string> To_Strings(const QStringList& list)
{
    std::vector<std::string> strings;
    for (const QString& item : list)
        strings.push_back(item.trimmed().toStdString());
    return strings;
}

// The job's text as QSettings reads it: a signed job's without its [signature] group,
// copied to a scratch file, since QSettings reads files only. File is the file to read.
struct Job_Source {
    // File stays the original path when the file cannot be opened or the copy fails. Scratch
    // deletes its folder when the Job_Source is destroyed, so the Job_Source must outlive the
    // QSettings that reads File.
    explicit Job_Source(const QString& path) : File(path)
    {
        QFile in(path);
        if (!in.open(QIODevice::ReadOnly))
            return;
        const QByteArray all = in.readAll();
        const QByteArray text = Unsigned_Text(all);
        QFile copy(Scratch.filePath("job"));
        // Equal sizes mean Unsigned_Text removed nothing, so an unsigned file is read directly. If
        // the copy fails, the original path is read, and its signature group then shows up as keys
        // outside [job].
        if (text.size() == all.size() || !Scratch.isValid() || !copy.open(QIODevice::WriteOnly)
            || copy.write(text) != text.size())
            return;
        File = copy.fileName();
    }
    QTemporaryDir Scratch;
    QString File;
};

// The first key the [job] group gives twice: QSettings keeps the last without a word.
QString Repeated_Key(const QString& file)
{
    // Scans the raw text because QSettings silently keeps only the last of two equal keys.
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QStringList seen;
    bool in_job = false, continued = false;
    while (!in.atEnd()) {
        const QString line = QString::fromUtf8(in.readLine()).trimmed();
        // A line that follows one ending in a backslash continues that value. Without this check,
        // a wrapped operations list would have its next line taken as a key.
        const bool continuation = continued; // a value's next line after a closing backslash
        continued = line.endsWith('\\');
        if (continuation || line.isEmpty() || line.startsWith(';'))
            continue;
        if (line.startsWith('[')) {
            // Any section header resets in_job, so repeats are reported only for keys inside
            // [job].
            in_job = line == "[" + Group + "]";
            continue;
        }
        // The key is the text before the first '='. A line with no '=' counts whole as a key.
        const QString key = line.section('=', 0, 0).trimmed();
        if (in_job && seen.contains(key))
            return key;
        seen << key;
    }
    return {};
}

// "" when the file reads as a job file: a [job] group of known keys, each given once;
// else why not, naming the key.
std::string Layout_Refusal(const QString& file, const std::string& path)
{
    // Checks run in this order: unreadable or malformed, no [job] group, a key outside it, an
    // unknown key, a repeated key. The first failure is the one named.
    const QFileInfo info(file);
    const Job_Source source(file);
    QSettings settings(source.File, QSettings::IniFormat);
    if (!info.isFile() || !info.isReadable() || settings.status() != QSettings::NoError)
        return Filled(Production_Texts::Job_Unreadable, path);
    if (!settings.childGroups().contains(Group))
        return Filled(Production_Texts::Job_No_Group, path);
    for (const QString& key : settings.allKeys()) {
        if (!key.startsWith(Group + "/"))
            return Filled(Production_Texts::Job_Key_Outside, path, key);
        if (const QString name = key.mid(Group.size() + 1); !Known_Keys.contains(name))
            return Filled(Production_Texts::Job_Unknown_Key, path, name);
    }
    // Runs on source.File, the copy without a signature, so signature lines never count as
    // repeats.
    if (const QString key = Repeated_Key(source.File); !key.isEmpty())
        return Filled(Production_Texts::Job_Repeated_Key, path, key);
    return {};
}

// The job in Qt's INI form into draft, a new file, its file names relative to folder.
bool Write_Draft(const QString& draft, const QDir& folder, const Production_Job& job)
{
    const auto relative = [&](const QString& name) { return folder.relativeFilePath(name); };
    // The draft is a new file, so it holds only what is set below.
    QSettings settings(draft, QSettings::IniFormat);
    settings.beginGroup(Group);
    settings.setValue(Part_Key, QString::fromStdString(job.Part));
    QStringList ports, operations;
    for (const std::string& port : job.Ports)
        ports << QString::fromStdString(port);
    for (const std::string& operation : job.Operations)
        operations << QString::fromStdString(Operation_With_File(operation, relative));
    settings.setValue(Ports_Key, ports);
    settings.setValue(Operations_Key, operations);
    if (!job.Image.empty())
        settings.setValue(Image_Key, relative(QString::fromStdString(job.Image)));
    // A pinned CRC is written as its digits, even when the CRC is zero. An unpinned image is
    // written as "none". Otherwise the key is left out.
    if (job.Image_Crc)
        settings.setValue(Crc_Key, QString::fromStdString(Crc_Digits(*job.Image_Crc)));
    else if (job.Image_Unpinned)
        settings.setValue(Crc_Key, No_Crc);
    // The start, step and over keys are written only together with a serial rule; without one they
    // are not kept.
    if (job.Serial) {
        settings.setValue(Serial_Key, QString::fromStdString(Serial_Field_Text(*job.Serial)));
        if (job.Serial_Start)
            settings.setValue(Start_Key, QString::number(*job.Serial_Start));
        settings.setValue(Step_Key, QString::number(job.Serial_Step));
        // Writes the exact words "true" or "false", the only two values Read_Job accepts.
        settings.setValue(Over_Key, job.Serial_Over ? "true" : "false");
    }
    if (!job.Fields.empty()) {
        QStringList fields;
        for (const Chip_Field& field : job.Fields)
            fields << QString::fromStdString(Chip_Field_Text(field));
        settings.setValue(Fields_Key, fields);
    }
    // A server log address stays as it is; only an SQLite file name is made relative.
    if (!job.Log.empty())
        settings.setValue(Log_Key, Is_Server_Log(job.Log) ? QString::fromStdString(job.Log)
                                                           : relative(QString::fromStdString(job.Log)));
    if (job.Counter)
        settings.setValue(Counter_Name_Key, QString::fromStdString(*job.Counter));
    if (!job.Station.empty())
        settings.setValue(Station_Key, QString::fromStdString(job.Station));
    if (job.Rules.Lot_Size)
        settings.setValue(Lot_Key, QString::number(*job.Rules.Lot_Size));
    if (job.Rules.Failures_In_A_Row)
        settings.setValue(Failures_Key, QString::number(*job.Rules.Failures_In_A_Row));
    if (job.Rules.Alarm)
        settings.setValue(Alarm_Key, Yield_Alarm_Text(*job.Rules.Alarm));
    settings.endGroup();
    // Syncs before checking the status, so a failure to write the draft shows in the result.
    settings.sync();
    return settings.status() == QSettings::NoError;
}

} // namespace

std::optional<Update_Fields> Split_Update(const QString& request)
{
    // "flash:w:c:\image.hex:i" gives memory flash, operation w and file "c:\image.hex:i". The last
    // colon is followed by one character, so i becomes the Letter and the file is "c:\image.hex".
    // Without ":i", the last colon is the drive's and the file stays whole.
    const qsizetype memory_end = request.indexOf(':');
    if (memory_end < 0)
        return std::nullopt;
    Update_Fields fields;
    fields.Memory = request.left(memory_end);
    const qsizetype op_end = request.indexOf(':', memory_end + 1);
    // With no second colon, length -1 takes the rest: "flash:r" gives operation r and no file.
    fields.Operation = request.mid(memory_end + 1, op_end < 0 ? -1 : op_end - memory_end - 1);
    if (op_end < 0)
        return fields;
    fields.File = request.mid(op_end + 1);
    if (const qsizetype last = fields.File.lastIndexOf(':'); last >= 0 && fields.File.size() - last == 2) {
        fields.Letter = fields.File.mid(last + 1);
        fields.File.truncate(last);
    }
    return fields;
}

std::optional<Line_Rules::Yield_Alarm> Parse_Yield_Alarm(const QString& text)
{
    // Accepts "95 after 50", "95% after 50" and "99.5 % after 200". A decimal point must have
    // digits after it.
    static const QRegularExpression form(R"(^\s*(\d+(?:\.\d+)?)\s*%?\s+after\s+(\d+)\s*$)");
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    bool chips_ok = false;
    const double percent = m.captured(1).toDouble();
    // The ok flag catches a chip count too long for an int. The regex has already ensured the
    // percent is digits.
    const int after = m.captured(2).toInt(&chips_ok);
    if (!chips_ok || percent <= 0 || percent > 100 || after < 1)
        return std::nullopt;
    return Line_Rules::Yield_Alarm{percent, after};
}

QString Yield_Alarm_Text(const Line_Rules::Yield_Alarm& alarm)
{
    // QString::number drops trailing zeros and writes no percent sign: Percent 95 and After 50
    // give "95 after 50", which Parse_Yield_Alarm reads back.
    return QString::number(alarm.Percent) + " after " + QString::number(alarm.After);
}

std::optional<Production_Job> Read_Job(const std::string& path, std::string& error)
{
    const QString file = QString::fromStdString(path);
    const QFileInfo info(file);
    // The layout is refused before any value is read, so an unknown or repeated key is named ahead
    // of any bad value.
    if (std::string refusal = Layout_Refusal(file, path); !refusal.empty()) {
        error = std::move(refusal);
        return std::nullopt;
    }
    const Job_Source source(file);
    QSettings settings(source.File, QSettings::IniFormat);
    const QDir folder = info.absoluteDir();
    // A relative name is taken from the job file's folder and cleaned of "." and ".."; an absolute
    // name stays as it is.
    const auto full = [&](const QString& name) { return QDir::cleanPath(folder.absoluteFilePath(name)); };
    settings.beginGroup(Group);
    Production_Job job;
    QString bad_key;
    const auto text = [&](const QString& key) { return settings.value(key).toString().trimmed(); };
    // The key's number when it is there; a value that is no number up to largest marks the key bad.
    const auto number = [&](const QString& key, int base, qulonglong largest) -> std::optional<qulonglong> {
        if (!settings.contains(key))
            return std::nullopt;
        QString value = text(key);
        // Only the hexadecimal CRC may carry a "0x" prefix.
        if (base == 16 && value.startsWith("0x", Qt::CaseInsensitive))
            value = value.mid(2);
        bool ok = false;
        const qulonglong read = value.toULongLong(&ok, base);
        // A value above largest is bad: "1FFFFFFFF" for image_crc32 exceeds UINT32_MAX. A missing
        // key marks nothing.
        if (ok && read <= largest)
            return read;
        // Each bad value overwrites bad_key, so only the last one found in reading order is
        // reported.
        bad_key = key;
        return std::nullopt;
    };
    job.Part = text(Part_Key).toStdString();
    job.Ports = To_Strings(settings.value(Ports_Key).toStringList());
    for (const std::string& operation : To_Strings(settings.value(Operations_Key).toStringList()))
        job.Operations.push_back(Operation_With_File(operation, full));
    if (settings.contains(Image_Key))
        job.Image = full(text(Image_Key)).toStdString();
    job.Log = text(Log_Key).toStdString();
    if (!job.Log.empty() && !Is_Server_Log(job.Log))
        job.Log = full(QString::fromStdString(job.Log)).toStdString();
    // "none" is matched in any case; the CRC is then not parsed at all.
    job.Image_Unpinned = text(Crc_Key).toLower() == No_Crc;
    if (const auto crc = job.Image_Unpinned ? std::nullopt : number(Crc_Key, 16, UINT32_MAX))
        job.Image_Crc = uint32_t(*crc);
    // A counter key that is present but empty is refused, which keeps it apart from an absent key.
    if (settings.contains(Counter_Name_Key)) {
        job.Counter = text(Counter_Name_Key).toStdString();
        if (job.Counter->empty())
            bad_key = Counter_Name_Key;
    }
    if (settings.contains(Station_Key)) {
        job.Station = text(Station_Key).toStdString();
        if (job.Station.empty())
            bad_key = Station_Key;
    }
    job.Serial_Start = number(Start_Key, 10, INT64_MAX);
    // A missing step means 1. An unreadable step also falls back to 1, but bad_key has already
    // been set, so the job is refused.
    job.Serial_Step = number(Step_Key, 10, INT64_MAX).value_or(1);
    if (job.Serial_Step == 0)
        bad_key = Step_Key;
    if (settings.contains(Over_Key)) {
        const QString over = text(Over_Key).toLower();
        if (over != "true" && over != "false")
            bad_key = Over_Key;
        // An unrecognised value reads as false here, but bad_key refuses the job anyway.
        job.Serial_Over = over == "true";
    }
    if (settings.contains(Serial_Key)) {
        // Parse_Serial_Field's own explanation is dropped; the error names the key and its value
        // instead.
        std::string ignored;
        job.Serial = Parse_Serial_Field(text(Serial_Key).toStdString(), ignored);
        if (!job.Serial)
            bad_key = Serial_Key;
    }
    // A bad field is refused at once, naming the single entry, even when an earlier key was
    // already marked bad.
    for (const std::string& text : To_Strings(settings.value(Fields_Key).toStringList())) {
        std::string ignored;
        const std::optional<Chip_Field> field = Parse_Chip_Field(text, ignored);
        if (!field) {
            error = Filled(Production_Texts::Job_Bad_Value, path, Fields_Key, text);
            return std::nullopt;
        }
        job.Fields.push_back(*field);
    }
    if (const auto lot = number(Lot_Key, 10, INT64_MAX)) {
        job.Rules.Lot_Size = *lot;
        if (*lot == 0)
            bad_key = Lot_Key;
    }
    // The bound is INT32_MAX so that the conversion to int below always fits.
    if (const auto failures = number(Failures_Key, 10, INT32_MAX)) {
        job.Rules.Failures_In_A_Row = int(*failures);
        if (*failures == 0)
            bad_key = Failures_Key;
    }
    if (settings.contains(Alarm_Key)) {
        job.Rules.Alarm = Parse_Yield_Alarm(text(Alarm_Key));
        if (!job.Rules.Alarm)
            bad_key = Alarm_Key;
    }
    // Names the key together with its trimmed value.
    if (!bad_key.isEmpty()) {
        error = Filled(Production_Texts::Job_Bad_Value, path, bad_key, text(bad_key));
        return std::nullopt;
    }
    return job;
}

bool Write_Job(const std::string& path, const Production_Job& job, std::string& error, const std::string& key_file)
{
    const QString file = QString::fromStdString(path);
    const QFileInfo existing(file);
    // An empty file holds nothing to lose; anything else must already be a job.
    const bool empty_file = existing.isFile() && existing.size() == 0;
    // A file that does not exist, or an empty one, is written; any other file must already pass as
    // a job file.
    if (existing.exists() && !empty_file && !Layout_Refusal(file, path).empty()) {
        error = Filled(Production_Texts::Job_Not_Replaced, path);
        return false;
    }
    // Set in advance, so every early false below carries it. Only signing replaces it with its own
    // reason, and success clears it.
    error = Filled(Production_Texts::Job_Unwritable, path);
    // QSettings writes its INI form only to a file of its own, rewriting whatever it could
    // not read: it drafts the job in a scratch folder, and the job file gets it whole.
    const QTemporaryDir scratch;
    const QString draft = scratch.filePath("job");
    // Names are made relative to the target's folder, not the scratch one, so Read_Job resolves
    // them back from the job file's folder.
    if (!scratch.isValid() || !Write_Draft(draft, existing.absoluteDir(), job))
        return false;
    QFile drafted(draft);
    if (!drafted.open(QIODevice::ReadOnly))
        return false;
    QByteArray text = drafted.readAll();
    if (!key_file.empty()) {
        std::string why;
        const std::optional<QByteArray> signed_text = Signed_Text(text, job.Image, key_file, why);
        if (!signed_text) {
            error = why;
            return false;
        }
        text = *signed_text;
    }
    // QSaveFile replaces the target only on commit, so a failed write leaves the old file as it
    // was.
    QSaveFile target(file);
    if (!target.open(QIODevice::WriteOnly) || target.write(text) != text.size() || !target.commit())
        return false;
    error.clear();
    return true;
}

bool Sign_Job(const std::string& path, const std::string& key_file, std::string& error)
{
    // Reading first refuses an invalid job before any signing, with Read_Job's error.
    const std::optional<Production_Job> job = Read_Job(path, error);
    if (!job)
        return false;
    QFile in(QString::fromStdString(path));
    if (!in.open(QIODevice::ReadOnly)) {
        error = Filled(Production_Texts::Job_Unreadable, path);
        return false;
    }
    // The text is stripped of any earlier signature, so a re-signed file does not sign the old
    // signature. The image is job->Image, already a full path.
    const std::optional<QByteArray> text = Signed_Text(Unsigned_Text(in.readAll()), job->Image, key_file, error);
    if (!text)
        return false;
    QSaveFile target(in.fileName());
    if (!target.open(QIODevice::WriteOnly) || target.write(*text) != text->size() || !target.commit()) {
        error = Filled(Production_Texts::Job_Unwritable, path);
        return false;
    }
    return true;
}

std::string Job_Name(const std::string& job_path, const std::string& image_path)
{
    // "/jobs/board.ini" gives "board.ini". With no job path, the image file's name is used.
    return QFileInfo(QString::fromStdString(job_path.empty() ? image_path : job_path)).fileName().toStdString();
}

std::string Check_Image_Crc(const std::string& image_path, uint32_t expected, uint32_t actual)
{
    if (expected == actual)
        return {};
    // The message gets the image path, then the actual CRC, then the expected one.
    return Filled(Production_Texts::Crc_Changed, image_path, Crc_Digits(actual), Crc_Digits(expected));
}

} // namespace kvd
