// A database of a test case's own on the test process's PostgreSQL server, and a
// connection to read it.
#pragma once
#include "log_rows.h"
#include "process_cluster.h"

#include <memory>

namespace kvd::test {

struct Server_Log {
    // name: the database's, followed by a number of its own for each case, however often it runs.
    explicit Server_Log(const QString& name) : Name(name + QString::number(++Made))
    {
        Postgres_Cluster& cluster = Process_Cluster();
        EXPECT_TRUE(cluster.Running()) << cluster.Error().toStdString();
        Location = cluster.Create_Database(Name);
        EXPECT_FALSE(Location.isEmpty()) << cluster.Error().toStdString();
        Connect();
    }
    // A fresh connection, after the server has been started again.
    void Connect()
    {
        Rows.reset();
        Rows = std::make_unique<Log_Rows>(Process_Cluster().Socket_Folder(), Postgres_Cluster::Port,
                                          Postgres_Cluster::User, Name);
    }
    static inline int Made = 0;
    QString Name, Location;
    std::unique_ptr<Log_Rows> Rows;
};

} // namespace kvd::test
