// What happens at a line beside its chips, recorded with the station and the time, in the
// line's events and its trail; kept in the station's journal while the log cannot take it.
#include "log_internals.h"

#include "chip_journal.h"
#include "production_text_fill.h"
#include "production_texts.h"

#include <QSqlQuery>
#include <QVariant>

namespace kvd {

bool Production_Log::Record_Line_Event(const Line_Event& event)
{
    const Server_Watch::Call watched(Db->Watch.get(), Db->Db);
    Kept_Note.clear();
    const Kept_Event kept{Now().toStdString(), Station_Name().toStdString(), System_User(), event};
    if (Write_Line_Event(kept, false))
        return true;
    std::string why;
    const std::string file = Keep_Event(Db->Shown, kept, why);
    Kept_Note = file.empty() ? Filled(Production_Texts::Event_Unwritable, event.Text, why)
                             : Filled(Production_Texts::Event_Kept, event.Text, file);
    return false;
}

// An event from the journal may be found by two connections of the station at once, or be
// written already by a start cut short before its file went: it is written once.
bool Production_Log::Write_Line_Event(const Kept_Event& kept, bool from_journal)
{
    if (!Begin())
        return false;
    const Line_Event& event = kept.Event;
    const QVariant operator_ =
        event.Operator.empty() ? QVariant(QMetaType(QMetaType::QString)) : QString::fromStdString(event.Operator);
    QSqlQuery query(Db->Db);
    if (from_journal) {
        if (!Lock_Trail())
            return false;
        query.prepare("SELECT count(*) FROM line_events WHERE time = ? AND station = ? AND port = ? AND kind = ?"
                      " AND text = ?");
        for (const std::string* value : {&kept.Time, &kept.Station, &event.Port, &event.Kind, &event.Text})
            query.addBindValue(QString::fromStdString(*value));
        if (!query.exec() || !query.next())
            return Fail(query);
        const bool there = query.value(0).toInt() > 0;
        query.finish();
        if (there)
            return Commit();
    }
    query.prepare("INSERT INTO line_events (time, station, port, kind, text, \"operator\") VALUES (?, ?, ?, ?, ?, ?)");
    for (const std::string* value : {&kept.Time, &kept.Station, &event.Port, &event.Kind, &event.Text})
        query.addBindValue(QString::fromStdString(*value));
    query.addBindValue(operator_);
    if (!query.exec())
        return Fail(query);
    Trail_Row row = Trail_Row_Of({event.Kind, event.Text, event.Port, event.Operator, event.Supervisor});
    row.Time = kept.Time;
    row.Station = kept.Station;
    row.User = kept.User;
    return Append_Trail(row) && Commit();
}

} // namespace kvd
