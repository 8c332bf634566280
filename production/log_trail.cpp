// The log's trail: every act that changes what the line does or what it has done, each row
// chained to the one before by its SHA-256, and the walk that finds a row changed, removed
// or put in between.
#include "log_internals.h"

#include "production_text_fill.h"
#include "production_texts.h"

#include <QCryptographicHash>
#include <QDate>
#include <QDateTime>
#include <QSqlQuery>
#include <QSysInfo>
#include <QVariant>

namespace kvd {

namespace T = Production_Texts;

namespace {

// The first row's previous hash.
const QString Genesis(64, '0');
// Serialises the chain's end between the stations of a PostgreSQL log.
constexpr qint64 Trail_Lock_Key = 0x6b7664747261; // "kvdtra"

const QString Columns = "position, time, station, user_name, \"operator\", supervisor, port, kind, text, value_before,"
                        " value_after, reason, chip_id, previous_hash, hash";

Trail_Row Row_Of(const QSqlQuery& query)
{
    int column = 0;
    const auto next = [&] { return query.value(column++).toString().toStdString(); };
    Trail_Row row;
    row.Position = query.value(column++).toLongLong();
    row.Time = next();
    row.Station = next();
    row.User = next();
    row.Act.Operator = next();
    row.Act.Supervisor = next();
    row.Act.Port = next();
    row.Act.Kind = next();
    row.Act.Text = next();
    row.Act.Before = next();
    row.Act.After = next();
    row.Act.Reason = next();
    // PostgreSQL gives a NULL number as 0.
    const QVariant chip = query.value(column++);
    row.Chip = chip.isNull() ? std::string() : chip.toString().toStdString();
    row.Previous_Hash = next();
    row.Hash = next();
    return row;
}

std::string Named(const Trail_Row& row) { return Filled(T::Trail_Row_Named, row.Time, row.Act.Kind); }

} // namespace

std::string Trail_Hash(const Trail_Row& row)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // Each field with its length before it, so that no two rows' fields run together alike.
    for (const std::string& field :
         {row.Time, row.Station, row.User, row.Act.Operator, row.Act.Supervisor,
          row.Act.Port, row.Act.Kind, row.Act.Text, row.Act.Before, row.Act.After, row.Act.Reason, row.Chip,
          row.Previous_Hash}) {
        hash.addData(QByteArray::number(qsizetype(field.size())) + ':');
        hash.addData(QByteArrayView(field.data(), qsizetype(field.size())));
    }
    return hash.result().toHex().toStdString();
}

QString Production_Log::Station_Name() const
{
    return Station.empty() ? QSysInfo::machineHostName() : QString::fromStdString(Station);
}

Trail_Row Production_Log::Trail_Row_Of(const Trail_Act& act) const
{
    Trail_Row row;
    row.Time = Now().toStdString();
    row.Station = Station_Name().toStdString();
    row.User = System_User();
    row.Act = act;
    return row;
}

// The lock goes with the transaction: the row before is the last committed one. SQLite's
// transaction holds the whole log already.
bool Production_Log::Lock_Trail()
{
    QSqlQuery query(Db->Db);
    return !Db->Postgres || Exec_Lock(query, "SELECT pg_advisory_xact_lock(?)", Trail_Lock_Key) || Fail(query);
}

bool Production_Log::Append_Trail(Trail_Row& row)
{
    if (!Lock_Trail())
        return false;
    QSqlQuery query(Db->Db);
    if (!query.exec("SELECT position, hash FROM trail ORDER BY position DESC LIMIT 1"))
        return Fail(query);
    row.Position = query.next() ? query.value(0).toLongLong() + 1 : 1;
    row.Previous_Hash = (row.Position > 1 ? query.value(1).toString() : Genesis).toStdString();
    row.Hash = Trail_Hash(row);
    query.finish();
    query.prepare("INSERT INTO trail (" + Columns + ") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    query.addBindValue(qlonglong(row.Position));
    for (const std::string* field :
         {&row.Time, &row.Station, &row.User, &row.Act.Operator, &row.Act.Supervisor, &row.Act.Port, &row.Act.Kind,
          &row.Act.Text, &row.Act.Before, &row.Act.After, &row.Act.Reason})
        query.addBindValue(QString::fromStdString(*field));
    query.addBindValue(row.Chip.empty() ? QVariant(QMetaType(QMetaType::LongLong)) : QVariant(std::stoll(row.Chip)));
    query.addBindValue(QString::fromStdString(row.Previous_Hash));
    query.addBindValue(QString::fromStdString(row.Hash));
    return query.exec() || Fail(query);
}

bool Production_Log::Record_Act(const Trail_Act& act)
{
    const Server_Watch::Call watched(Db->Watch.get(), Db->Db);
    if (!Begin())
        return false;
    Trail_Row row = Trail_Row_Of(act);
    return Append_Trail(row) && Commit();
}

bool Production_Log::Trail(const Report_Filter& filter, const std::function<void(const Trail_Row&)>& row)
{
    const Qt::TimeSpec zone = filter.Utc ? Qt::UTC : Qt::LocalTime;
    const auto start_of = [&](const std::string& day, int later) {
        return Log_Time_Text(QDate::fromString(QString::fromStdString(day), Qt::ISODate).addDays(later).startOfDay(zone));
    };
    const QString from = filter.Since.empty() ? QString("") : start_of(filter.Since, 0);
    const QString until = filter.Until.empty() ? QString("9999") : start_of(filter.Until, 1);
    return Select("SELECT " + Columns + " FROM trail WHERE time >= ? AND time < ? ORDER BY position, id", {from, until},
                  [&](const QSqlQuery& query) { row(Row_Of(query)); });
}

// In the chain's order: each row must give its own hash and name the hash of the row before
// it. The first fault found is the verdict, told by what the rows around it still say: a row
// the next one passes over was put in between; a gap in the places, a row removed.
std::optional<Trail_Verdict> Production_Log::Verify_Trail()
{
    Trail_Verdict verdict;
    if (Version < 5) {
        verdict.Text = Filled(T::Trail_None, Db->Shown, Version);
        return verdict;
    }
    std::optional<Trail_Row> before, two_before;
    const auto fault = [&](const Trail_Row& row) -> std::string {
        if (Trail_Hash(row) != row.Hash)
            return Filled(T::Trail_Changed, row.Position, Named(row));
        if (row.Previous_Hash == (before ? before->Hash : Genesis.toStdString()))
            return {};
        if (!before)
            return Filled(T::Trail_First_Removed, row.Position, Named(row));
        if (two_before ? row.Previous_Hash == two_before->Hash : row.Previous_Hash == Genesis.toStdString())
            return Filled(T::Trail_Inserted, before->Position, Named(*before), row.Position);
        if (row.Position > before->Position + 1)
            return Filled(T::Trail_Removed, before->Position + 1, row.Position, Named(row), before->Position);
        return Filled(T::Trail_Broken, row.Position, Named(row), before->Position);
    };
    const bool read = Select("SELECT " + Columns + " FROM trail ORDER BY position, id", {}, [&](const QSqlQuery& query) {
        if (!verdict.Text.empty())
            return;
        const Trail_Row row = Row_Of(query);
        ++verdict.Rows;
        verdict.Text = fault(row);
        two_before = std::move(before);
        before = row;
    });
    if (!read)
        return std::nullopt;
    if (!verdict.Text.empty())
        return verdict;
    verdict.Holds = before.has_value();
    verdict.Last_Hash = before ? before->Hash : "";
    verdict.Text = before ? Filled(T::Trail_Holds, before->Position, before->Hash) : T::Trail_Empty;
    return verdict;
}

} // namespace kvd
