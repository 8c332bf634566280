// A station as lines of the JSON Lines schema: its state (the job, its sites, banners and
// totals) for a hello or a status, and its own events (a site busy, a banner, the line
// stopped) for a control port's clients.
#pragma once
#include "station_state.h"

#include <QJsonObject>

namespace kvd {

// The station's state, as fields for a reply.
QJsonObject Station_Json(const Station& station);
// A site (index from 0) as its tile shows it.
QJsonObject Site_Json(const Station& station, size_t index);
// The event as its line.
QJsonObject Station_Event_Json(const Station_Event& event);

} // namespace kvd
