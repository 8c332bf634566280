// A chip's whole story as the log holds it, found by its serial number or among the
// latest chips: for a board that comes back, and for the line's page and its API.
#pragma once
#include "production_log.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kvd {

struct Logged_Chip {
    int64_t Id = 0;
    std::string Station, Port, Operator, Job, Part, Image;
    uint32_t Image_Crc = 0;
    bool Image_Override = false;
    std::optional<uint64_t> Serial;
    std::string Counter_Name, Counter_Space; // the counter the number came from
    QDateTime Started, Ended;                // UTC; Ended invalid while the chip has none
    std::string Status;                      // passed, failed, unfinished or running
    std::string Failing_Operation, Failure_Detail;
    std::string Cause;                        // a failed chip's Cause_Word, "" for any other
    std::vector<Operation_Result> Operations; // in the order they ran
    bool Spoiled = false;                     // its number is never handed out again
    std::string Signature;                    // as read, "" when the job read none
    std::vector<Field_Value> Fields;          // what it took for each field, in the job's order
};

// Every chip that carried serial (normally one), oldest first; with counter, only those
// of the counters of that name ("" for the place's own). Nothing when the log cannot answer.
std::optional<std::vector<Logged_Chip>> Find_Serial(Production_Log& log, uint64_t serial,
                                                    const std::optional<std::string>& counter = std::nullopt);

// The chips begun at or after Since (all when invalid) at Station ("" for every
// station), oldest first: the first Limit of them, or without Since the last Limit.
struct Chip_Query {
    QDateTime Since;
    std::string Station;
    int Limit = 100;
};
std::optional<std::vector<Logged_Chip>> Find_Chips(Production_Log& log, const Chip_Query& query);

// The last chip begun at each site (station and port) that began one at or after since,
// by station and port.
std::optional<std::vector<Logged_Chip>> Last_Chip_Of_Each_Site(Production_Log& log, const QDateTime& since);

// What the operator reads of a chip: its heading (its number, counter and result), then
// where, who, what and when, then each operation's line.
std::string Chip_Text(const Logged_Chip& chip);
// "serial 100042 (the log's counter): passed"
std::string Chip_Heading(const Logged_Chip& chip);
// "passed", "failed at verify; the number is spoiled, …" (without what became of the number
// when spoiled is false)
std::string Chip_Result_Text(const Logged_Chip& chip, bool spoiled = true);
// Where, who, what and when, each with its label, in the order the operator reads them.
std::vector<std::pair<std::string, std::string>> Chip_Fields(const Logged_Chip& chip);
// "2026-06-01 10:15:02 +02:00": the station's local time, its offset shown.
std::string Local_Time_Text(const QDateTime& time);
// The reason a number has no chip: "serial 100099 was never handed out".
std::string Never_Handed_Out(uint64_t serial, const std::optional<std::string>& counter);
// The chip as a line of the JSON Lines schema (type "chip"), as report --serial --json and
// the line's API give it.
QJsonObject Chip_Json(const Logged_Chip& chip);
// The chips for a spreadsheet: a header row, then one row per chip (times in local time
// with their offset, as in the JSON).
std::string Chips_Csv(const std::vector<Logged_Chip>& chips);

// A time as every JSON line writes it: local time to the millisecond with its offset,
// "+00:00" in UTC too, never "Z", so that a reader meets one form.
QString Json_Time(const QDateTime& time);
// What a chip took for its fields, as the JSON Lines schema gives them (a secret's value never).
QJsonArray Fields_Json(const std::vector<Field_Value>& fields);
// The same in one line for a spreadsheet's cell or a result line: "serial 100042; mac 00:11:22:33:44:55 (line 17 of macs.csv)".
std::string Fields_Text(const std::vector<Field_Value>& fields);

} // namespace kvd
