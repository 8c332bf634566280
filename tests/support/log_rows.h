// The production log's rows as a test sees them, through a connection of its own: what
// kvd738 recorded, read without the program's code.
#pragma once
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace kvd::test {

struct Chip_Row {
    QString Port, Status, Failing_Operation;
    qint64 Serial = -1; // -1: none
    QString Cause;      // a failed chip's, "" for any other
};

class Log_Rows {
public:
    // An SQLite file.
    explicit Log_Rows(const QString& file) : Name(Next_Name())
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", Name);
        db.setDatabaseName(file);
        Open(db);
    }
    // A database of a PostgreSQL server on a socket folder.
    Log_Rows(const QString& socket_folder, int port, const QString& user, const QString& database) : Name(Next_Name())
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QPSQL", Name);
        db.setHostName(socket_folder);
        db.setPort(port);
        db.setUserName(user);
        db.setDatabaseName(database);
        Open(db);
    }
    ~Log_Rows()
    {
        QSqlDatabase::database(Name, false).close();
        QSqlDatabase::removeDatabase(Name);
    }
    Log_Rows(const Log_Rows&) = delete;
    Log_Rows& operator=(const Log_Rows&) = delete;

    std::vector<Chip_Row> Chips() const
    {
        std::vector<Chip_Row> rows;
        QSqlQuery query(QSqlDatabase::database(Name));
        EXPECT_TRUE(query.exec("SELECT port, status, failing_operation, serial, cause FROM chips ORDER BY id"))
            << query.lastError().text().toStdString();
        while (query.next())
            rows.push_back({query.value(0).toString(), query.value(1).toString(), query.value(2).toString(),
                            query.value(3).isNull() ? -1 : query.value(3).toLongLong(), query.value(4).toString()});
        return rows;
    }
    std::set<qint64> Spoiled() const
    {
        std::set<qint64> numbers;
        QSqlQuery query(QSqlDatabase::database(Name));
        EXPECT_TRUE(query.exec("SELECT number FROM spoiled_numbers")) << query.lastError().text().toStdString();
        while (query.next())
            numbers.insert(query.value(0).toLongLong());
        return numbers;
    }
    // The connection's name, for a test that works on the log through it.
    const QString& Connection_Name() const { return Name; }
    // Each chip's image_override, in the order the chips began.
    std::vector<int> Image_Overrides() const
    {
        std::vector<int> flags;
        QSqlQuery query(QSqlDatabase::database(Name));
        EXPECT_TRUE(query.exec("SELECT image_override FROM chips ORDER BY id")) << query.lastError().text().toStdString();
        while (query.next())
            flags.push_back(query.value(0).toInt());
        return flags;
    }
    // How many chips have the status; -1 when the log cannot be read.
    int Count(const QString& status) const
    {
        QSqlQuery query(QSqlDatabase::database(Name));
        query.prepare("SELECT count(*) FROM chips WHERE status = ?");
        query.addBindValue(status);
        return query.exec() && query.next() ? query.value(0).toInt() : -1;
    }

private:
    static QString Next_Name()
    {
        static int made = 0;
        return QString("test_log_rows_%1").arg(++made);
    }
    static void Open(QSqlDatabase& db) { EXPECT_TRUE(db.open()) << db.lastError().text().toStdString(); }

    QString Name;
};

} // namespace kvd::test
