/*
 * Turns a run's events into JSON objects, one object per line of output. Event_Json starts each
 * object with Json_Line (schema version, type, time), adds the port when the event belongs to a
 * board, and then adds the fields that event's kind carries. The helpers in the unnamed namespace
 * leave out empty texts and unset optionals instead of writing "" or null. Board_Json gives board
 * results one shape, shared by the idle, round and run-end lines.
 */
#include "run_event_json.h"

#include "chip_lookup.h"
#include "json_fields.h"
#include "production_texts.h"

#include <QDateTime>
#include <QJsonArray>

namespace kvd {

namespace F = Json_Fields;
namespace Types = Json_Types;

namespace {

QString Text(const std::string& text) { return QString::fromStdString(text); }

// Where it applies: an empty text is no field.
void Insert_Text(QJsonObject& line, QLatin1StringView field, const std::string& text)
{
    // A reader can tell "not given" from a value only because the key is absent.
    if (!text.empty())
        line.insert(field, Text(text));
}

void Insert_Serial(QJsonObject& line, const std::optional<uint64_t>& serial)
{
    if (serial)
        line.insert(F::Serial, F::Serial_Value(*serial));
}

// Reason is written only when the outcome is not Done, so a passing board never shows a left-over
// reason. Operation is left out when Step is empty. Port, outcome, code and seconds are always
// present.
QJsonObject Board_Json(const Board_Result& board)
{
    QJsonObject entry;
    entry.insert(F::Port, Text(board.Port));
    entry.insert(F::Outcome, Text(Outcome_Word(board.Outcome)));
    entry.insert(F::Code, Text(Code_Word(board.Code)));
    if (board.Outcome != Run_Outcome::Done)
        Insert_Text(entry, F::Reason, board.Reason);
    Insert_Text(entry, F::Operation, board.Step);
    entry.insert(F::Seconds, board.Seconds);
    return entry;
}

QJsonArray Boards_Json(const std::vector<Board_Result>& boards)
{
    QJsonArray entries;
    for (const Board_Result& board : boards)
        entries.append(Board_Json(board));
    return entries;
}

// Yield comes from Run_Counts::Yield(), not from the three counts written here.
void Insert_Counts(QJsonObject& line, const Run_Counts& counts)
{
    line.insert(F::Passed, counts.Passed);
    line.insert(F::Failed, counts.Failed);
    line.insert(F::Chip_Failed, counts.Chip_Failed);
    line.insert(F::Yield, counts.Yield());
}

// Each figure is written only when it is set. The Sum field goes with the CRC, and both appear
// only when Sums is present.
void Insert_Figures(QJsonObject& line, const Run_Event& event)
{
    const Operation_Figures& figures = event.Figures;
    if (figures.Bytes)
        line.insert(F::Bytes, *figures.Bytes);
    if (figures.Image_Bytes)
        line.insert(F::Image_Bytes, *figures.Image_Bytes);
    Insert_Text(line, F::File, figures.File);
    if (figures.Sums) {
        // A read's figures are the chip's; a write's and a sum's, the file's image.
        line.insert(event.Operation == Job_Operation::Read ? F::Crc32 : F::Image_Crc32, Crc_Json(figures.Sums->Crc_32));
        line.insert(F::Sum, Sum_Json(figures.Sums->Sum));
    }
    // Extra lines become a JSON array, and the key is omitted when there are none.
    if (!event.More.empty()) {
        QJsonArray lines;
        for (const std::string& more : event.More)
            lines.append(Text(more));
        line.insert(F::Lines, lines);
    }
}

// The return after the switch gives any Kind value not named in a case the Note type, so the line
// still has a valid type.
QLatin1StringView Type_Of(Run_Event::Kind kind)
{
    using Kind = Run_Event::Kind;
    switch (kind) {
    case Kind::Run_Started: return Types::Run_Started;
    case Kind::Board_Ready: return Types::Board_Ready;
    case Kind::Run_Ready: return Types::Run_Ready;
    case Kind::Board_Unreachable: return Types::Board_Unreachable;
    case Kind::Chip_Begun: return Types::Chip_Begun;
    case Kind::Operation_Begun: return Types::Operation_Begun;
    case Kind::Progress: return Types::Progress;
    case Kind::Operation_Ended: return Types::Operation_Ended;
    case Kind::Chip_Ended: return Types::Chip_Ended;
    case Kind::Board_Idle: return Types::Board_Idle;
    case Kind::Round_Ended: return Types::Round_Ended;
    case Kind::Round_Refused: return Types::Round_Refused;
    case Kind::Log_Trouble: return Types::Log_Trouble;
    case Kind::Note: return Types::Note;
    case Kind::Exchange: return Types::Exchange;
    case Kind::Run_Ended: return Types::Run_Ended;
    }
    return Types::Note;
}

} // namespace

QString Crc_Json(uint32_t crc) { return Text(Crc_Digits(crc)); }

// The sum is padded to four hex digits and upper-cased. For example, 0x7e21 gives "7E21" and
// 0x00ff gives "00FF".
QString Sum_Json(uint16_t sum) { return QString("%1").arg(sum, 4, 16, QChar('0')).toUpper(); }

QJsonObject Json_Line(QLatin1StringView type)
{
    QJsonObject line;
    line.insert(F::Schema, F::Schema_Version);
    line.insert(F::Type, type);
    // The time is when the line is built, not when the event happened.
    line.insert(F::Time, Json_Time(QDateTime::currentDateTime()));
    return line;
}

QJsonObject Event_Json(const Run_Event& event)
{
    using Kind = Run_Event::Kind;
    QJsonObject line = Json_Line(Type_Of(event.What));
    // A negative Board marks a run-wide event, which carries no port.
    if (event.Board >= 0)
        line.insert(F::Port, Text(event.Port));
    switch (event.What) {
    // Image and its CRC are optional, but Ports is always written, even as an empty array.
    case Kind::Run_Started: {
        line.insert(F::Job, Text(event.Job_Name));
        line.insert(F::Part, Text(event.Part));
        Insert_Text(line, F::Image, event.Image);
        if (event.Image_Crc)
            line.insert(F::Image_Crc32, Crc_Json(*event.Image_Crc));
        QJsonArray ports;
        for (const std::string& port : event.Ports)
            ports.append(Text(port));
        line.insert(F::Ports, ports);
        break;
    }
    case Kind::Board_Unreachable:
        line.insert(F::Device, Text(event.Device));
        line.insert(F::Reason, Text(event.Text));
        line.insert(F::Code, Text(Code_Word(event.Code)));
        break;
    case Kind::Chip_Begun:
        Insert_Serial(line, event.Serial);
        if (!event.Result.Fields.empty())
            line.insert(F::Fields, Fields_Json(event.Result.Fields));
        break;
    case Kind::Operation_Begun:
        line.insert(F::Operation, Text(Operation_Text(event.Operation)));
        break;
    case Kind::Progress:
        line.insert(F::Operation, Text(Operation_Text(event.Operation)));
        line.insert(F::Done, event.Done);
        line.insert(F::Total, event.Total);
        break;
    case Kind::Operation_Ended:
        line.insert(F::Operation, Text(Operation_Text(event.Operation)));
        line.insert(F::Result, Text(event.Text));
        line.insert(F::Code, Text(Code_Word(event.Code)));
        Insert_Text(line, F::Reason, event.Reason);
        Insert_Serial(line, event.Serial);
        Insert_Figures(line, event);
        break;
    // Reason and Cause appear only for a failed chip. Operations is always an array, even if
    // empty. The counts are the totals as they stand after this chip.
    case Kind::Chip_Ended: {
        const Board_Result& chip = event.Result;
        const bool passed = chip.Outcome == Run_Outcome::Done;
        line.insert(F::Result, Text(passed ? Production_Texts::Chip_Passed : Production_Texts::Chip_Failed));
        line.insert(F::Code, Text(Code_Word(chip.Code)));
        if (!passed) {
            Insert_Text(line, F::Reason, Failure_Detail(chip));
            line.insert(F::Cause, Text(Cause_Word(Cause_Of(chip))));
        }
        Insert_Text(line, F::Operation, chip.Step);
        Insert_Serial(line, chip.Serial);
        QJsonArray operations;
        for (const Operation_Result& operation : chip.Operations)
            operations.append(QJsonObject{{F::Operation, Text(operation.Operation)}, {F::Result, Text(operation.Result)}});
        line.insert(F::Operations, operations);
        if (!chip.Fields.empty())
            line.insert(F::Fields, Fields_Json(chip.Fields));
        line.insert(F::Seconds, chip.Seconds);
        Insert_Counts(line, event.Counts);
        break;
    }
    case Kind::Board_Idle: {
        // Board_Json's fields are copied flat into the line. Its Port key replaces the one added
        // above, because insert overwrites an existing key.
        const QJsonObject board = Board_Json(event.Result);
        for (auto field = board.begin(); field != board.end(); ++field)
            line.insert(field.key(), field.value());
        break;
    }
    case Kind::Round_Ended:
        line.insert(F::Round, event.Counts.Round);
        Insert_Counts(line, event.Counts);
        line.insert(F::Boards, Boards_Json(event.Boards));
        break;
    case Kind::Round_Refused:
        line.insert(F::Reason, Text(event.Text));
        line.insert(F::Code, Text(Code_Word(event.Code)));
        line.insert(F::Boards, Boards_Json(event.Boards));
        break;
    case Kind::Log_Trouble:
        line.insert(F::Reason, Text(event.Text));
        line.insert(F::Code, Text(Code_Word(event.Code)));
        Insert_Text(line, F::Kept, event.Detail);
        break;
    case Kind::Note:
        Insert_Text(line, F::File, event.File);
        line.insert(F::Message, Text(event.Text));
        line.insert(F::Code, Text(Code_Word(event.Code)));
        break;
    case Kind::Exchange:
        line.insert(F::Direction, event.Sent ? "sent" : "received");
        line.insert(F::Line, Text(event.Text));
        line.insert(F::Seconds, event.Seconds);
        break;
    case Kind::Run_Ended:
        line.insert(F::Outcome, Text(Outcome_Word(event.Outcome)));
        // Only an interrupted run gets a Code and a Reason. Other outcomes are described by
        // Outcome and Exit_Code alone.
        line.insert(F::Exit_Code, Logged_Code(event.Outcome));
        if (event.Outcome == Run_Outcome::Interrupted) {
            line.insert(F::Code, Text(Code_Word(Result_Code::Interrupted)));
            line.insert(F::Reason, Text(event.Reason));
        }
        line.insert(F::Round, event.Counts.Round);
        Insert_Counts(line, event.Counts);
        line.insert(F::Boards, Boards_Json(event.Boards));
        break;
    // These two kinds carry nothing beyond the line's start and, for a board, its port.
    case Kind::Board_Ready:
    case Kind::Run_Ready:
        break;
    }
    return line;
}

} // namespace kvd
