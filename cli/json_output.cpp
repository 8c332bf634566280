/*
 * Turns events, errors and notes into JSON lines on standard output, each through Print_Json as
 * one compact object followed by a newline.
 */
#include "json_output.h"

#include "json_fields.h"

#include <QJsonDocument>

#include <cstdio>

namespace kvd {

namespace F = Json_Fields;
namespace Types = Json_Types;

void Print_Json(const QJsonObject& line)
{
    // The compact form keeps the object on one line, so the added '\n' makes exactly one line per
    // object.
    const QByteArray text = QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n';
    std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
    // Flushing after every line lets a reader on a pipe get each line at once instead of when the
    // buffer fills.
    std::fflush(stdout);
}

void Print_Json_Error(Result_Code code, const std::string& reason)
{
    QJsonObject line = Json_Line(Types::Error);
    line.insert(F::Code, QString::fromStdString(Code_Word(code)));
    line.insert(F::Reason, QString::fromStdString(reason));
    Print_Json(line);
}

void Print_Json_Note(Result_Code code, const std::string& message)
{
    QJsonObject line = Json_Line(Types::Note);
    line.insert(F::Code, QString::fromStdString(Code_Word(code)));
    line.insert(F::Message, QString::fromStdString(message));
    Print_Json(line);
}

void Json_Output::On_Event(const Run_Event& event) { Print_Json(Event_Json(event)); }

} // namespace kvd
