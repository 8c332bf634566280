// The machine interface's names: the schema version and every field of a JSON line
// (kvd738 --json's events, report --json's rows and the line's page's API), so that each
// name is written once and means one thing wherever it appears (docs/json-schema.json).
#pragma once
#include <QJsonValue>
#include <QLatin1StringView>

#include <cstdint>

namespace kvd::Json_Fields {

// Semantic versioning: a new field or type is a minor step, a field renamed, removed or
// meaning another thing a major one (the README's changelog says what each changed).
inline constexpr QLatin1StringView Schema_Version{"1.7"};

inline constexpr QLatin1StringView Schema{"schema"};
inline constexpr QLatin1StringView Type{"type"};
inline constexpr QLatin1StringView Time{"time"}; // ISO 8601 with the station's offset
inline constexpr QLatin1StringView Station{"station"};
inline constexpr QLatin1StringView Port{"port"};
inline constexpr QLatin1StringView Device{"device"};
inline constexpr QLatin1StringView Part{"part"};
inline constexpr QLatin1StringView Job{"job"};
inline constexpr QLatin1StringView Image{"image"};
inline constexpr QLatin1StringView Image_Crc32{"image_crc32"}; // 8 upper-case hex digits
inline constexpr QLatin1StringView Serial{"serial"};
inline constexpr QLatin1StringView Operation{"operation"};
inline constexpr QLatin1StringView Result{"result"}; // in kvd738's plain words
inline constexpr QLatin1StringView Reason{"reason"}; // why, in plain words
inline constexpr QLatin1StringView Code{"code"};     // why, for a machine: a stable word
inline constexpr QLatin1StringView Operator{"operator"};
inline constexpr QLatin1StringView Started{"started"};
inline constexpr QLatin1StringView Ended{"ended"};
inline constexpr QLatin1StringView Seconds{"seconds"};

inline constexpr QLatin1StringView Ports{"ports"};
inline constexpr QLatin1StringView Outcome{"outcome"}; // how a board or a run ended: done, chip_failed …
inline constexpr QLatin1StringView Exit_Code{"exit_code"};
inline constexpr QLatin1StringView Message{"message"}; // a note or an error as standard error words it
inline constexpr QLatin1StringView File{"file"};
inline constexpr QLatin1StringView Kept{"kept"}; // where a chip's end the log could not take was kept
inline constexpr QLatin1StringView Done{"done"};
inline constexpr QLatin1StringView Total{"total"};
inline constexpr QLatin1StringView Bytes{"bytes"};
inline constexpr QLatin1StringView Image_Bytes{"image_bytes"};
inline constexpr QLatin1StringView Crc32{"crc32"}; // a read's, of what the chip holds
inline constexpr QLatin1StringView Sum{"sum"};     // 4 upper-case hex digits
inline constexpr QLatin1StringView Lines{"lines"}; // what follows an operation's line (a fuse byte's bits)
inline constexpr QLatin1StringView Direction{"direction"};
inline constexpr QLatin1StringView Line{"line"};
inline constexpr QLatin1StringView Round{"round"};
inline constexpr QLatin1StringView Passed{"passed"};
inline constexpr QLatin1StringView Failed{"failed"};
inline constexpr QLatin1StringView Yield{"yield"}; // passed over the chips that passed or failed of themselves, in percent
inline constexpr QLatin1StringView Boards{"boards"};
inline constexpr QLatin1StringView Day{"day"};
inline constexpr QLatin1StringView Hour{"hour"}; // "14:00", with its day
inline constexpr QLatin1StringView Chips{"chips"};
inline constexpr QLatin1StringView Failed_By_Operation{"failed_by_operation"};
inline constexpr QLatin1StringView Failed_By_Cause{"failed_by_cause"};
inline constexpr QLatin1StringView Chip_Failed{"chip_failed"}; // the failures of the chips themselves
inline constexpr QLatin1StringView Cause{"cause"};             // why a chip failed: chip, stopped, board or log

// A chip as the log keeps it, and the line's summary.
inline constexpr QLatin1StringView Counter{"counter"};             // its name, "" for the log's own
inline constexpr QLatin1StringView Counter_Space{"counter_space"}; // before schema 7: "AT89S52 0x1FF0:4"
inline constexpr QLatin1StringView Image_Override{"image_override"};
inline constexpr QLatin1StringView Spoiled{"spoiled"};
inline constexpr QLatin1StringView Operations{"operations"};
inline constexpr QLatin1StringView Stations{"stations"};
inline constexpr QLatin1StringView Sites{"sites"};
inline constexpr QLatin1StringView Silent{"silent"};
inline constexpr QLatin1StringView Last_Hour{"last_hour"};
inline constexpr QLatin1StringView Today{"today"};
inline constexpr QLatin1StringView Failures{"failures"};
inline constexpr QLatin1StringView Site_Chips{"site_chips"};
inline constexpr QLatin1StringView Hours{"hours"};
inline constexpr QLatin1StringView Days{"days"};
inline constexpr QLatin1StringView Signature{"signature"}; // the chip's, as read: hex digits

// What a chip took for each field: its name ("serial", a list's, "date"), the field as
// written (ADDR:BYTES:FORM=SOURCE), its value, and a list's record.
inline constexpr QLatin1StringView Fields{"fields"};
inline constexpr QLatin1StringView Name{"name"};
inline constexpr QLatin1StringView Field{"field"};
inline constexpr QLatin1StringView Value{"value"};         // never a secret list's
inline constexpr QLatin1StringView List_File{"list_file"};
inline constexpr QLatin1StringView List_Line{"list_line"};
inline constexpr QLatin1StringView Value_Sha256{"value_sha256"}; // a secret value's: the first 8 hex digits
inline constexpr QLatin1StringView Returned{"returned"};

// A list as the log holds it.
inline constexpr QLatin1StringView Rule{"rule"}; // once, again_if_unwritten
inline constexpr QLatin1StringView Secret{"secret"};
inline constexpr QLatin1StringView Free{"free"};
inline constexpr QLatin1StringView Given{"given"};
inline constexpr QLatin1StringView Spent{"spent"};
inline constexpr QLatin1StringView Withdrawn{"withdrawn"};
inline constexpr QLatin1StringView Files{"files"};
inline constexpr QLatin1StringView Sha256{"sha256"}; // a file's, 64 lower-case hex digits
inline constexpr QLatin1StringView Column{"column"};
inline constexpr QLatin1StringView Records{"records"};
inline constexpr QLatin1StringView Imported{"imported"};
inline constexpr QLatin1StringView Withdrawals{"withdrawals"};

// A station's control port: requests, replies, the station's state and its own events.
inline constexpr QLatin1StringView Id{"id"};       // a request's, repeated by its reply
inline constexpr QLatin1StringView Ok{"ok"};       // whether the request was done
inline constexpr QLatin1StringView Error{"error"}; // why it was not, in plain words
inline constexpr QLatin1StringView Token{"token"};
inline constexpr QLatin1StringView Site{"site"};   // a site's number on its station, from 1
inline constexpr QLatin1StringView State{"state"}; // a site's: idle, waiting, working, passed, failed, unreachable
inline constexpr QLatin1StringView Busy{"busy"};
inline constexpr QLatin1StringView Out{"out"}; // taken out by its failures in a row
inline constexpr QLatin1StringView Ready{"ready"};
inline constexpr QLatin1StringView Version{"version"}; // the program's
inline constexpr QLatin1StringView Banners{"banners"};
inline constexpr QLatin1StringView Kind{"kind"};
inline constexpr QLatin1StringView Raised{"raised"};
inline constexpr QLatin1StringView Controller{"controller"}; // whether this client controls the station
inline constexpr QLatin1StringView Controlled{"controlled"}; // whether any client does
inline constexpr QLatin1StringView Sequence{"sequence"}; // a chip's end's number on its station, from 1
inline constexpr QLatin1StringView Since{"since"};
inline constexpr QLatin1StringView Lot_Size{"lot_size"};
inline constexpr QLatin1StringView Image_Sha256{"image_sha256"}; // 64 lower-case hex digits, as sha256sum prints them
// A row of the trail.
inline constexpr QLatin1StringView Position{"position"};
inline constexpr QLatin1StringView User{"user"};
inline constexpr QLatin1StringView Supervisor{"supervisor"};
inline constexpr QLatin1StringView Text{"text"};
inline constexpr QLatin1StringView Before{"before"};
inline constexpr QLatin1StringView After{"after"};
inline constexpr QLatin1StringView Chip_Id{"chip_id"};
inline constexpr QLatin1StringView Previous_Hash{"previous_hash"};
inline constexpr QLatin1StringView Hash{"hash"};

// A serial number is at most 8 bytes of a field, and JSON's numbers are exact to 2^53:
// past it the number goes as its decimal text.
inline QJsonValue Serial_Value(uint64_t serial)
{
    return serial < (uint64_t(1) << 53) ? QJsonValue(qint64(serial)) : QJsonValue(QString::number(serial));
}

} // namespace kvd::Json_Fields

// Each line's "type".
namespace kvd::Json_Types {

inline constexpr QLatin1StringView Run_Started{"run_started"};
inline constexpr QLatin1StringView Board_Ready{"board_ready"};
inline constexpr QLatin1StringView Run_Ready{"run_ready"};
inline constexpr QLatin1StringView Board_Unreachable{"board_unreachable"};
inline constexpr QLatin1StringView Chip_Begun{"chip_begun"};
inline constexpr QLatin1StringView Operation_Begun{"operation_begun"};
inline constexpr QLatin1StringView Progress{"progress"};
inline constexpr QLatin1StringView Operation_Ended{"operation_ended"};
inline constexpr QLatin1StringView Chip_Ended{"chip_ended"};
inline constexpr QLatin1StringView Board_Idle{"board_idle"};
inline constexpr QLatin1StringView Round_Ended{"round_ended"};
inline constexpr QLatin1StringView Log_Trouble{"log_trouble"};
inline constexpr QLatin1StringView Note{"note"};
inline constexpr QLatin1StringView Exchange{"exchange"};
inline constexpr QLatin1StringView Run_Ended{"run_ended"};
inline constexpr QLatin1StringView Error{"error"};
inline constexpr QLatin1StringView Job_Saved{"job_saved"};
inline constexpr QLatin1StringView Report_Row{"report_row"};
inline constexpr QLatin1StringView Chip{"chip"};
inline constexpr QLatin1StringView Chips{"chips"};
inline constexpr QLatin1StringView Summary{"summary"};
inline constexpr QLatin1StringView Round_Refused{"round_refused"};
inline constexpr QLatin1StringView List{"list"};
inline constexpr QLatin1StringView Reply{"reply"};
inline constexpr QLatin1StringView Site_Busy{"site_busy"};
inline constexpr QLatin1StringView Banner{"banner"};
inline constexpr QLatin1StringView Line_Stopped{"line_stopped"};

// A control port's requests.
inline constexpr QLatin1StringView Hello{"hello"};
inline constexpr QLatin1StringView Open{"open"};
inline constexpr QLatin1StringView Start{"start"};
inline constexpr QLatin1StringView Stop{"stop"};
inline constexpr QLatin1StringView Put_Back{"put_back"};
inline constexpr QLatin1StringView Acknowledge{"acknowledge"};
inline constexpr QLatin1StringView Status{"status"};
inline constexpr QLatin1StringView Chips_Since{"chips_since"};
inline constexpr QLatin1StringView Trail_Row{"trail_row"};

} // namespace kvd::Json_Types
