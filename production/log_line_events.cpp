// What happens at a line beside its chips, recorded with the station and the time.
#include "log_internals.h"

#include <QSqlQuery>
#include <QSysInfo>
#include <QVariant>

namespace kvd {

bool Production_Log::Record_Line_Event(const Line_Event& event)
{
    const Server_Watch::Call watched(Db->Watch.get(), Db->Db);
    if (!Begin())
        return false;
    QSqlQuery query(Db->Db);
    query.prepare("INSERT INTO line_events (time, station, port, kind, text, \"operator\") VALUES (?, ?, ?, ?, ?, ?)");
    query.addBindValue(Now());
    query.addBindValue(Station.empty() ? QSysInfo::machineHostName() : QString::fromStdString(Station));
    query.addBindValue(QString::fromStdString(event.Port));
    query.addBindValue(QString::fromStdString(event.Kind));
    query.addBindValue(QString::fromStdString(event.Text));
    query.addBindValue(event.Operator.empty() ? QVariant(QMetaType(QMetaType::QString)) : QString::fromStdString(event.Operator));
    if (!query.exec())
        return Fail(query);
    return Commit();
}

} // namespace kvd
