// kvd738 --json: a run's events, a saved job, a report's rows and every note and error
// as JSON lines on standard output, one a line (docs/json-schema.json).
#pragma once
#include "run_event.h"
#include "run_event_json.h"

#include <QJsonObject>

#include <string>

namespace kvd {

class Json_Output : public Run_Observer {
public:
    void On_Event(const Run_Event& event) override;
};

// Writes the line to standard output, whole, and flushes it.
void Print_Json(const QJsonObject& line);
// An error or a note of kvd738's own, as standard error words it.
void Print_Json_Error(Result_Code code, const std::string& reason);
void Print_Json_Note(Result_Code code, const std::string& message);

} // namespace kvd
