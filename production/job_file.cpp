#include "job_file.h"

#include "checksums.h"
#include "production_log.h"
#include "production_text_fill.h"
#include "production_texts.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStringList>

#include <functional>

namespace kvd {

namespace {

const QString Group = "job";
const QString Part_Key = "part", Ports_Key = "ports", Operations_Key = "operations", Image_Key = "image",
              Crc_Key = "image_crc32", Serial_Key = "serial", Start_Key = "serial_start", Step_Key = "serial_step",
              Over_Key = "serial_over", Counter_Name_Key = "counter", Log_Key = "log";

// The operation words whose argument is a file.
const QStringList File_Words{"write", "verify", "read"};

// The operation with its file's name passed through change; other operations as they are.
std::string Operation_With_File(const std::string& operation, const std::function<QString(const QString&)>& change)
{
    const QString text = QString::fromStdString(operation).trimmed();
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

} // namespace

std::optional<Production_Job> Read_Job(const std::string& path, std::string& error)
{
    const QString file = QString::fromStdString(path);
    const QFileInfo info(file);
    QSettings settings(file, QSettings::IniFormat);
    if (!info.isFile() || !info.isReadable() || settings.status() != QSettings::NoError) {
        error = Filled(Production_Texts::Job_Unreadable, path);
        return std::nullopt;
    }
    const QDir folder = info.absoluteDir();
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
        if (base == 16 && value.startsWith("0x", Qt::CaseInsensitive))
            value = value.mid(2);
        bool ok = false;
        const qulonglong read = value.toULongLong(&ok, base);
        if (ok && read <= largest)
            return read;
        bad_key = key;
        return std::nullopt;
    };
    job.Part = text(Part_Key).toStdString();
    job.Ports = To_Strings(settings.value(Ports_Key).toStringList());
    for (const std::string& operation : To_Strings(settings.value(Operations_Key).toStringList()))
        job.Operations.push_back(Operation_With_File(operation, full));
    if (settings.contains(Image_Key))
        job.Image = full(text(Image_Key)).toStdString();
    job.Counter = text(Counter_Name_Key).toStdString();
    job.Log = text(Log_Key).toStdString();
    if (!job.Log.empty() && !Is_Server_Log(job.Log))
        job.Log = full(QString::fromStdString(job.Log)).toStdString();
    if (const auto crc = number(Crc_Key, 16, UINT32_MAX))
        job.Image_Crc = uint32_t(*crc);
    job.Serial_Start = number(Start_Key, 10, INT64_MAX);
    job.Serial_Step = number(Step_Key, 10, INT64_MAX).value_or(1);
    if (job.Serial_Step == 0)
        bad_key = Step_Key;
    if (settings.contains(Over_Key)) {
        const QString over = text(Over_Key).toLower();
        if (over != "true" && over != "false")
            bad_key = Over_Key;
        job.Serial_Over = over == "true";
    }
    if (settings.contains(Serial_Key)) {
        std::string ignored;
        job.Serial = Parse_Serial_Field(text(Serial_Key).toStdString(), ignored);
        if (!job.Serial)
            bad_key = Serial_Key;
    }
    if (!bad_key.isEmpty()) {
        error = Filled(Production_Texts::Job_Bad_Value, path, bad_key, text(bad_key));
        return std::nullopt;
    }
    return job;
}

bool Write_Job(const std::string& path, const Production_Job& job, std::string& error)
{
    const QString file = QString::fromStdString(path);
    const QDir folder = QFileInfo(file).absoluteDir();
    const auto relative = [&](const QString& name) { return folder.relativeFilePath(name); };
    QSettings settings(file, QSettings::IniFormat);
    settings.clear();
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
    if (job.Image_Crc)
        settings.setValue(Crc_Key, QString::fromStdString(Crc_Digits(*job.Image_Crc)));
    if (job.Serial) {
        settings.setValue(Serial_Key, QString::fromStdString(Serial_Field_Text(*job.Serial)));
        if (job.Serial_Start)
            settings.setValue(Start_Key, QString::number(*job.Serial_Start));
        settings.setValue(Step_Key, QString::number(job.Serial_Step));
        settings.setValue(Over_Key, job.Serial_Over ? "true" : "false");
        if (!job.Counter.empty())
            settings.setValue(Counter_Name_Key, QString::fromStdString(job.Counter));
    }
    if (!job.Log.empty())
        settings.setValue(Log_Key, Is_Server_Log(job.Log) ? QString::fromStdString(job.Log)
                                                           : relative(QString::fromStdString(job.Log)));
    settings.endGroup();
    settings.sync();
    if (settings.status() == QSettings::NoError)
        return true;
    error = Filled(Production_Texts::Job_Unwritable, path);
    return false;
}

std::string Job_Name(const std::string& job_path, const std::string& image_path)
{
    return QFileInfo(QString::fromStdString(job_path.empty() ? image_path : job_path)).fileName().toStdString();
}

std::string Check_Image_Crc(const std::string& image_path, uint32_t expected, uint32_t actual)
{
    if (expected == actual)
        return {};
    return Filled(Production_Texts::Crc_Changed, image_path, Crc_Digits(actual), Crc_Digits(expected));
}

} // namespace kvd
