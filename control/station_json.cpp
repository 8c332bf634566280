/*
 * Turns a Station and its events into QJsonObject lines, with field names from Json_Fields and
 * line types from Json_Line. Station_Json builds the full state in one object: the name, the job's
 * fields when a job is open, readiness, the operator, one Site_Json entry per site, the banners
 * and the totals. Site_Json takes a site index from 0 and shows the site counted from 1.
 * Station_Event_Json gives each event kind its own typed line.
 */
#include "station_json.h"

#include "json_fields.h"
#include "run_event_json.h"

#include <QJsonArray>

namespace kvd {

namespace F = Json_Fields;
namespace Types = Json_Types;

namespace {

// Every std::string the station gives is passed through this before it goes into a JSON value.
QString Text(const std::string& text) { return QString::fromStdString(text); }

// The switch names six states. The return after it answers any value that no case names, so the
// field always holds a known word.
QString State_Json(Site_State state)
{
    switch (state) {
    case Site_State::Idle: return "idle";
    case Site_State::Waiting: return "waiting";
    case Site_State::Working: return "working";
    case Site_State::Passed: return "passed";
    case Site_State::Failed: return "failed";
    case Site_State::Unreachable: return "unreachable";
    }
    return "idle";
}

// As with State_Json, a kind that no case names falls back to "stopped" and not to an empty
// string.
QString Banner_Json(Banner::Kind kind)
{
    switch (kind) {
    case Banner::Kind::Site_Out: return "site_out";
    case Banner::Kind::Yield_Alarm: return "yield_alarm";
    case Banner::Kind::Lot_Complete: return "lot_complete";
    case Banner::Kind::Log_Lost: return "log_lost";
    case Banner::Kind::Board_Lost: return "board_lost";
    case Banner::Kind::Image_Changed: return "image_changed";
    case Banner::Kind::Stopped: return "stopped";
    case Banner::Kind::Job_Kept: return "job_kept";
    case Banner::Kind::List_Short: return "list_short";
    }
    return "stopped";
}

} // namespace

QJsonObject Site_Json(const Station& station, size_t index)
{
    // at() throws std::out_of_range for an index past the last site. The site field is index + 1,
    // so index 0 is reported as site 1.
    const Site& site = station.Sites().at(index);
    QJsonObject json{{F::Site, int(index) + 1},
                     {F::Port, Text(site.Port)},
                     {F::State, State_Json(site.State)},
                     {F::Busy, station.Busy(index)},
                     {F::Out, site.Out},
                     {F::Passed, site.Passed},
                     {F::Failed, site.Failed}};
    // Serial, operation and reason are inserted only when set or non-empty. A client must read an
    // absent field as "none".
    if (site.Serial)
        json.insert(F::Serial, F::Serial_Value(*site.Serial));
    if (!site.Operation.empty())
        json.insert(F::Operation, Text(site.Operation));
    if (!site.Reason.empty())
        json.insert(F::Reason, Text(site.Reason));
    return json;
}

QJsonObject Station_Json(const Station& station)
{
    QJsonObject json;
    json.insert(F::Station, Text(station.Name()));
    const Job_Panel& panel = station.Panel();
    // Job, part, image, CRC and lot size appear only while a job is open. The image and its CRC-32
    // also need a non-empty image path.
    if (station.Has_Job()) {
        json.insert(F::Job, Text(panel.Name.English()));
        const Production_Settings& p = station.Current_Job().Production;
        if (!panel.Part.Empty())
            json.insert(F::Part, Text(panel.Part.English()));
        if (!p.Image.empty()) {
            json.insert(F::Image, Text(p.Image));
            json.insert(F::Image_Crc32, Crc_Json(p.Image_Crc));
        }
        if (const std::optional<uint64_t> lot = station.Lot_Size())
            json.insert(F::Lot_Size, F::Serial_Value(*lot));
    }
    // A start may name the operator: ready says whether the line itself could begin chips.
    const std::string why = station.Line_Not_Ready().English();
    // Ready is true exactly when the not-ready text is empty. For example, a text of "no job"
    // gives ready false and reason "no job", while an empty text gives ready true and no reason
    // field.
    json.insert(F::Ready, why.empty());
    if (!why.empty())
        json.insert(F::Reason, Text(why));
    json.insert(F::Operator, Text(station.Operator()));
    QJsonArray sites;
    for (size_t i = 0; i < station.Sites().size(); ++i)
        sites.append(Site_Json(station, i));
    json.insert(F::Sites, sites);
    QJsonArray banners;
    for (const Banner& banner : station.Banners()) {
        QJsonObject entry{{F::Kind, Banner_Json(banner.What)}, {F::Message, Text(banner.Text.English())}};
        // A banner whose Site is 0 or less gets no site field.
        if (banner.Site > 0)
            entry.insert(F::Site, banner.Site);
        banners.append(entry);
    }
    json.insert(F::Banners, banners);
    // The totals are read once, so passed, failed, chip_failed and yield all come from the same
    // Run_Counts.
    const Run_Counts totals = station.Totals();
    json.insert(F::Passed, totals.Passed);
    json.insert(F::Failed, totals.Failed);
    json.insert(F::Chip_Failed, totals.Chip_Failed);
    json.insert(F::Yield, totals.Yield());
    return json;
}

QJsonObject Station_Event_Json(const Station_Event& event)
{
    using Kind = Station_Event::Kind;
    switch (event.What) {
    case Kind::Site_Busy: {
        QJsonObject line = Json_Line(Types::Site_Busy);
        line.insert(F::Site, event.Site);
        line.insert(F::Port, Text(event.Port));
        return line;
    }
    case Kind::Banner_Raised:
    // Raising and clearing share one line type. The Raised boolean tells them apart.
    case Kind::Banner_Cleared: {
        QJsonObject line = Json_Line(Types::Banner);
        line.insert(F::Kind, Banner_Json(event.Banner_Kind));
        line.insert(F::Raised, event.What == Kind::Banner_Raised);
        if (event.Site > 0)
            line.insert(F::Site, event.Site);
        if (!event.Port.empty())
            line.insert(F::Port, Text(event.Port));
        if (!event.Text.empty())
            line.insert(F::Message, Text(event.Text));
        return line;
    }
    case Kind::Line_Stopped: {
        QJsonObject line = Json_Line(Types::Line_Stopped);
        line.insert(F::Kind, Banner_Json(event.Banner_Kind));
        line.insert(F::Reason, Text(event.Text));
        return line;
    }
    }
    // An event kind that no case names still yields a line: a bare Note.
    return Json_Line(Types::Note);
}

} // namespace kvd
