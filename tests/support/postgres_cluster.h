// A PostgreSQL server of a test's own: a cluster made by initdb in a temporary folder,
// started by pg_ctl on a Unix socket in that folder only (no TCP), and stopped when the
// object goes, whatever the test's outcome. Run as root, the server runs as nobody.
#pragma once
#include <QString>
#include <QList>
#include <QStringList>
#include <QTemporaryDir>

namespace kvd::test {

class Postgres_Cluster {
public:
    // Makes and starts the cluster; Error() says why when it could not. With a password,
    // every connection must give it (scram-sha-256); without one, none is asked.
    explicit Postgres_Cluster(const QString& password = {});
    ~Postgres_Cluster();
    Postgres_Cluster(const Postgres_Cluster&) = delete;
    Postgres_Cluster& operator=(const Postgres_Cluster&) = delete;

    bool Running() const { return Started; }
    // Where the server's socket is, and its port (the socket's name): for a test's own
    // connection beside the program's.
    const QString& Socket_Folder() const { return Socket; }
    static constexpr int Port = 5432;
    const QString& Error() const { return Problem; }

    // A fresh database; its postgresql:// address (the socket folder as the host), or ""
    // with Error() set.
    QString Create_Database(const QString& name);
    // The server ends at once, as a crashed or unplugged server would for its clients.
    void Stop();
    // Starts the stopped server again on the same data; false with Error() set when it did not.
    bool Start();
    // Restarts the server as its administrator does: every session is ended ("terminating
    // connection due to administrator command"), and the server is back when it returns.
    bool Restart();
    // Stops every process of the server where it stands (SIGSTOP), as a hung server:
    // connections stay open, the kernel takes what is sent, nothing answers. Thaw lets
    // them go on; the server is thawed before it is stopped.
    bool Freeze();
    void Thaw();

    static constexpr const char* User = "kvd";

private:
    bool Run(const QString& tool, const QStringList& arguments, bool as_owner = true);
    bool Hand_To_Owner(const QString& path);

    QTemporaryDir Folder;
    QString Bin, Data, Socket, Password, Problem;
    bool Started = false;
    QList<qint64> Frozen;
};

} // namespace kvd::test
