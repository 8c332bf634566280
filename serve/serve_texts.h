// What the line's page and its API say, letter for letter: the page's headings and
// labels, and the reasons a request is refused or cannot be answered.
#pragma once
#include <string>

namespace kvd::Serve_Texts {

inline const std::string Title = "KVD-738 line";
inline const std::string Updated = "as of %1";
inline const std::string Last_Hour = "last hour";
inline const std::string Today = "today";
inline const std::string Counts = "%1 chips, %2 passed, %3 failed";
inline const std::string Yield = "yield %1%";
inline const std::string No_Chips = "no chips";
inline const std::string Stations = "Stations";
inline const std::string No_Stations = "No station has recorded a chip in the last 24 hours.";
inline const std::string Silent = "silent for %1";
inline const std::string Site = "site";
inline const std::string Last_Chip = "last chip";
inline const std::string Result = "result";
inline const std::string Age = "age";
inline const std::string No_Serial = "no serial";
inline const std::string Ago = "%1 ago";
inline const std::string Seconds = "%1 s";
inline const std::string Minutes = "%1 min";
inline const std::string Hours = "%1 h";
inline const std::string Days = "%1 d";
inline const std::string Failures = "Failures today";
inline const std::string No_Failures = "No chip has failed today.";
inline const std::string Operation = "operation";
inline const std::string Cause = "cause";
inline const std::string Chips = "chips";
inline const std::string Most_At = "most at";
inline const std::string Site_Count = "%1 %2 (%3)";
inline const std::string Latest_Reason = "latest reason";
inline const std::string By_Hour = "Yield by hour, last 24 hours";
inline const std::string By_Day = "Yield by day, last 30 days";
inline const std::string Bar = "%1: %2 chips, %3 passed, %4 failed, yield %5%";
inline const std::string Find = "Find a chip";
inline const std::string Serial_Label = "serial number";
inline const std::string Find_Button = "Find";
inline const std::string Server_Gone = "The page's server does not answer; the line shown is as it was.";

// Why a request is refused (400) or cannot be answered (503, 404, 405), as plain text.
inline const std::string Bad_Serial = "serial \"%1\": a whole number expected";
inline const std::string Bad_Since = "since \"%1\": a time in ISO 8601 (2026-06-01T08:00:00+02:00) or a day (2026-06-01) expected";
inline const std::string Bad_Limit = "limit \"%1\": a whole number from 1 to %2 expected";
inline const std::string Bad_Format = "format \"%1\": json or csv expected";
inline const std::string Unknown_Parameter = "unknown parameter \"%1\"; this address takes %2";
inline const std::string Repeated_Parameter = "parameter \"%1\" given twice";
inline const std::string Serial_Alone = "serial goes alone (with counter): since, station and limit are for the latest chips";
inline const std::string Counter_Needs_Serial = "counter needs serial";
inline const std::string Needs_Serial = "serial missing: /chip?serial=N";
inline const std::string No_Answer = "the production log did not answer within %1 s";
inline const std::string Log_Unavailable = "the production log cannot be read: %1";
inline const std::string Not_Found = "not found: the page is at /, the API at /api/v1/summary and /api/v1/chips";
inline const std::string Get_Only = "this server only answers GET: it changes nothing";

} // namespace kvd::Serve_Texts
