// kvd738's command line: what it asks for, read with QCommandLineParser and checked
// whole (part, ports, operations, files) before any port is opened.
#pragma once
#include "control_address.h"
#include "job.h"
#include "production_log.h"
#include "serve_command.h"

#include <QStringList>

#include <string>
#include <vector>

namespace kvd {

// kvd738 report: which log, which chips, and in which form.
struct Report_Request {
    std::string Log;
    Report_Filter Filter;
    bool Csv = false;
    std::optional<uint64_t> Serial;     // --serial: the chips that carried it, not the counts
    std::optional<std::string> Counter; // --serial-counter: only that counter's
    bool Json = false;
    enum class Of_Trail { None, List, Verify };
    Of_Trail Trail = Of_Trail::None; // --trail, --verify-trail: the trail, not the chips
};

// kvd738 key new, sign and supervisor add: an engineer's key pair, a job signed, a supervisor named.
struct Trust_Request {
    std::string File;  // key new: the secret key's file; sign: the job file
    std::string Key;   // sign: the secret key's file
    std::string Name;  // key new: the key's; supervisor add: the supervisor's
    std::string Badge; // supervisor add
};

// kvd738 list: the log's lists shown, one list's status, a file imported, records withdrawn.
struct List_Request {
    enum class Kind { Show, Status, Import, Withdraw };
    Kind What = Kind::Show;
    std::string Log;
    List_Import Import;          // import: the file into the list
    std::string Name;            // status, withdraw
    std::string File;            // withdraw: the file the lines are in, "" when the list tells
    std::vector<int64_t> Lines;  // withdraw
    std::string Reason;          // withdraw
    bool Json = false;
};

// kvd738 station: the job, its control port and who stands at it.
struct Station_Request {
    std::string Job;
    Control_Settings Control;
    std::string Operator; // "" until a request names one
    Line_Trust Trust{};
    std::string Name{}; // --station, "" for the job's or the default
};

struct Command_Line {
    enum class Action { Run, Save_Job, Report, Serve, Station, List, Key_New, Sign, Supervisor_Add, List_Parts, List_Ports,
                        Help, Version, Usage_Error };
    Action What = Action::Usage_Error;
    kvd::Job Job;
    std::string Job_Path; // for Save_Job: where the job goes
    std::string Key_File; // for Save_Job: the secret key to sign it with, "" for none
    Trust_Request Trust;
    Report_Request Report;
    Serve_Request Serve;
    List_Request List;
    Station_Request Station;
    std::string Error; // for Usage_Error: what was wrong, one line
    std::vector<std::string> Notes; // for Run and Save_Job: what the operator should know first
    bool Json = false; // --json: standard output carries JSON lines, whatever the action
};

// arguments as QCoreApplication::arguments() gives them, the program first.
Command_Line Parse_Command_Line(const QStringList& arguments);

} // namespace kvd
