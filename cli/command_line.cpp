/*
 * Turns the program's argument list into one Command_Line value: either an action with its request
 * filled in, or a usage error with its message. Parse_Command_Line sets up the options and hands
 * the parser to Read_Command_Line. That function handles help, version and the two listing flags
 * first. It then picks a reader by the first positional word (report, serve, station, list,
 * key/sign/supervisor) and falls back to a run. Each reader refuses options its command does not
 * take and returns at the first refusal, so an error never comes with a partly filled request.
 */
#include "command_line.h"

#include "cli_options.h"
#include "cli_texts.h"
#include "job_check.h"
#include "production_log.h"
#include "production_setup.h"
#include "production_text_fill.h"
#include "production_texts.h"
#include "saved_job.h"

#include <QDate>
#include <QFileInfo>
#include <QHostAddress>
#include <QRegularExpression>

#include <algorithm>
#include <map>
#include <optional>

namespace kvd {

namespace T = Cli_Texts;

namespace {

// Every refusal in this file goes through here, so a caller can return it at once; only What and
// Error are set.
Command_Line Usage(const std::string& error)
{
    Command_Line line;
    line.What = Command_Line::Action::Usage_Error;
    line.Error = error;
    return line;
}

// The operation words with -U and -e in command-line order. The parser keeps the
// positional words in order and each option's values in order, so the arguments are
// walked again to see where each -U and -e stood. Nothing when an -e or -U was
// folded into other options (-ve), where its place cannot be told.
std::optional<std::vector<Operation_Word>> Ordered_Words(const QCommandLineParser& parser, const Cli_Options& o,
                                                         const QStringList& arguments)
{
    // Option_Not_Taken (below) turns each -U value back into the operation word it stands for, in
    // the order it was typed.
    const QStringList positional = parser.positionalArguments(), updates = parser.values(o.Update);
    // optionNames lists a name once for each time it was given, so this counts every -e, including
    // any folded into a cluster such as -ve.
    const auto erases = parser.optionNames().count("e");
    std::vector<Operation_Word> words;
    qsizetype p = 0, u = 0, e = 0;
    bool options_end = false;
    // Worked example: "prog write -U a.bin -e verify" gives write, update a.bin, erase, verify.
    // Index 0 is the program and is skipped.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        // After "--" every argument is positional, even one that starts with a dash.
        if (!options_end && a == "--") {
            options_end = true;
        } else if (!options_end && a.startsWith("-U") && u < updates.size()) {
            // A bare -U takes its value from the next argument, which is skipped. With -Ua.bin the
            // value is part of the same argument.
            if (a == "-U")
                ++i;
            words.push_back({Operation_Word::Kind::Update, updates[u++].toStdString()});
        } else if (!options_end && a == "-e") {
            words.push_back({Operation_Word::Kind::Erase, "erase"});
            ++e;
        } else if (p < positional.size() && a == positional[p]) {
            words.push_back({Operation_Word::Kind::Plain, positional[p++].toStdString()});
        }
    }
    // If any positional word, -U value or -e was not placed, the order cannot be rebuilt and the
    // caller refuses the line.
    if (p != positional.size() || u != updates.size() || e != erases)
        return std::nullopt;
    return words;
}

// The first option given that is not among taken, in refusal (its %1 the option), or "".
std::string Option_Not_Taken(const QCommandLineParser& parser, const std::vector<const QCommandLineOption*>& taken,
                             const std::string& refusal)
{
    // Every alias of each taken option is collected, so a short or long spelling counts as taken
    // either way.
    QStringList names;
    for (const QCommandLineOption* option : taken)
        names << option->names();
    for (const QString& name : parser.optionNames())
        if (!names.contains(name))
            return Filled(refusal, (name.size() == 1 ? "-" : "--") + name);
    return {};
}

// The log a report or the line's page reads: --log, or else the log of the job file --job
// names; "" when neither gives one.
std::string Log_To_Read(const QCommandLineParser& parser, const Cli_Options& o)
{
    std::string log;
    // The job file is read only if the path is an existing file, and its read error is discarded.
    // A missing or unreadable job therefore just gives no log here.
    if (parser.isSet(o.Job)) {
        std::string ignored;
        if (const std::optional<Production_Job> file =
                QFileInfo(parser.value(o.Job)).isFile() ? Read_Job(parser.value(o.Job).toStdString(), ignored) : std::nullopt)
            log = file->Log;
    }
    // --log wins over the job file's log, even when both are given.
    if (parser.isSet(o.Log))
        log = parser.value(o.Log).toStdString();
    return log;
}

// kvd738 serve: the log as a report reads it, and the address to answer on.
Command_Line Read_Serve(const QCommandLineParser& parser, const Cli_Options& o)
{
    // The first positional word is "serve" itself, so any second word is refused.
    if (parser.positionalArguments().size() > 1)
        return Usage(T::Serve_Operations);
    if (const std::string refusal = Option_Not_Taken(parser, {&o.Log, &o.Job, &o.Listen}, T::Serve_Option); !refusal.empty())
        return Usage(refusal);
    Command_Line line;
    Serve_Request& serve = line.Serve;
    serve.Log = Log_To_Read(parser, o);
    // The log check comes after the option check, so a wrong option is reported before a missing
    // log.
    if (serve.Log.empty())
        return Usage(T::Serve_Needs_Log);
    if (std::string refusal = Check_Server_Address(serve.Log); !refusal.empty())
        return Usage(refusal);
    if (parser.isSet(o.Listen)) {
        // ADDRESS:PORT, an IPv6 address in brackets ([::1]:8738); an address, not a name.
        static const QRegularExpression form(R"(^\[?([^\[\]]+?)\]?:(\d{1,5})$)");
        const QRegularExpressionMatch match = form.match(parser.value(o.Listen));
        // The pattern allows up to five digits, so a value such as 99999 passes it and is caught
        // by the 65535 bound.
        const uint port = match.captured(2).toUInt();
        if (!match.hasMatch() || QHostAddress(match.captured(1)).isNull() || port > 65535)
            return Usage(Filled(T::Bad_Listen, parser.value(o.Listen)));
        // Without --listen, Address and Port keep their Serve_Request defaults.
        serve.Address = match.captured(1);
        serve.Port = quint16(port);
    }
    line.What = Command_Line::Action::Serve;
    return line;
}

// kvd738 station: a job file and its control port, checked (the token read) before
// anything starts.
Command_Line Read_Station(const QCommandLineParser& parser, const Cli_Options& o)
{
    if (const std::string refusal =
            Option_Not_Taken(parser, {&o.Control, &o.Control_Token, &o.Operator, &o.Station, &o.Trusted_Keys},
                             T::Station_Option);
        !refusal.empty())
        return Usage(refusal);
    // Trust is worked out even when --trusted-keys is absent; the empty path goes to System_Trust.
    const Line_Trust trust = System_Trust(parser.value(o.Trusted_Keys).toStdString());
    // Naming a keys file that does not lead to signed-only trust is refused, rather than quietly
    // running without signatures.
    if (parser.isSet(o.Trusted_Keys) && !Signed_Only(trust))
        return Usage(Filled(Production_Texts::Trusted_Keys_Missing, trust.Trusted_Keys));
    const QStringList words = parser.positionalArguments();
    // Exactly two words are required: "station" and the job file.
    if (words.size() != 2)
        return Usage(T::Station_Needs_Job);
    if (!parser.isSet(o.Control))
        return Usage(T::Station_Needs_Control);
    std::string error;
    // The control address and token are read and checked here, so a bad control setting stops the
    // command before the station starts.
    const std::optional<Control_Settings> control = Read_Control_Settings(
        parser.value(o.Control).toStdString(), parser.value(o.Control_Token).toStdString(), error);
    if (!control)
        return Usage(error);
    const std::string name = parser.value(o.Station).trimmed().toStdString();
    // An unset --station leaves the name empty. A set but blank one is refused.
    if (parser.isSet(o.Station) && name.empty())
        return Usage(Run_Texts::Station_Name_Empty);
    Command_Line line;
    // The operator is trimmed, but an empty operator is allowed.
    line.Station = {words[1].toStdString(), *control, parser.value(o.Operator).trimmed().toStdString(), trust, name};
    line.What = Command_Line::Action::Station;
    return line;
}

// kvd738 report: the log, from --log or else from the job file --job names.
Command_Line Read_Report(const QCommandLineParser& parser, const Cli_Options& o)
{
    if (parser.positionalArguments().size() > 1)
        return Usage(T::Report_Operations);
    if (const std::string refusal = Option_Not_Taken(parser,
                                                     {&o.Log, &o.Job, &o.Since, &o.Until, &o.Utc, &o.Csv, &o.By, &o.Serial,
                                                      &o.Serial_Counter, &o.Json, &o.Trail, &o.Verify_Trail},
                                                     T::Report_Option);
        !refusal.empty())
        return Usage(refusal);
    Command_Line line;
    Report_Request& report = line.Report;
    // Trail listing and verification take narrower option sets than a normal report, checked on
    // top of the report's own set.
    if (parser.isSet(o.Trail) || parser.isSet(o.Verify_Trail)) {
        const bool verify = parser.isSet(o.Verify_Trail);
        // Verifying a trail takes only the log source and the trail flags. Listing one also takes
        // the date filters and an output form, but not --by or --serial.
        std::initializer_list<const QCommandLineOption*> taken = {&o.Log, &o.Job, &o.Trail, &o.Verify_Trail};
        std::initializer_list<const QCommandLineOption*> listed = {&o.Log, &o.Job, &o.Trail, &o.Since, &o.Until,
                                                                   &o.Utc, &o.Csv, &o.Json};
        if (const std::string refusal = Option_Not_Taken(parser, verify ? taken : listed, T::Trail_Option); !refusal.empty())
            return Usage(refusal);
        report.Trail = verify ? Report_Request::Of_Trail::Verify : Report_Request::Of_Trail::List;
    }
    report.Csv = parser.isSet(o.Csv);
    report.Json = parser.isSet(o.Json);
    // Only one output form may be chosen.
    if (report.Csv && report.Json)
        return Usage(T::Report_One_Form);
    report.Filter.Utc = parser.isSet(o.Utc);
    // A serial lookup cannot be combined with date, time-zone or grouping filters. The first one
    // set, in this order, is named.
    if (parser.isSet(o.Serial)) {
        for (const QCommandLineOption* option : {&o.Since, &o.Until, &o.Utc, &o.By})
            if (parser.isSet(*option))
                return Usage(Filled(T::Serial_Lookup_Option, "--" + option->names().first()));
        std::string error;
        // Whole_Number gets 0 as its lower bound and fills error when it refuses the value.
        report.Serial = Whole_Number(o.Serial.names().first(), parser.value(o.Serial), 0, error);
        if (!report.Serial)
            return Usage(error);
        if (parser.isSet(o.Serial_Counter))
            report.Counter = parser.value(o.Serial_Counter).toStdString();
    } else if (parser.isSet(o.Serial_Counter)) {
        return Usage(T::Counter_Needs_Serial);
    }
    if (parser.isSet(o.By)) {
        // Only these exact lowercase words are accepted. Anything else, such as "Station", is
        // refused with the given text.
        static const std::map<QString, Report_By> groups{{"station", Report_By::Station}, {"site", Report_By::Site},
                                                         {"operator", Report_By::Operator}, {"hour", Report_By::Hour},
                                                         {"day", Report_By::Day}};
        const auto by = groups.find(parser.value(o.By));
        if (by == groups.end())
            return Usage(Filled(T::Bad_By, parser.value(o.By)));
        report.Filter.By = by->second;
    }
    // --since and --until go through the same check, and each one that is set writes into its own
    // filter field.
    for (const auto& [option, day] : {std::pair{&o.Since, &report.Filter.Since}, std::pair{&o.Until, &report.Filter.Until}}) {
        if (!parser.isSet(*option))
            continue;
        const QString date = parser.value(*option);
        static const QRegularExpression form("^\\d{4}-\\d{2}-\\d{2}$");
        // The pattern fixes the shape and QDate rejects days that do not exist. A well-shaped
        // value with month 13 passes the pattern but fails isValid.
        if (!form.match(date).hasMatch() || !QDate::fromString(date, Qt::ISODate).isValid())
            return Usage(Filled(T::Bad_Date, "--" + option->names().first(), date));
        *day = date.toStdString();
    }
    if (parser.isSet(o.Job))
        report.Filter.Job = Job_Name(parser.value(o.Job).toStdString(), "");
    // The log is looked up after the options are validated, so option errors take precedence over
    // a missing log.
    report.Log = Log_To_Read(parser, o);
    if (report.Log.empty())
        return Usage(T::Report_Needs_Log);
    if (std::string refusal = Check_Server_Address(report.Log); !refusal.empty())
        return Usage(refusal);
    line.What = Command_Line::Action::Report;
    return line;
}

// kvd738 list, list status NAME, list import FILE, list withdraw NAME: each with the
// options it takes.
Command_Line Read_List(const QCommandLineParser& parser, const Cli_Options& o)
{
    // The leading "list" is dropped, so words holds only the subcommand and its argument.
    const QStringList words = parser.positionalArguments().mid(1);
    Command_Line line;
    List_Request& list = line.List;
    list.Json = parser.isSet(o.Json);
    // Plain "list" and "list status" take only the log source and --json. Import and withdraw
    // widen this set below.
    std::vector<const QCommandLineOption*> taken{&o.Log, &o.Job, &o.Json};
    const QString word = words.value(0);
    if (words.isEmpty()) {
        list.What = List_Request::Kind::Show;
    } else if (word == "status" && words.size() == 2) {
        list.What = List_Request::Kind::Status;
        list.Name = words[1].toStdString();
    } else if (word == "import" && words.size() == 2) {
        list.What = List_Request::Kind::Import;
        list.Import.File = words[1].toStdString();
        taken = {&o.Log, &o.Job, &o.Json, &o.Name, &o.Column, &o.Secret, &o.Rule};
    } else if (word == "withdraw" && words.size() == 2) {
        list.What = List_Request::Kind::Withdraw;
        list.Name = words[1].toStdString();
        taken = {&o.Log, &o.Job, &o.Json, &o.Line, &o.File, &o.Reason};
    } else {
        return Usage(T::List_Words);
    }
    // "list import does not take %2": the option fills what is left.
    const std::string option_refusal =
        word.isEmpty() ? T::List_Option : QString::fromStdString(T::List_Word_Option).arg(word).toStdString();
    if (const std::string refusal = Option_Not_Taken(parser, taken, option_refusal); !refusal.empty())
        return Usage(refusal);
    list.Log = Log_To_Read(parser, o);
    if (list.Log.empty())
        return Usage(T::List_Needs_Log);
    if (std::string refusal = Check_Server_Address(list.Log); !refusal.empty())
        return Usage(refusal);
    if (list.What == List_Request::Kind::Import) {
        // A name that is blank after trimming counts as missing.
        if (!parser.isSet(o.Name) || parser.value(o.Name).trimmed().isEmpty())
            return Usage(Filled(T::List_Needs, word, "--name NAME"));
        list.Import.Name = parser.value(o.Name).trimmed().toStdString();
        list.Import.Column = parser.value(o.Column).toStdString();
        list.Import.Secret = parser.isSet(o.Secret);
        if (parser.isSet(o.Rule)) {
            // An unparsable rule is refused with the text as given.
            list.Import.Rule = Parse_List_Rule(parser.value(o.Rule).toStdString());
            if (!list.Import.Rule)
                return Usage(Filled(T::Bad_Rule, parser.value(o.Rule)));
        }
    }
    if (list.What == List_Request::Kind::Withdraw) {
        if (!parser.isSet(o.Line))
            return Usage(Filled(T::List_Needs, word, "--line N"));
        if (!parser.isSet(o.Reason) || parser.value(o.Reason).trimmed().isEmpty())
            return Usage(Filled(T::List_Needs, word, "--reason TEXT"));
        for (const QString& given : parser.values(o.Line))
            for (const QString& number : given.split(',')) {
                bool ok = false;
                const qlonglong value = number.trimmed().toLongLong(&ok);
                // Zero, negative numbers and empty items such as the one after "3," are refused,
                // and the whole value given is quoted.
                if (!ok || value < 1)
                    return Usage(Filled(T::Bad_Lines, given));
                list.Lines.push_back(value);
            }
        // --file is optional and stays empty when unset.
        list.File = parser.value(o.File).toStdString();
        list.Reason = parser.value(o.Reason).trimmed().toStdString();
    }
    line.What = Command_Line::Action::List;
    return line;
}

// kvd738 key new FILE, sign JOB --key FILE and supervisor add BADGE --name NAME.
Command_Line Read_Trust(const QCommandLineParser& parser, const Cli_Options& o)
{
    const QStringList words = parser.positionalArguments();
    Command_Line line;
    Trust_Request& trust = line.Trust;
    // The subcommand fills the command's place in the message, and "%1" is passed for the option's
    // place so that Option_Not_Taken can fill it in turn.
    const auto taken = [&](std::initializer_list<const QCommandLineOption*> options, const QString& command) {
        return Option_Not_Taken(parser, options, Filled(T::Trust_Option, command, QString("%1")));
    };
    std::string refusal;
    // Read_Command_Line sends only key, sign or supervisor here, so the last branch handles
    // supervisor.
    if (words.first() == "key") {
        if (words.size() != 3 || words[1] != "new")
            return Usage(T::Key_Usage);
        if (refusal = taken({&o.Name}, "key new"); !refusal.empty())
            return Usage(refusal);
        trust.File = words[2].toStdString();
        // Without --name the key is named after the system user.
        trust.Name = parser.isSet(o.Name) ? parser.value(o.Name).toStdString() : System_User();
        line.What = Command_Line::Action::Key_New;
    } else if (words.first() == "sign") {
        // --key is required, so a missing key gives the sign usage, not an option refusal.
        if (words.size() != 2 || !parser.isSet(o.Key))
            return Usage(T::Sign_Usage);
        if (refusal = taken({&o.Key}, "sign"); !refusal.empty())
            return Usage(refusal);
        trust.File = words[1].toStdString();
        trust.Key = parser.value(o.Key).toStdString();
        line.What = Command_Line::Action::Sign;
    } else {
        if (words.size() != 3 || words[1] != "add" || !parser.isSet(o.Name))
            return Usage(T::Supervisor_Usage);
        if (refusal = taken({&o.Name}, "supervisor add"); !refusal.empty())
            return Usage(refusal);
        trust.Badge = words[2].toStdString();
        trust.Name = parser.value(o.Name).toStdString();
        line.What = Command_Line::Action::Supervisor_Add;
    }
    return line;
}

// Under signed jobs, what a job writes is its signer's: the first option given that would
// change it, "" when none is.
std::string Content_Option(const QCommandLineParser& parser, const Cli_Options& o)
{
    // The list order decides which option is named when several are set. The last alias is used in
    // the message.
    for (const QCommandLineOption* option :
         {&o.Image_Override, &o.Part, &o.Serial, &o.Serial_Step, &o.Serial_Over, &o.Serial_Counter})
        if (parser.isSet(*option))
            return "--" + option->names().last().toStdString();
    return {};
}

// The run as asked for before it is checked: what the command line typed, with the job
// file's part, ports and operations where it typed none of its own.
struct Run_Request {
    std::vector<Operation_Word> Words;
    // True only when the command line typed no operation words and a job file was read. Typed
    // words replace the job's operations entirely and are never merged with them.
    bool Operations_From_Job = false;
    // Empty when neither --part nor the job file gives a part. A job file with an empty part
    // counts as giving none.
    std::optional<std::string> Part;
    // Any --port replaces the job file's whole list, rather than adding to it.
    std::vector<std::string> Ports;
};

Run_Request Merge_Job_File(const QCommandLineParser& parser, const Cli_Options& o, std::vector<Operation_Word> typed,
                           const std::optional<Production_Job>& file)
{
    Run_Request request;
    request.Operations_From_Job = typed.empty() && file;
    request.Words = request.Operations_From_Job ? Stored_Operation_Words(file->Operations) : std::move(typed);
    if (parser.isSet(o.Part))
        request.Part = parser.value(o.Part).toStdString();
    else if (file && !file->Part.empty())
        request.Part = file->Part;
    for (const QString& port : parser.values(o.Port))
        request.Ports.push_back(port.toStdString());
    if (request.Ports.empty() && file)
        request.Ports = file->Ports;
    return request;
}

// A run: the command line over the job file it names, checked whole.
Command_Line Read_Run(const QCommandLineParser& parser, const Cli_Options& o, const QStringList& arguments)
{
    std::string error;
    // --name belongs to key, supervisor and list commands and is refused for a run.
    if (parser.isSet(o.Name))
        return Usage(Filled(T::Trust_Option, "a run", "--name"));
    // A signing key only makes sense when a job is being saved.
    if (parser.isSet(o.Key) && !parser.isSet(o.Save_Job))
        return Usage(T::Key_Needs_Save);
    const Line_Trust trust = System_Trust(parser.value(o.Trusted_Keys).toStdString());
    if (parser.isSet(o.Trusted_Keys) && !Signed_Only(trust))
        return Usage(Filled(Production_Texts::Trusted_Keys_Missing, trust.Trusted_Keys));
    // A run of a job file meets the line's trust before anything else is read of the job.
    const bool signed_only = Signed_Only(trust) && parser.isSet(o.Job) && !parser.isSet(o.Save_Job);
    std::optional<Job_Signer> signer;
    std::optional<Production_Job> file_job;
    if (parser.isSet(o.Job)) {
        if (!parser.isSet(o.Save_Job)) {
            // The signature is checked before the job is parsed, so an unsigned or wrongly signed
            // file is refused before its contents are used.
            if (error = Check_Signed_Job(parser.value(o.Job).toStdString(), trust, signer); !error.empty())
                return Usage(error);
            // Under signed-only, any option that would change what the signed job writes is
            // refused, naming that option.
            if (const std::string option = Content_Option(parser, o); signed_only && !option.empty())
                return Usage(Filled(T::Signed_Jobs_Only, option, trust.Trusted_Keys));
        }
        file_job = Read_Job(parser.value(o.Job).toStdString(), error);
        if (!file_job)
            return Usage(error);
    }
    Command_Line line;
    Job& job = line.Job;
    job.Quiet = parser.isSet(o.Quiet);
    job.Verbose = parser.isSet(o.Verbose);
    job.Signature_First = !parser.isSet(o.No_Signature_Check);
    // Ordering is checked after the job file is read, so job errors come first.
    std::optional<std::vector<Operation_Word>> ordered = Ordered_Words(parser, o, arguments);
    if (!ordered)
        return Usage(T::Apart);
    // Under signed-only, typed operations are refused as well, naming the first one, since the
    // job's own operations must be used.
    if (signed_only && !ordered->empty())
        return Usage(Filled(T::Signed_Jobs_Only, ordered->front().Text, trust.Trusted_Keys));
    const Run_Request request = Merge_Job_File(parser, o, std::move(*ordered), file_job);
    const std::optional<std::vector<Job_Step>> steps = Read_Steps(request.Words, error);
    if (!steps)
        return Usage(error);
    job.Steps = *steps;
    // The part check comes before the empty-steps check, so a line with neither reports the
    // missing part.
    if (!request.Part)
        return Usage(T::No_Part);
    const Part_Match match = Find_Part(*request.Part);
    if (!match.Part)
        return Usage(Part_Refusal(*request.Part, match));
    job.Family = match.Family;
    job.Part = match.Part;
    if (job.Steps.empty())
        return Usage(T::Nothing_To_Do);
    const bool sums = std::any_of(job.Steps.begin(), job.Steps.end(),
                                  [](const Job_Step& step) { return step.Operation == Job_Operation::Sum; });
    // A sum may appear only in a job that needs no board, since Needs_No_Board is false whenever
    // other steps need one.
    if (sums && !Needs_No_Board(job))
        return Usage(Operation_Text(Job_Operation::Sum) + ": " + T::Sum_Alone);
    // Ports are required only when a board is needed.
    if (request.Ports.empty() && !Needs_No_Board(job))
        return Usage(T::No_Port);
    const std::optional<std::vector<Port_Choice>> ports = Read_Ports(request.Ports, error);
    if (!ports)
        return Usage(error);
    job.Ports = *ports;
    error = Check_Job(job);
    if (!error.empty())
        return Usage(error);
    // given tells Read_Production which values came from the job file and whether its operations
    // were used.
    Job_File_Given given{file_job ? &*file_job : nullptr, request.Operations_From_Job};
    if (file_job && !file_job->Part.empty())
        given.Part = Find_Part(file_job->Part).Part;
    job.Production.Signer = signer;
    // These three checks run in turn and stop at the first error.
    error = Read_Production(parser, o, given, job);
    if (error.empty())
        error = Check_Own_Files(job);
    if (error.empty())
        error = Signed_Loads_Refusal(job);
    if (!error.empty())
        return Usage(error);
    if (job.Production.Image_Override)
        line.Notes.push_back(Filled(T::Image_Overridden, job.Production.Image, file_job->Image));
    // Saving returns before Trail_Job is set, so only an actual run is marked for the trail.
    if (parser.isSet(o.Save_Job)) {
        line.Job_Path = parser.value(o.Save_Job).toStdString();
        line.Key_File = parser.value(o.Key).toStdString();
        line.What = Command_Line::Action::Save_Job;
        return line;
    }
    line.What = Command_Line::Action::Run;
    job.Production.Trail_Job = true;
    return line;
}

// What the command line asks for, read with its parser.
Command_Line Read_Command_Line(QCommandLineParser& parser, const Cli_Options& o, const QStringList& arguments)
{
    // Unknown options and missing option values are reported with Qt's own message.
    if (!parser.parse(arguments))
        return Usage(parser.errorText().toStdString());

    Command_Line line;
    // Help, version, parts listing and ports listing are checked in this order, and the first one
    // set wins over any other words or options.
    if (parser.isSet(o.Help))
        line.What = Command_Line::Action::Help;
    else if (parser.isSet(o.Version))
        line.What = Command_Line::Action::Version;
    else if (parser.isSet(o.List_Parts))
        line.What = Command_Line::Action::List_Parts;
    else if (parser.isSet(o.List_Ports))
        line.What = Command_Line::Action::List_Ports;
    // What is still Usage_Error here only when none of the four flags was set.
    if (line.What != Command_Line::Action::Usage_Error)
        return line;

    const QStringList words = parser.positionalArguments();
    if (!words.isEmpty() && words.first() == "report")
        return Read_Report(parser, o);
    if (!words.isEmpty() && words.first() == "serve")
        return Read_Serve(parser, o);
    if (!words.isEmpty() && words.first() == "station")
        return Read_Station(parser, o);
    if (!words.isEmpty() && words.first() == "list")
        return Read_List(parser, o);
    if (!words.isEmpty() && (words.first() == "key" || words.first() == "sign" || words.first() == "supervisor"))
        return Read_Trust(parser, o);
    // Options that belong to list, station, report or serve are refused on any line that reaches
    // the run. Without this they would be silently ignored.
    for (const QCommandLineOption* option : {&o.Name, &o.Column, &o.Secret, &o.Rule, &o.Line, &o.File, &o.Reason})
        if (parser.isSet(*option))
            return Usage(T::List_Only);
    if (parser.isSet(o.Control) || parser.isSet(o.Control_Token) || parser.isSet(o.Operator))
        return Usage(T::Control_Only);
    if (parser.isSet(o.Since) || parser.isSet(o.Until) || parser.isSet(o.Utc) || parser.isSet(o.Csv) || parser.isSet(o.By))
        return Usage(T::Report_Only);
    if (parser.isSet(o.Listen))
        return Usage(T::Listen_Only);
    // Every other line, including one with no words, is read as a run.
    return Read_Run(parser, o, arguments);
}

} // namespace

Command_Line Parse_Command_Line(const QStringList& arguments)
{
    QCommandLineParser parser;
    const Cli_Options o;
    o.Set_Up(parser);
    // The options object is local, so the parser and options live only for this call.
    Command_Line line = Read_Command_Line(parser, o, arguments);
    // Even a command line that cannot be read says so in the form asked for.
    line.Json = parser.isSet(o.Json);
    return line;
}

} // namespace kvd
