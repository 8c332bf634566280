/*
 * Keeps chip ends and line events as JSON files, one file each, under the user's writable data
 * folder, and reads them back. Journal_Folder turns the log's address into a normalised text and
 * hashes it, so every spelling of one log reaches the same folder. Keep writes through QSaveFile,
 * so a journal file is either whole or absent. Chip_Json and Read_Chip must agree on key names and
 * on chip and serial being strings. Journal_Of orders chips by the id in their file names, and
 * Events_Kept orders events by their time text.
 */
#include "chip_journal.h"

#include "production_text_fill.h"
#include "production_texts.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpressionMatch>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUuid>

#include <algorithm>

namespace kvd {

namespace {

namespace P = Production_Texts;

// Shared by every program of the suite that writes a log.
QString Journal_Folder(const std::string& location)
{
    // A server address is rebuilt from captures 1 to 4 as user, host, port and database, with port
    // 5432 when none is written. An address that fails the check falls through to the file branch.
    QString log;
    QRegularExpressionMatch parts;
    if (Is_Server_Log(location) && Check_Server_Address(location, &parts).empty()) {
        log = QString("postgresql://%1@%2:%3/%4")
                  .arg(parts.captured(1), parts.captured(2), parts.captured(3).isEmpty() ? "5432" : parts.captured(3),
                       parts.captured(4));
    } else {
        // An existing file is named by its canonical path, which resolves links. A file that does
        // not exist yet is named by its cleaned absolute path.
        const QFileInfo file(QString::fromStdString(location));
        log = file.exists() ? file.canonicalFilePath() : QDir::cleanPath(file.absoluteFilePath());
    }
    // The folder is named by the first 16 hex digits of the SHA-256 of that text, so different
    // logs land in different folders.
    const QString key = QCryptographicHash::hash(log.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/kvd738/journal/" + key;
}

// The chip id is stored as a string, as the serial is, and Read_Chip parses both back from
// strings.
QJsonObject Chip_Json(const std::string& location, const Kept_Chip& chip)
{
    QJsonArray operations;
    for (const Operation_Result& operation : chip.End.Operations)
        operations.append(QJsonObject{{"operation", QString::fromStdString(operation.Operation)},
                                      {"result", QString::fromStdString(operation.Result)}});
    QJsonObject object{
        {"log", QString::fromStdString(location)},
        {"chip", QString::number(chip.Chip_Id)},
        {"run", QString::fromStdString(chip.Run)},
        {"ended", QString::fromStdString(chip.Ended)},
        {"passed", chip.End.Passed},
        {"operations", operations},
        {"failing_operation", QString::fromStdString(chip.End.Failing_Operation)},
        {"failure_detail", QString::fromStdString(chip.End.Failure_Detail)},
        {"exit_code", chip.End.Exit_Code},
        {"signature", QString::fromStdString(chip.End.Signature)},
        {"cause", QString::fromStdString(Cause_Word(chip.End.Cause))},
    };
    if (chip.Serial) // a string: a JSON number is exact only up to 2^53
        object["serial"] = QString::number(*chip.Serial);
    return object;
}

// read reports only whether the file opened. Content that does not parse gives an empty object,
// which the callers then reject because required keys are empty.
QJsonObject Read_Object(const QString& path, bool& read)
{
    QFile file(path);
    read = file.open(QIODevice::ReadOnly);
    return read ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
}

// Every key is read before anything is checked. A missing or unknown cause becomes
// Chip_Cause::Chip, and a file without "serial" leaves Serial empty and serial_ok true.
std::optional<Kept_Chip> Read_Chip(const QString& path)
{
    bool read = false;
    const QJsonObject object = Read_Object(path, read);
    if (!read)
        return std::nullopt;
    bool id_ok = false, serial_ok = true;
    Kept_Chip chip;
    chip.Chip_Id = object["chip"].toString().toLongLong(&id_ok);
    if (object.contains("serial"))
        chip.Serial = object["serial"].toString().toULongLong(&serial_ok);
    chip.Run = object["run"].toString().toStdString();
    chip.Ended = object["ended"].toString().toStdString();
    chip.End.Passed = object["passed"].toBool();
    for (const QJsonValue& operation : object["operations"].toArray())
        chip.End.Operations.push_back({operation["operation"].toString().toStdString(),
                                       operation["result"].toString().toStdString()});
    chip.End.Failing_Operation = object["failing_operation"].toString().toStdString();
    chip.End.Failure_Detail = object["failure_detail"].toString().toStdString();
    chip.End.Exit_Code = object["exit_code"].toInt();
    chip.End.Signature = object["signature"].toString().toStdString();
    chip.End.Cause = Parse_Cause(object["cause"].toString().toStdString()).value_or(Chip_Cause::Chip);
    // Rejects a chip id or serial that is not a number, an empty run or end time, and a "passed"
    // key that is not a boolean.
    if (!id_ok || !serial_ok || chip.Run.empty() || chip.Ended.empty() || !object["passed"].isBool())
        return std::nullopt;
    return chip;
}

// The file's JSON object, written whole and on the disk before it returns: the file's path,
// or "" with why in error.
std::string Keep(const std::string& location, const QString& name, const QJsonObject& object, std::string& error)
{
    const QString folder = Journal_Folder(location);
    // The result of mkpath is ignored, because the open below fails and reports the path when the
    // folder is missing.
    QDir().mkpath(folder); // a folder that cannot be made is named by the file's open
    QSaveFile file(folder + "/" + name);
    // commit replaces the target only after the whole write succeeded, so a failure leaves no
    // partial file.
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(object).toJson()) < 0 || !file.commit()) {
        error = (file.fileName() + ": " + file.errorString()).toStdString();
        return {};
    }
    return file.fileName().toStdString();
}

// Keys that are missing read as "". The event is kept only when the file opened and has a time and
// a kind.
std::optional<Kept_Event> Read_Event(const QString& path)
{
    bool read = false;
    const QJsonObject object = Read_Object(path, read);
    const auto text = [&](const char* key) { return object[key].toString().toStdString(); };
    Kept_Event kept{text("time"), text("station"), text("user"),
                    {text("port"), text("kind"), text("text"), text("operator"), text("supervisor")}};
    if (!read || kept.Time.empty() || kept.Event.Kind.empty())
        return std::nullopt;
    return kept;
}

} // namespace

std::string Chip_Id_Text(const Kept_Chip& chip) { return std::to_string(chip.Chip_Id); }

std::string Chip_End_Text(const Kept_Chip& chip)
{
    // Adds the serial after "passed" or "failed" only when the chip has one.
    const std::string& end = chip.End.Passed ? P::Chip_Passed : P::Chip_Failed;
    return chip.Serial ? end + ", " + Filled(P::Chip_Serial, QString::number(*chip.Serial)) : end;
}

std::string Keep_Chip(const std::string& location, const Kept_Chip& chip, std::string& error)
{
    // The file is named by the chip id, so keeping the same chip again replaces its earlier file.
    return Keep(location, "chip-" + QString::number(chip.Chip_Id) + ".json", Chip_Json(location, chip), error);
}

std::string Keep_Event(const std::string& location, const Kept_Event& kept, std::string& error)
{
    const Line_Event& event = kept.Event;
    const QJsonObject object{
        {"log", QString::fromStdString(location)},
        {"time", QString::fromStdString(kept.Time)},
        {"station", QString::fromStdString(kept.Station)},
        {"user", QString::fromStdString(kept.User)},
        {"port", QString::fromStdString(event.Port)},
        {"kind", QString::fromStdString(event.Kind)},
        {"text", QString::fromStdString(event.Text)},
        {"operator", QString::fromStdString(event.Operator)},
        {"supervisor", QString::fromStdString(event.Supervisor)},
    };
    // Two events of one moment are two files.
    return Keep(location, "event-" + QUuid::createUuid().toString(QUuid::WithoutBraces) + ".json", object, error);
}

// Files that cannot be read are still listed, with no chip, so the caller can report them.
std::vector<Journal_Entry> Journal_Of(const std::string& location)
{
    const QDir folder(Journal_Folder(location));
    std::vector<std::pair<qlonglong, Journal_Entry>> found;
    for (const QString& name : folder.entryList({"chip-*.json"}, QDir::Files)) {
        const QString path = folder.filePath(name);
        // The id comes from the name: "chip-57.json" gives "57.json" and then 57. A name that does
        // not parse gives 0 and sorts first.
        found.push_back({name.section('-', 1).section('.', 0, 0).toLongLong(), {path, Read_Chip(path)}});
    }
    // Sorts numerically, so chip 9 comes before chip 10, which a listing by name would not do.
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<Journal_Entry> entries;
    for (auto& [id, entry] : found)
        entries.push_back(std::move(entry));
    return entries;
}

std::vector<Journal_Event> Events_Kept(const std::string& location)
{
    const QDir folder(Journal_Folder(location));
    std::vector<Journal_Event> events;
    for (const QString& name : folder.entryList({"event-*.json"}, QDir::Files))
        events.push_back({folder.filePath(name), Read_Event(folder.filePath(name))});
    // Unreadable files first: their order is nobody's.
    std::stable_sort(events.begin(), events.end(), [](const Journal_Event& a, const Journal_Event& b) {
        // Times are compared as text, and an unreadable file counts as "". stable_sort keeps the
        // directory order for equal times.
        return (a.Event ? a.Event->Time : std::string()) < (b.Event ? b.Event->Time : std::string());
    });
    return events;
}

} // namespace kvd
