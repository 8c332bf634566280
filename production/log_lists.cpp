// The log's lists: a customer's records imported from a file, each given to one chip in
// the chip's own transaction, settled by the list's rule when the chip ends, or withdrawn.
#include "log_internals.h"

#include "chip_lookup.h"
#include "list_file.h"
#include "production_text_fill.h"
#include "production_texts.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
#include <limits>
#include <set>

namespace kvd {

namespace T = Production_Texts;

namespace {

// A record's state.
namespace Record_State {
// These texts are stored in list_records.state, and the SQL below also spells 'free', 'given',
// 'spent' and 'withdrawn' literally, so a change here must be matched in every statement string.
inline const char* const Free = "free";
inline const char* const Given = "given";
inline const char* const Spent = "spent";
inline const char* const Withdrawn = "withdrawn";
} // namespace Record_State

// Each rule's name as the lists.rule column stores it and as refusals show it; List_Rule_Text and
// Parse_List_Rule both search this table, so a rule added to the enum needs an entry here.
const std::pair<List_Rule, const char*> Rule_Names[] = {{List_Rule::Once, "once"},
                                                        {List_Rule::Again_If_Unwritten, "again_if_unwritten"}};

// Records a statement inserts at once: a million of them go in a thousand statements, each
// far below either engine's limit of bound values.
constexpr int Rows_A_Statement = 1000;

// Whether a statement failed on a unique index: SQLite's constraint codes, PostgreSQL's state.
bool Unique_Violation(const QSqlQuery& query)
{
    // The native code is compared as text, so it matches whichever engine's form the driver
    // reports; any other failure is not treated as a repeated value.
    const QString code = query.lastError().nativeErrorCode();
    return code == "23505" || code == "19" || code == "2067" || code == "1555";
}

// What a file's values are like, for the fields that may take them: the bytes of a value
// written as hex bytes, the largest whole number; nothing where one value is not.
struct Values_Shape {
    // Raw_Least and Raw_Most are the fewest and most bytes any value holds; Number_Most is the
    // largest value. Each is left empty unless every value of the file has that form.
    std::optional<int> Raw_Least, Raw_Most;
    std::optional<qlonglong> Number_Most;
};

// Each value is tested against both forms in one pass, and each form is dropped for good at the
// first value that does not match it. The file's values therefore take the raw form, the number
// form, both, or neither.
Values_Shape Shape_Of(const List_File& file)
{
    // The pattern accepts two hex digits, then optionally more pairs joined by one separator (a
    // colon, a dash, or none) used the same way throughout. "0A:1B:2C" and "0A1B" match, but
    // "0A:1B-2C" does not, because the backreference repeats the first separator.
    static const QRegularExpression hex_bytes(R"(^[0-9A-Fa-f]{2}(?:([:-]?)[0-9A-Fa-f]{2}(?:\1[0-9A-Fa-f]{2})*)?$)");
    // Up to 19 digits can still exceed qlonglong's range. toLongLong then reports failure, and
    // that makes the file not all numbers.
    static const QRegularExpression number(R"(^[0-9]{1,19}$)");
    Values_Shape shape;
    bool all_raw = true, all_numbers = true;
    int least = std::numeric_limits<int>::max(), most = 0;
    qlonglong largest = 0;
    for (const List_Record& record : file.Records) {
        const QString value = QString::fromStdString(record.Value);
        // Once one value has failed the pattern, no later value is tested.
        if (all_raw && hex_bytes.match(value).hasMatch()) {
            // Separators are removed before halving: "0A:1B:2C" becomes "0A1B2C", whose 6
            // characters make 3 bytes.
            const int bytes = int(QString(value).remove(':').remove('-').size() / 2);
            least = std::min(least, bytes);
            most = std::max(most, bytes);
        } else {
            all_raw = false;
        }
        bool ok = false;
        // Parsing stops once one value has failed. The pattern check keeps signs and spaces out,
        // which toLongLong alone would accept.
        const qlonglong read = all_numbers && number.match(value).hasMatch() ? value.toLongLong(&ok) : 0;
        if (ok)
            largest = std::max(largest, read);
        else
            all_numbers = false;
    }
    if (all_raw) {
        shape.Raw_Least = least;
        shape.Raw_Most = most;
    }
    if (all_numbers)
        shape.Number_Most = largest;
    return shape;
}

QVariant Or_Null(const std::optional<int>& value)
{
    // The null carries type Int, so the bound column receives an SQL NULL rather than an untyped
    // value.
    return value ? QVariant(*value) : QVariant(QMetaType(QMetaType::Int));
}

// The row, rows times over: "(?, ?), (?, ?)".
QString Value_Rows(const QString& row, int rows)
{
    // A row count of zero gives an empty string.
    QStringList all;
    for (int i = 0; i < rows; ++i)
        all << row;
    return all.join(", ");
}

} // namespace

// A rule missing from Rule_Names gives an empty name.
std::string List_Rule_Text(List_Rule rule)
{
    for (const auto& [each, name] : Rule_Names)
        if (each == rule)
            return name;
    return {};
}

// The match is exact and case-sensitive. Unknown text gives nullopt, and the callers then fall
// back to Once or compare unequal.
std::optional<List_Rule> Parse_List_Rule(const std::string& text)
{
    for (const auto& [rule, name] : Rule_Names)
        if (text == name)
            return rule;
    return std::nullopt;
}

// The existing list is read outside any transaction so that the file's reading can be shaped by
// it. Then, in one transaction, the list row is made if missing, the file's hash is checked
// against the list's earlier files, the list_files row is added, every record is inserted, and a
// trail row is appended before the commit. A refusal or failure at any step returns before the
// commit.
bool Production_Log::Import_List(const List_Import& import, const std::function<void(int64_t, int64_t)>& progress)
{
    // The list as it stands, before the file is read: a secret list's values are never named.
    std::optional<std::pair<List_Rule, bool>> existing;
    {
        const Server_Watch::Call watched(Db->Watch.get(), Db->Db);
        QSqlQuery query(Db->Db);
        query.prepare("SELECT rule, secret FROM lists WHERE name = ?");
        query.addBindValue(QString::fromStdString(import.Name));
        if (!query.exec())
            return Fail(query);
        if (query.next())
            existing = {Parse_List_Rule(query.value(0).toString().toStdString()).value_or(List_Rule::Once),
                        query.value(1).toInt() != 0};
    }
    // An existing open list cannot take a secret import. An existing secret list taking an import
    // not marked secret simply stays secret, as the next lines decide.
    if (existing && import.Secret && !existing->second)
        return Refuse_Request(Filled(T::List_Not_Secret, import.Name));
    // The rule is checked only when the import names one; an import without a rule accepts the
    // list's own.
    if (existing && import.Rule && *import.Rule != existing->first)
        return Refuse_Request(
            Filled(T::List_Other_Rule, import.Name, List_Rule_Text(existing->first), List_Rule_Text(*import.Rule)));
    // The list's existing flag wins; a new list takes the import's flag. The file is read with
    // that flag.
    const bool secret = existing ? existing->second : import.Secret;
    std::string error;
    const std::optional<List_File> file = Read_List_File(import.File, import.Column, secret, error);
    if (!file)
        return Refuse_Request(error);
    // The shape is taken from the whole file before the transaction and stored with the file's
    // row, where Fits reads it later.
    const Values_Shape shape = Shape_Of(*file);

    int64_t list_id = 0, file_id = 0;
    {
        const Server_Watch::Call watched(Db->Watch.get(), Db->Db);
        if (!Begin())
            return false;
        QSqlQuery query(Db->Db);
        // If another station made the list between the first look and here, its row stays and the
        // select below reads that row's id either way. A new list gets the import's rule, or Once
        // when none is named.
        query.prepare("INSERT INTO lists (name, rule, secret, created) VALUES (?, ?, ?, ?) ON CONFLICT (name) DO NOTHING");
        query.addBindValue(QString::fromStdString(import.Name));
        query.addBindValue(QString::fromStdString(List_Rule_Text(import.Rule.value_or(List_Rule::Once))));
        query.addBindValue(secret ? 1 : 0);
        query.addBindValue(Now());
        if (!query.exec())
            return Fail(query);
        query.prepare("SELECT id, secret FROM lists WHERE name = ?");
        query.addBindValue(QString::fromStdString(import.Name));
        if (!query.exec() || !query.next())
            return Fail(query);
        list_id = query.value(0).toLongLong();
        if ((query.value(1).toInt() != 0) != secret) // another station made the list meanwhile
            return Refuse_Request(Filled(T::List_Not_Secret, import.Name));
        // The same content under any file name is refused for the same list. The refusal names the
        // earlier file and the time it was imported.
        query.prepare("SELECT file_name, imported FROM list_files WHERE list_id = ? AND sha256 = ?");
        query.addBindValue(qlonglong(list_id));
        query.addBindValue(QString::fromStdString(file->Sha256));
        if (!query.exec())
            return Fail(query);
        if (query.next())
            return Refuse_Request(Filled(T::List_File_Known, file->Name, import.Name, query.value(0).toString(),
                                         file->Sha256,
                                         Local_Time_Text(QDateTime::fromString(query.value(1).toString(), Qt::ISODateWithMs))));
        // RETURNING hands back the new file's id in the same round trip.
        query.prepare("INSERT INTO list_files (list_id, file_name, sha256, column_name, records, imported, station,"
                      " raw_bytes_least, raw_bytes_most, number_most) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING id");
        // The values are bound in the column order of the statement above: ten values for ten
        // placeholders.
        for (const QVariant& value :
             {QVariant(qlonglong(list_id)), QVariant(QString::fromStdString(file->Name)),
              QVariant(QString::fromStdString(file->Sha256)), QVariant(QString::fromStdString(file->Column)),
              QVariant(qlonglong(file->Records.size())), QVariant(Now()),
              QVariant(Station_Name()),
              Or_Null(shape.Raw_Least), Or_Null(shape.Raw_Most),
              shape.Number_Most ? QVariant(*shape.Number_Most) : QVariant(QMetaType(QMetaType::LongLong))})
            query.addBindValue(value);
        if (!query.exec() || !query.next())
            return Fail(query);
        file_id = query.value(0).toLongLong();
    }
    // A false result with Request_Refused set means a repeated value. Any other false result is a
    // plain failure and returns at once.
    bool repeated = false;
    if (!Import_Records(list_id, file_id, secret, *file, progress)) {
        repeated = Request_Refused;
        if (!repeated)
            return false;
    }
    if (repeated) {
        // Which record the list holds already: asked once the import is rolled back.
        const std::string which = Repeated_Record(import.Name, list_id, secret, *file);
        // When no repeated record is found, the refusal falls back on Last_Error, the reason kept
        // when the insert failed.
        return Refuse_Request(which.empty() ? Last_Error : which);
    }
    const Server_Watch::Call watched(Db->Watch.get(), Db->Db);
    // The trail row names the file, the list, the record count and the hash. The commit happens
    // only if the row is appended.
    Trail_Row imported = Trail_Row_Of({"list_imported", Filled(T::Trail_List_Imported, file->Name, import.Name,
                                                               qlonglong(file->Records.size()), file->Sha256)});
    return Append_Trail(imported) && Commit();
}

// The records in statements of many rows each, values bound. A value the list holds
// already fails its statement on the unique index: refused, the transaction rolled back.
bool Production_Log::Import_Records(int64_t list_id, int64_t file_id, bool secret, const List_File& file,
                                    const std::function<void(int64_t, int64_t)>& progress)
{
    // A secret list keeps only the first 8 hex characters of each value's SHA-256 in list_records.
    // The value itself goes to the Secret_Values() table, keyed by file and line.
    const QString records = secret ? "INSERT INTO list_records (list_id, file_id, line, sha256_8, state) VALUES "
                                   : "INSERT INTO list_records (list_id, file_id, line, value, state) VALUES ";
    // The column order here (file_id, line, list_id, value) is the order in which the loop binds
    // the four values.
    const QString values = "INSERT INTO " + Secret_Values() + " (file_id, line, list_id, value) VALUES ";
    const int64_t all = int64_t(file.Records.size());
    // The full-size statements live across the loop, so one prepare serves every chunk of
    // Rows_A_Statement rows.
    QSqlQuery full_records(Db->Db), full_values(Db->Db);
    bool prepared = false;
    // With 2500 records the chunks are 1000, 1000 and 500. The second chunk reuses the statements
    // prepared for the first, the last chunk is prepared afresh, and progress reports 1000, 2000
    // and 2500 of 2500.
    for (int64_t first = 0; first < all; first += Rows_A_Statement) {
        const int rows = int(std::min<int64_t>(Rows_A_Statement, all - first));
        const Server_Watch::Call watched(Db->Watch.get(), Db->Db);
        // The short statements are used only when a chunk has fewer rows than a full one, which
        // can only happen in the last chunk.
        QSqlQuery last_records(Db->Db), last_values(Db->Db);
        const bool full = rows == Rows_A_Statement;
        QSqlQuery& insert_records = full ? full_records : last_records;
        QSqlQuery& insert_values = full ? full_values : last_values;
        // Only a full statement sets prepared, so a short last chunk never stands in for the full
        // one.
        if (!full || !prepared) {
            // The state is written as a literal in each row, leaving four placeholders per row.
            if (!insert_records.prepare(records + Value_Rows("(?, ?, ?, ?, 'free')", rows)))
                return Fail(insert_records);
            if (secret && !insert_values.prepare(values + Value_Rows("(?, ?, ?, ?)", rows)))
                return Fail(insert_values);
            prepared = prepared || full;
        }
        // The indices run across the whole multi-row statement, so row k of a chunk binds from
        // index 4k onward in both statements.
        int at = 0, value_at = 0;
        for (int64_t i = first; i < first + rows; ++i) {
            const List_Record& record = file.Records[size_t(i)];
            const QString value = QString::fromStdString(record.Value);
            insert_records.bindValue(at++, qlonglong(list_id));
            insert_records.bindValue(at++, qlonglong(file_id));
            insert_records.bindValue(at++, qlonglong(record.Line));
            if (secret) {
                // The hash is taken over the UTF-8 bytes and written as lowercase hex. The first 8
                // characters are the digest's first 4 bytes.
                insert_records.bindValue(at++, QString::fromLatin1(QCryptographicHash::hash(value.toUtf8(),
                                                                                            QCryptographicHash::Sha256)
                                                                       .toHex()
                                                                       .left(8)));
                insert_values.bindValue(value_at++, qlonglong(file_id));
                insert_values.bindValue(value_at++, qlonglong(record.Line));
                insert_values.bindValue(value_at++, qlonglong(list_id));
                insert_values.bindValue(value_at++, value);
            } else {
                insert_records.bindValue(at++, value);
            }
        }
        // The records statement runs first and the secret values statement second; the second is
        // skipped for open lists.
        for (QSqlQuery* insert : {&insert_records, &insert_values}) {
            if (insert == &insert_values && !secret)
                continue;
            // A failure on the unique index is kept as the reason through Fail and marked as a
            // refusal. Any other failure returns through Fail alone.
            if (!insert->exec()) {
                if (!Unique_Violation(*insert))
                    return Fail(*insert);
                Fail(*insert); // the reason stands should the record not be found
                Request_Refused = true;
                return false;
            }
        }
        // Progress is reported only after both statements of a chunk have succeeded.
        if (progress)
            progress(first + rows, all);
    }
    return true;
}

// The first record of the file, by its line, whose value the list holds already, as the
// refusal names it; "" when none is found.
std::string Production_Log::Repeated_Record(const std::string& list, int64_t list_id, bool secret, const List_File& file)
{
    const Server_Watch::Call watched(Db->Watch.get(), Db->Db);
    // A secret list's values exist only in the Secret_Values() table; an open list's values are in
    // list_records.
    const QString table = secret ? Secret_Values() : "list_records";
    std::map<QString, std::pair<qlonglong, QString>> held; // value: line and file
    for (size_t first = 0; first < file.Records.size(); first += Rows_A_Statement) {
        const size_t rows = std::min<size_t>(Rows_A_Statement, file.Records.size() - first);
        // The list id is the first bound value, followed by one value for each "?" in the IN list.
        QVariantList values{qlonglong(list_id)};
        QStringList marks;
        for (size_t i = first; i < first + rows; ++i) {
            values << QString::fromStdString(file.Records[i].Value);
            marks << "?";
        }
        const bool answered = Select("SELECT held.value, held.line, list_files.file_name FROM " + table
                                         + " AS held JOIN list_files ON list_files.id = held.file_id"
                                           " WHERE held.list_id = ? AND held.value IN (" + marks.join(", ") + ")",
                                     values, [&](const QSqlQuery& row) {
                                         // When one value is held more than once, the row read
                                         // last replaces the earlier ones in the map.
                                         held[row.value(0).toString()] = {row.value(1).toLongLong(), row.value(2).toString()};
                                     });
        // A failed select gives "", just as finding nothing does.
        if (!answered)
            return {};
    }
    for (const List_Record& record : file.Records) // the records in the file's order
        if (const auto found = held.find(QString::fromStdString(record.Value)); found != held.end())
            return Filled(T::List_Holds_Value, file.Name, record.Line, list, found->second.first, found->second.second,
                          secret ? std::string() : Filled(T::List_Repeated_Value, record.Value));
    return {};
}

// Four selects are chained, each run only if the one before succeeded: the lists, their record
// counts by state, their files, and their withdrawn records. Rows of the later three are joined to
// their list through the id-to-place map. An empty name reads every list; otherwise each select
// binds that one name.
std::optional<std::vector<List_Summary>> Production_Log::Lists(const std::string& name)
{
    std::vector<List_Summary> lists;
    if (Version < 5) // a log from before lists holds none
        return lists;
    // Pointers into lists taken from this map stay valid, because lists grows only during the
    // first select.
    std::map<qlonglong, size_t> at; // each list's place, by its id
    // The same name is bound once in every query that uses this clause.
    const QString only = name.empty() ? "" : " WHERE lists.name = ?";
    const QVariantList named = name.empty() ? QVariantList() : QVariantList{QString::fromStdString(name)};
    const auto list_of = [&](const QVariant& id) -> List_Summary* {
        const auto found = at.find(id.toLongLong());
        return found == at.end() ? nullptr : &lists[found->second];
    };
    // Stored times are read as ISO text with milliseconds and given out in UTC.
    const auto time = [](const QVariant& text) { return QDateTime::fromString(text.toString(), Qt::ISODateWithMs).toUTC(); };
    const bool read =
        Select("SELECT id, name, rule, secret FROM lists" + only + " ORDER BY name", named,
               [&](const QSqlQuery& row) {
                   List_Summary list;
                   list.Name = row.value(1).toString().toStdString();
                   list.Rule = Parse_List_Rule(row.value(2).toString().toStdString()).value_or(List_Rule::Once);
                   list.Secret = row.value(3).toInt() != 0;
                   // The place is taken before push_back, so it is the index the new list
                   // receives.
                   at[row.value(0).toLongLong()] = lists.size();
                   lists.push_back(std::move(list));
               })
        && Select("SELECT list_records.list_id, state, count(*) FROM list_records JOIN lists ON lists.id = list_records.list_id"
                      + only + " GROUP BY list_records.list_id, state",
                  named,
                  [&](const QSqlQuery& row) {
                      List_Summary* list = list_of(row.value(0));
                      const QString state = row.value(1).toString();
                      const int64_t count = row.value(2).toLongLong();
                      // Rows for lists the first select did not read are skipped. A state not
                      // named in Record_State is ignored.
                      if (!list)
                          return;
                      if (state == Record_State::Free)
                          list->Free = count;
                      else if (state == Record_State::Given)
                          list->Given = count;
                      else if (state == Record_State::Spent)
                          list->Spent = count;
                      else if (state == Record_State::Withdrawn)
                          list->Withdrawn = count;
                  })
        && Select("SELECT list_id, file_name, sha256, column_name, records, imported, station FROM list_files"
                  " JOIN lists ON lists.id = list_files.list_id"
                      + only + " ORDER BY list_files.id",
                  named,
                  [&](const QSqlQuery& row) {
                      // The columns are taken out of select order: the station (6) comes before
                      // the import time (5) and the record count (4).
                      if (List_Summary* list = list_of(row.value(0)))
                          list->Files.push_back({row.value(1).toString().toStdString(), row.value(2).toString().toStdString(),
                                                 row.value(3).toString().toStdString(), row.value(6).toString().toStdString(),
                                                 time(row.value(5)), row.value(4).toLongLong()});
                  })
        && Select("SELECT list_records.list_id, list_files.file_name, line, reason, changed FROM list_records"
                  " JOIN list_files ON list_files.id = list_records.file_id JOIN lists ON lists.id = list_records.list_id"
                      + QString(name.empty() ? " WHERE" : only + " AND") + " state = 'withdrawn' ORDER BY changed, line",
                  named, [&](const QSqlQuery& row) {
                      // Withdrawals are given in the order they were made, with ties broken by
                      // line.
                      if (List_Summary* list = list_of(row.value(0)))
                          list->Withdrawals.push_back({row.value(1).toString().toStdString(), row.value(2).toLongLong(),
                                                       row.value(3).toString().toStdString(), time(row.value(4))});
                  });
    if (!read)
        return std::nullopt;
    return lists;
}

// Every line is withdrawn in one transaction. Each must name exactly one free record of the list,
// from the named file if one is given. The first line that does not returns a refusal before the
// commit, and one trail row covers them all.
bool Production_Log::Withdraw_Records(const std::string& list, const std::string& file, const std::vector<int64_t>& lines,
                                      const std::string& reason)
{
    const Server_Watch::Call watched(Db->Watch.get(), Db->Db);
    if (!Begin())
        return false;
    QSqlQuery query(Db->Db);
    query.prepare("SELECT id FROM lists WHERE name = ?");
    query.addBindValue(QString::fromStdString(list));
    if (!query.exec())
        return Fail(query);
    if (!query.next())
        return Refuse_Request(Filled(T::List_Unknown, list));
    const qlonglong list_id = query.value(0).toLongLong();
    for (const int64_t line : lines) {
        // Without a file name a line number may match records of several files. The refusal below
        // then lists those files.
        query.prepare("SELECT list_records.id, state, list_files.file_name, chip_id FROM list_records"
                      " JOIN list_files ON list_files.id = list_records.file_id"
                      " WHERE list_records.list_id = ? AND line = ?"
                      + QString(file.empty() ? "" : " AND list_files.file_name = ?"));
        query.addBindValue(list_id);
        query.addBindValue(qlonglong(line));
        if (!file.empty())
            query.addBindValue(QString::fromStdString(file));
        if (!query.exec())
            return Fail(query);
        std::vector<std::tuple<qlonglong, QString, QString, qlonglong>> found;
        while (query.next())
            found.emplace_back(query.value(0).toLongLong(), query.value(1).toString(), query.value(2).toString(),
                               query.value(3).toLongLong());
        // The result is finished before the query is prepared again for the update.
        query.finish();
        if (found.empty())
            return Refuse_Request(Filled(T::List_No_Line, list, line, file.empty() ? "" : Filled(T::List_Of_File, file)));
        // More than one match is refused rather than guessed at, naming every file that holds the
        // line.
        if (found.size() > 1) {
            QStringList files;
            for (const auto& record : found)
                files << std::get<2>(record);
            return Refuse_Request(Filled(T::List_Line_In_Files, line, list, files.join(", ")));
        }
        const auto& [id, state, in_file, chip] = found.front();
        // A line listed twice is refused the second time, because its record is already withdrawn.
        // A given record's refusal names its chip; any other state is given by its text.
        if (state != Record_State::Free)
            return Refuse_Request(Filled(T::List_Not_Free, line, in_file,
                                         state == Record_State::Given ? Filled(T::List_Given_To, chip) : state.toStdString()));
        query.prepare("UPDATE list_records SET state = 'withdrawn', reason = ?, changed = ? WHERE id = ?");
        query.addBindValue(QString::fromStdString(reason));
        query.addBindValue(Now());
        query.addBindValue(id);
        if (!query.exec())
            return Fail(query);
    }
    QStringList numbers;
    // The lines are listed as given, duplicates included.
    for (const int64_t line : lines)
        numbers << QString::number(line);
    Trail_Row withdrawn = Trail_Row_Of({"list_withdrawn",
                                        Filled(T::Trail_List_Withdrawn, list, numbers.join(", "),
                                               file.empty() ? "" : Filled(T::List_Of_File, file)),
                                        "", "", "", Record_State::Free, Record_State::Withdrawn, reason});
    return Append_Trail(withdrawn) && Commit();
}

// Counts at most limit of the list's free records: a look that reads no more of them.
static const char* const Free_Up_To =
    "SELECT count(*) FROM (SELECT 1 FROM list_records WHERE list_id = ? AND state = 'free' LIMIT ?) AS free";

// Opened is rebuilt from the chip's fields. A list named by several fields is read once, its Uses
// counting those fields. Each list is refused when unknown, spent, or unfit for a field, and a
// note is given when its free records are below the mark. Otherwise the mark record is kept for
// Take_Records to warn on.
bool Production_Log::Open_Lists(const std::vector<Chip_Field>& fields, std::vector<std::string>& notes)
{
    const Server_Watch::Call watched(Db->Watch.get(), Db->Db);
    Opened.clear();
    for (const Chip_Field& field : fields) {
        if (field.Source != Field_Source::List)
            continue;
        // A list used again is still checked against this field, whose place may differ from the
        // earlier field's.
        if (const auto known = Opened.find(field.List); known != Opened.end()) {
            ++known->second.Uses;
            if (!Fits(known->second, field))
                return false;
            continue;
        }
        Opened_List list;
        list.Name = field.List;
        list.Uses = 1;
        QSqlQuery query(Db->Db);
        // The total is the sum of the records of all the list's files. A list with no files gives
        // NULL, which reads as 0.
        query.prepare("SELECT lists.id, secret, (SELECT sum(records) FROM list_files WHERE list_id = lists.id)"
                      " FROM lists WHERE name = ?");
        query.addBindValue(QString::fromStdString(list.Name));
        if (!query.exec())
            return Fail(query);
        if (!query.next())
            return Refuse_Request(Filled(T::List_Unknown, list.Name));
        list.Id = query.value(0).toLongLong();
        list.Secret = query.value(1).toInt() != 0;
        list.Records = query.value(2).toLongLong();
        // Nearly spent below 1% of its records, or below 10 in a small list.
        const int64_t mark = std::max<int64_t>(10, list.Records / 100 + (list.Records % 100 != 0));
        query.prepare(Free_Up_To);
        query.addBindValue(qlonglong(list.Id));
        // Counting stops at the mark, so free is at most mark and the count never reads further
        // into a large list.
        query.addBindValue(qlonglong(mark));
        if (!query.exec() || !query.next())
            return Fail(query);
        const int64_t free = query.value(0).toLongLong();
        query.finish();
        if (free == 0)
            return Short_Of(Filled(T::List_Spent, list.Name, list.Records));
        // Below the mark, the note is given now and no mark record is looked up.
        if (free < mark) {
            notes.push_back(Filled(T::List_Low, list.Name, free, list.Records));
        } else {
            // The record whose taking leaves fewer than the mark free: records go in their order.
            query.prepare("SELECT id FROM list_records WHERE list_id = ? AND state = 'free' ORDER BY id DESC LIMIT 1 OFFSET ?");
            query.addBindValue(qlonglong(list.Id));
            query.addBindValue(qlonglong(mark - 1));
            if (!query.exec() || !query.next())
                return Fail(query);
            list.Mark = query.value(0).toLongLong();
        }
        if (!Fits(list, field))
            return false;
        Opened[list.Name] = std::move(list);
    }
    return true;
}

// Whether every free record of the list fits the field: from what its files' values are
// like, and only where that cannot tell, from the free records themselves, the first that
// does not fit refused by its line.
bool Production_Log::Fits(const Opened_List& list, const Chip_Field& field)
{
    const Serial_Field& place = field.Place;
    const bool raw = place.Form == Serial_Form::Raw;
    bool fit = false;
    const bool read = Select("SELECT count(*), count(raw_bytes_least), min(raw_bytes_least), max(raw_bytes_most),"
                             " count(number_most), max(number_most) FROM list_files WHERE list_id = ?",
                             {qlonglong(list.Id)}, [&](const QSqlQuery& row) {
                                 const qlonglong files = row.value(0).toLongLong();
                                 // count(column) counts only non-null values, so it equals the
                                 // file count only when no file lacks that shape. With a 4-byte
                                 // raw field, files whose values run from 4 to 4 bytes fit here;
                                 // one file of 3-byte values sends the list to the scan.
                                 fit = raw ? row.value(1).toLongLong() == files && row.value(2).toInt() == place.Bytes
                                                 && row.value(3).toInt() == place.Bytes
                                           : row.value(4).toLongLong() == files
                                                 && uint64_t(row.value(5).toLongLong()) <= Largest_Serial(place);
                             });
    if (!read)
        return false;
    if (fit)
        return true;
    std::string refusal;
    const bool looked = Select(
        "SELECT list_records.line, list_files.file_name, " + QString(list.Secret ? "held.value" : "list_records.value")
            + " FROM list_records JOIN list_files ON list_files.id = list_records.file_id"
            + (list.Secret ? " JOIN " + Secret_Values()
                                 + " AS held ON held.file_id = list_records.file_id AND held.line = list_records.line"
                           : QString())
            + " WHERE list_records.list_id = ? AND state = 'free' ORDER BY list_records.id",
        {qlonglong(list.Id)}, [&](const QSqlQuery& row) {
            std::string why;
            // Only the first record that does not fit is kept, though the select still reads every
            // free row.
            if (refusal.empty() && !List_Value_Bytes(place, row.value(2).toString().toStdString(), why, !list.Secret))
                refusal = Filled(T::List_Record_Unfit, list.Name, row.value(0).toLongLong(), row.value(1).toString(), why);
        });
    if (!looked)
        return false;
    return refusal.empty() || Refuse_Request(refusal);
}

// Each opened list needs chips times Uses free records. Only the first list found short is named
// in short_of, with the result still true; false means a select failed. For example, 50 chips with
// two fields on a list need 100, and 80 free gives a shortage of 80 against 100.
bool Production_Log::Enough_Records(int64_t chips, std::string& short_of)
{
    const Server_Watch::Call watched(Db->Watch.get(), Db->Db);
    short_of.clear();
    for (const auto& [name, list] : Opened) {
        const int64_t needed = chips * list.Uses;
        int64_t free = 0;
        if (!Select(Free_Up_To, {qlonglong(list.Id), qlonglong(needed)},
                    [&](const QSqlQuery& row) { free = row.value(0).toLongLong(); }))
            return false;
        if (free < needed) {
            short_of = Filled(T::List_Short, name, free, needed);
            return true;
        }
    }
    return true;
}

// File names are cached per opened list, an empty name from a failed select included.
std::string Production_Log::File_Name(Opened_List& list, int64_t file_id)
{
    if (const auto known = list.Files.find(file_id); known != list.Files.end())
        return known->second;
    std::string name;
    Select("SELECT file_name FROM list_files WHERE id = ?", {qlonglong(file_id)},
           [&](const QSqlQuery& row) { name = row.value(0).toString().toStdString(); });
    return list.Files[file_id] = name;
}

// Inside the chip's transaction, its row begun: each field's value (the number, the date
// at started in the station's local time, the list's next free record), its bytes, and a
// row of chip_fields for each. PostgreSQL takes the first free record no other station
// holds, so that stations never queue on one; the unique index on the record given has
// the last word on both engines.
bool Production_Log::Take_Records(int64_t chip_id, const Chip_Start& chip, const std::optional<uint64_t>& serial,
                                  const QDateTime& started, Begun_Chip& begun)
{
    const QString take =
        QString("UPDATE list_records SET state = 'given', chip_id = ?, changed = ? WHERE id = (SELECT id FROM list_records"
                " WHERE list_id = ? AND state = 'free' ORDER BY id LIMIT 1%1) RETURNING id, file_id, line, value, sha256_8")
            .arg(Db->Postgres ? " FOR UPDATE SKIP LOCKED" : "");
    QVariantList rows;
    // The date fields use the day of started in local time, so every date field of one chip gets
    // the same day.
    const QDate today = started.toLocalTime().date();
    for (const Chip_Field& field : chip.Fields) {
        Field_Value value;
        value.Name = Field_Name(field);
        value.Field = Chip_Field_Text(field);
        Field_Stamp stamp;
        stamp.Address = field.Place.Address;
        // record stays a typed null for serial and date fields, leaving their record_id column
        // null.
        QVariant record = QVariant(QMetaType(QMetaType::LongLong));
        switch (field.Source) {
        case Field_Source::Serial:
            if (!serial)
                return Fail(Filled(T::Field_Without_Counter, value.Field));
            value.Value = std::to_string(*serial);
            stamp.Bytes = Serial_Bytes(field.Place, *serial);
            break;
        case Field_Source::Date: {
            value.Value = Date_Code_Text(field.Date, today);
            stamp.Bytes = Serial_Bytes(field.Place, Date_Code(field.Date, today));
            break;
        }
        case Field_Source::List: {
            const auto opened = Opened.find(field.List);
            if (opened == Opened.end())
                return Fail(Filled(T::List_Unknown, field.List));
            Opened_List& list = opened->second;
            QSqlQuery* taken = Prepared(take);
            if (!taken)
                return false;
            QSqlQuery& query = *taken;
            query.bindValue(0, qlonglong(chip_id));
            query.bindValue(1, Log_Time_Text(started));
            query.bindValue(2, qlonglong(list.Id));
            if (!query.exec())
                return Fail(query);
            // No row means no free record is left for this chip, even though Open_Lists found some
            // earlier.
            if (!query.next())
                return Short_Of(Filled(T::List_Spent, list.Name, list.Records));
            const qlonglong id = query.value(0).toLongLong(), file_id = query.value(1).toLongLong();
            record = id;
            value.Line = query.value(2).toLongLong();
            value.File = File_Name(list, file_id);
            // A secret list's value column is empty, so the value is read from the Secret_Values()
            // table by file and line. value.Value stays empty, and chip_fields stores no value for
            // it.
            std::string held = query.value(3).toString().toStdString();
            value.Sha256_8 = query.value(4).toString().toStdString();
            query.finish();
            if (list.Secret) {
                QSqlQuery* secret = Prepared("SELECT value FROM " + Secret_Values() + " WHERE file_id = ? AND line = ?");
                if (!secret)
                    return false;
                secret->bindValue(0, file_id);
                secret->bindValue(1, qlonglong(value.Line));
                if (!secret->exec() || !secret->next())
                    return Fail(*secret);
                held = secret->value(0).toString().toStdString();
                secret->finish();
            } else {
                value.Value = held;
            }
            std::string why;
            const std::optional<std::vector<uint8_t>> bytes = List_Value_Bytes(field.Place, held, why, !list.Secret);
            if (!bytes)
                return Refuse_Request(Filled(T::List_Record_Unfit, list.Name, value.Line, value.File, why));
            stamp.Bytes = *bytes;
            stamp.Secret = list.Secret;
            // Reaching the mark record, which Open_Lists chose, adds one low note to this chip,
            // with every free record counted. A failed count leaves free at 0.
            if (id == list.Mark) {
                int64_t free = 0;
                Select(Free_Up_To, {qlonglong(list.Id), std::numeric_limits<qlonglong>::max()},
                       [&](const QSqlQuery& row) { free = row.value(0).toLongLong(); });
                const std::string low = Filled(T::List_Low, list.Name, free, list.Records);
                begun.Note += (begun.Note.empty() ? "" : "; ") + low;
            }
            break;
        }
        }
        // Nine values are bound per field, in the insert's column order. Empty texts and a zero
        // line become typed nulls. The position is the field's place counting from 1 when begun
        // starts with no fields.
        rows << qlonglong(chip_id) << int(begun.Fields.size() + 1) << QString::fromStdString(value.Name)
             << QString::fromStdString(value.Field)
             << (value.Value.empty() ? QVariant(QMetaType(QMetaType::QString)) : QString::fromStdString(value.Value))
             << record << (value.File.empty() ? QVariant(QMetaType(QMetaType::QString)) : QString::fromStdString(value.File))
             << (value.Line ? QVariant(qlonglong(value.Line)) : QVariant(QMetaType(QMetaType::LongLong)))
             << (value.Sha256_8.empty() ? QVariant(QMetaType(QMetaType::QString)) : QString::fromStdString(value.Sha256_8));
        begun.Fields.push_back(std::move(value));
        begun.Stamps.push_back(std::move(stamp));
    }
    // A chip without fields writes no chip_fields rows.
    if (begun.Fields.empty())
        return true;
    // Every field's row in one statement: a chip's take costs a round trip or two, not one a field.
    QSqlQuery* insert = Prepared("INSERT INTO chip_fields (chip_id, position, name, field, value, record_id, list_file,"
                                 " line, sha256_8) VALUES "
                                 + Value_Rows("(?, ?, ?, ?, ?, ?, ?, ?, ?)", int(begun.Fields.size())));
    if (!insert)
        return false;
    for (int i = 0; i < rows.size(); ++i)
        insert->bindValue(i, rows[i]);
    return insert->exec() || Fail(*insert);
}

// A chip's records once it has ended: a chip that passed keeps them; one that failed spends
// them, unless its list takes a record back when nothing of it was written (no write began).
bool Production_Log::Settle_Records(int64_t chip_id, const Chip_End& end)
{
    const bool written = std::any_of(end.Operations.begin(), end.Operations.end(),
                                     [](const Operation_Result& operation) { return operation.Operation == "write"; });
    QSqlQuery query(Db->Db);
    query.prepare("SELECT chip_fields.position, chip_fields.record_id, lists.rule FROM chip_fields"
                  " JOIN list_records ON list_records.id = chip_fields.record_id JOIN lists ON lists.id = list_records.list_id"
                  " WHERE chip_fields.chip_id = ?");
    query.addBindValue(qlonglong(chip_id));
    if (!query.exec())
        return Fail(query);
    std::vector<std::tuple<int, qlonglong, bool>> records; // position, record, given back
    while (query.next()) {
        const bool again = Parse_List_Rule(query.value(2).toString().toStdString()) == List_Rule::Again_If_Unwritten;
        records.emplace_back(query.value(0).toInt(), query.value(1).toLongLong(), !end.Passed && again && !written);
    }
    query.finish();
    for (const auto& [position, record, given_back] : records) {
        if (given_back) {
            // The positions given back are added to Given_Back; this method does not clear it.
            Given_Back.insert(position);
            // The chip's row keeps what it was given; the record no longer names it.
            query.prepare("UPDATE chip_fields SET record_id = NULL, returned = 1 WHERE chip_id = ? AND position = ?");
            query.addBindValue(qlonglong(chip_id));
            query.addBindValue(position);
            if (!query.exec())
                return Fail(query);
        }
        // A withdrawn record is left as it is. A passed chip's record stays given, a record given
        // back becomes free with no chip, and any other becomes spent, still naming the chip.
        query.prepare("UPDATE list_records SET state = ?, chip_id = ?, changed = ? WHERE id = ? AND state <> 'withdrawn'");
        query.addBindValue(QString(end.Passed ? Record_State::Given : given_back ? Record_State::Free : Record_State::Spent));
        query.addBindValue(given_back ? QVariant(QMetaType(QMetaType::LongLong)) : QVariant(qlonglong(chip_id)));
        query.addBindValue(Now());
        query.addBindValue(record);
        if (!query.exec())
            return Fail(query);
    }
    return true;
}

// A chip whose run ended without it: whether any of its records was written is not known,
// so none goes back.
bool Production_Log::Spend_Records(int64_t chip_id)
{
    QSqlQuery query(Db->Db);
    query.prepare("UPDATE list_records SET state = 'spent', changed = ? WHERE state = 'given'"
                  " AND id IN (SELECT record_id FROM chip_fields WHERE chip_id = ?)");
    query.addBindValue(Now());
    query.addBindValue(qlonglong(chip_id));
    return query.exec() || Fail(query);
}

} // namespace kvd
