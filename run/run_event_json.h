// A run's events as lines of the JSON Lines schema (docs/json-schema.json), for every front
// end that speaks it: kvd738 --json on standard output, a station's control port.
#pragma once
#include "run_event.h"

#include <QJsonObject>
#include <QLatin1StringView>
#include <QString>

#include <cstdint>

namespace kvd {

// A line's beginning: the schema's version, the type and the time now.
QJsonObject Json_Line(QLatin1StringView type);
// The event as its line.
QJsonObject Event_Json(const Run_Event& event);
// "1A2B3C4D" and "7E21", as the result lines show them.
QString Crc_Json(uint32_t crc);
QString Sum_Json(uint16_t sum);

} // namespace kvd
