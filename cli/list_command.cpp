/*
 * Carries out kvd738 list requests against the production log. Show opens the log only to read,
 * and prints one named list or all of them. Import and Withdraw open it to change it: they set the
 * station name first, make the change, then read the list back to print how it stands. Output is
 * JSON lines with --json and text otherwise. Every failure goes through Say_Error, which writes to
 * standard error and returns the exit code, and Log_Failed decides between a refused request (2)
 * and an unreachable log (3).
 */
#include "list_command.h"

#include "chip_lookup.h"
#include "cli_texts.h"
#include "exit_codes.h"
#include "json_fields.h"
#include "json_output.h"
#include "production_report.h"
#include "production_text_fill.h"
#include "production_texts.h"
#include "report_command.h"
#include "saved_job.h"
#include "terminal_output.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>

#include <cstdio>

namespace kvd {

namespace T = Cli_Texts;

namespace {

// Returns exit, so each caller can return Say_Error's result directly.
int Say_Error(const std::string& error, Result_Code code, Exit_Code exit, bool json)
{
    std::fprintf(stderr, "%s: %s\n", T::Program.c_str(), error.c_str());
    if (json)
        Print_Json_Error(code, error);
    return exit;
}

// A failed call of the log: refused for what it asked (exit 2), else the log (exit 3).
int Log_Failed(const Production_Log& log, bool json)
{
    if (log.Refused_Request())
        return Say_Error(log.Error(), Result_Code::List_Refused, Exit_Usage, json);
    return Say_Error(log.Error(), Result_Code::Log_Lost, Exit_Unreachable, json);
}

// Builds a single List line. Counts go in as qint64, and every file becomes one object. Column is
// added only when it is non-empty, so a reader must treat it as optional.
QJsonObject List_Json(const List_Summary& list)
{
    namespace F = Json_Fields;
    const auto text = [](const std::string& value) { return QString::fromStdString(value); };
    QJsonObject line = Json_Line(Json_Types::List);
    line.insert(F::Name, text(list.Name));
    line.insert(F::Rule, text(List_Rule_Text(list.Rule)));
    line.insert(F::Secret, list.Secret);
    line.insert(F::Free, qint64(list.Free));
    line.insert(F::Given, qint64(list.Given));
    line.insert(F::Spent, qint64(list.Spent));
    line.insert(F::Withdrawn, qint64(list.Withdrawn));
    QJsonArray files;
    for (const List_Summary::File& file : list.Files) {
        QJsonObject entry{{F::File, text(file.Name)},     {F::Sha256, text(file.Sha256)},
                          {F::Records, qint64(file.Records)}, {F::Imported, Json_Time(file.Imported)},
                          {F::Station, text(file.Station)}};
        if (!file.Column.empty())
            entry.insert(F::Column, text(file.Column));
        files.append(entry);
    }
    line.insert(F::Files, files);
    QJsonArray withdrawals;
    for (const List_Summary::Withdrawal& record : list.Withdrawals)
        withdrawals.append(QJsonObject{{F::List_File, text(record.File)},
                                       {F::List_Line, qint64(record.Line)},
                                       {F::Reason, text(record.Reason)},
                                       {F::Time, Json_Time(record.Time)}});
    line.insert(F::Withdrawals, withdrawals);
    return line;
}

// The sum of the four state counts: 10 free, 3 given, 5 spent and 2 withdrawn give 20.
int64_t Records(const List_Summary& list) { return list.Free + list.Given + list.Spent + list.Withdrawn; }

// Prints the heading and counts lines, then one line per file, then one per withdrawn record. A
// file's column part appears only when a column is named, and times are shown in local time.
std::string Status_Text(const List_Summary& list)
{
    std::string text = Filled(T::List_Status_Heading, list.Name, List_Rule_Text(list.Rule),
                              list.Secret ? T::List_Secret_Values : T::List_Clear_Values)
                       + '\n'
                       + Filled(T::List_Status_Counts, Records(list), list.Free, list.Given, list.Spent, list.Withdrawn)
                       + '\n';
    for (const List_Summary::File& file : list.Files)
        text += Filled(T::List_Status_File, file.Name, file.Column.empty() ? "" : Filled(T::List_Status_Column, file.Column),
                       file.Records, file.Sha256, Local_Time_Text(file.Imported), file.Station)
                + '\n';
    for (const List_Summary::Withdrawal& record : list.Withdrawals)
        text += Filled(T::List_Status_Withdrawn, record.Line, record.File, Local_Time_Text(record.Time), record.Reason)
                + '\n';
    return text;
}

// Every list as a table, a line each.
std::string Lists_Table(const std::vector<List_Summary>& lists)
{
    // The first row is the headings, so rows.front().size() below gives the column count.
    std::vector<std::vector<std::string>> rows{std::vector<std::string>(std::begin(T::List_Headings), std::end(T::List_Headings))};
    for (const List_Summary& list : lists)
        rows.push_back({list.Name, List_Rule_Text(list.Rule), list.Secret ? T::List_Yes : T::List_No,
                        std::to_string(Records(list)), std::to_string(list.Free), std::to_string(list.Given),
                        std::to_string(list.Spent), std::to_string(list.Withdrawn)});
    return Table_Text(rows, 3, rows.front().size());
}

int Show(const List_Request& request)
{
    std::string error;
    const std::unique_ptr<Production_Log> log = Open_Log_To_Read(request.Log, error);
    if (!log)
        return Say_Error(error, Result_Code::Log_Lost, Exit_Unreachable, request.Json);
    // Only a Status request names a list; Show passes "" to get every list.
    const std::string name = request.What == List_Request::Kind::Status ? request.Name : "";
    const std::optional<std::vector<List_Summary>> lists = log->Lists(name);
    if (!lists)
        return Log_Failed(*log, request.Json);
    // A named list that comes back empty is unknown: "not found" with exit 1. With no name, an
    // empty result just means the log holds no lists.
    if (!name.empty() && lists->empty())
        return Say_Error(Filled(Production_Texts::List_Unknown, name), Result_Code::Not_Found, Exit_Chip_Failed,
                         request.Json);
    if (request.Json) {
        for (const List_Summary& list : *lists)
            Print_Json(List_Json(list));
    } else if (!name.empty()) {
        std::fputs(Status_Text(lists->front()).c_str(), stdout);
    } else {
        // With no lists, List_None and a newline are printed instead of a table holding only
        // headings.
        std::fputs(lists->empty() ? (T::List_None + '\n').c_str() : Lists_Table(*lists).c_str(), stdout);
    }
    return Exit_Done;
}

// The list as it stands after a change, in the form asked for; said is the change in words.
int Changed(Production_Log& log, const std::string& name, const std::string& said, bool json)
{
    const std::optional<std::vector<List_Summary>> lists = log.Lists(name);
    // The list was just changed, so a missing list at this point counts as a log failure.
    if (!lists || lists->empty())
        return Log_Failed(log, json);
    if (json)
        Print_Json(List_Json(lists->front()));
    else
        std::printf("%s\n", said.c_str());
    return Exit_Done;
}

int Import(const List_Request& request)
{
    std::string error;
    const std::unique_ptr<Production_Log> log = Production_Log::Open(request.Log, error);
    if (!log)
        return Say_Error(error, Result_Code::Log_Lost, Exit_Unreachable, request.Json);
    // The station name is set before the log is written, so the import is recorded under it.
    log->Record_As(Station_Name({}));
    // Progress on a terminal, redrawn at most ten times a second.
    Terminal term(false, Stderr_Is_Terminal());
    QElapsedTimer since;
    since.start();
    // Progress shows only the file's last path part, not the whole path.
    const std::string file = QFileInfo(QString::fromStdString(request.Import.File)).fileName().toStdString();
    const bool imported = log->Import_List(request.Import, [&](int64_t done, int64_t all) {
        // The final call, where done == all, is always drawn so the full count shows. Other calls
        // draw only once 100 ms have passed since the last draw.
        if (since.elapsed() >= 100 || done == all) {
            since.restart();
            term.Draw(Filled(T::List_Importing, file, done, all));
        }
    });
    // The progress line is wiped before any result or error is printed, on failure as well.
    term.Wipe();
    if (!imported)
        return Log_Failed(*log, request.Json);
    const std::optional<std::vector<List_Summary>> lists = log->Lists(request.Import.Name);
    // Even after a successful import, a list without files cannot name what was added, so it is
    // treated as a log failure.
    if (!lists || lists->empty() || lists->front().Files.empty())
        return Log_Failed(*log, request.Json);
    const List_Summary& list = lists->front();
    // The list's last file is taken to be the one just imported.
    const List_Summary::File& added = list.Files.back();
    if (request.Json)
        Print_Json(List_Json(list));
    else
        std::printf("%s\n", Filled(T::List_Imported, list.Name, added.Records, added.Name, added.Sha256, list.Free,
                                   Records(list))
                                .c_str());
    return Exit_Done;
}

int Withdraw(const List_Request& request)
{
    std::string error;
    const std::unique_ptr<Production_Log> log = Production_Log::Open(request.Log, error);
    if (!log)
        return Say_Error(error, Result_Code::Log_Lost, Exit_Unreachable, request.Json);
    log->Record_As(Station_Name({}));
    if (!log->Withdraw_Records(request.Name, request.File, request.Lines, request.Reason))
        return Log_Failed(*log, request.Json);
    std::string lines;
    // The line numbers are joined with ", ", for example "4, 9, 12".
    for (const int64_t line : request.Lines)
        lines += (lines.empty() ? "" : ", ") + std::to_string(line);
    // Changed reads the list back. The text form prints this withdrawal sentence, and --json
    // prints the list's new state.
    return Changed(*log, request.Name, Filled(T::List_Withdrawn, request.Name, lines, request.Reason), request.Json);
}

} // namespace

int Run_List(const List_Request& request)
{
    switch (request.What) {
    case List_Request::Kind::Show:
    case List_Request::Kind::Status: return Show(request);
    case List_Request::Kind::Import: return Import(request);
    case List_Request::Kind::Withdraw: return Withdraw(request);
    }
    // Reached only for a kind outside the four cases above, giving exit 2.
    return Exit_Usage;
}

} // namespace kvd
