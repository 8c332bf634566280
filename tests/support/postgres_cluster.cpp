/*
 * Runs a throwaway PostgreSQL cluster in a temporary folder, using the newest installed server.
 * initdb creates it with trust authentication, or scram-sha-256 when a password is given, and
 * pg_ctl starts it listening on a Unix socket only. When the test runs as root, the folder and
 * password file are handed to nobody and the server tools run as nobody. Freeze and Thaw stop and
 * continue the server's processes to imitate a hung server. Problem holds the text of the latest
 * failure.
 */
#include "postgres_cluster.h"

#include "other_user.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QUrl>

#include <csignal>
#include <unistd.h>

namespace kvd::test {

namespace {

// The newest server installed under /usr/lib/postgresql.
QString Server_Bin()
{
    const QStringList versions = QDir("/usr/lib/postgresql").entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    QString newest;
    // Versions are compared as integers, so "16" beats "9"; a name that is not a number counts as
    // 0.
    for (const QString& version : versions)
        if (newest.isEmpty() || version.toInt() > newest.toInt())
            newest = version;
    return newest.isEmpty() ? QString() : "/usr/lib/postgresql/" + newest + "/bin";
}

// The server refuses to run as root; tests run as root on a fresh CI machine.
bool As_Nobody() { return geteuid() == 0; }

} // namespace

Postgres_Cluster::Postgres_Cluster(const QString& password) : Password(password)
{
    Bin = Server_Bin();
    if (Bin.isEmpty() || !Folder.isValid()) {
        Problem = "no PostgreSQL server under /usr/lib/postgresql (scripts/setup.sh installs it)";
        return;
    }
    Data = Folder.filePath("data");
    // The port only names the socket file; the socket lies in the cluster's own folder.
    Socket = Folder.path();
    // Under root the folder itself must belong to nobody, so the server running as nobody can
    // create its data folder and socket there.
    if (!Hand_To_Owner(Socket))
        return;
    QStringList initdb{"-D", Data, "-U", User, "--no-sync", "-E", "UTF8", "--auth=trust"};
    if (!Password.isEmpty()) {
        QFile file(Folder.filePath("password"));
        if (!file.open(QIODevice::WriteOnly) || file.write(Password.toUtf8() + '\n') <= 0) {
            Problem = "cannot write " + file.fileName();
            return;
        }
        file.close();
        if (!Hand_To_Owner(file.fileName()))
            return;
        // Replaces the trust option, the list's last entry, and sets the superuser's password from
        // the file.
        initdb.last() = "--auth=scram-sha-256";
        initdb << "--pwfile" << file.fileName();
    }
    // The server starts only if initdb succeeded; otherwise Problem is set and Started stays
    // false.
    if (Run("initdb", initdb))
        Start();
}

Postgres_Cluster::~Postgres_Cluster() { Stop(); }

bool Postgres_Cluster::Hand_To_Owner(const QString& path)
{
    if (!As_Nobody() || chown(path.toLocal8Bit().constData(), Nobody_Uid, Nobody_Gid) == 0)
        return true;
    Problem = "cannot hand " + path + " to nobody";
    return false;
}

bool Postgres_Cluster::Start()
{
    // -w waits up to 60 s for startup. An empty listen_addresses turns TCP off, leaving the socket
    // in Socket, whose file name carries Port.
    Started = Run("pg_ctl", {"-D", Data, "-l", Folder.filePath("server.log"), "-w", "-t", "60", "-o",
                             QString("-k %1 -p %2 -c listen_addresses=''").arg(Socket).arg(Port), "start"});
    return Started;
}

bool Postgres_Cluster::Restart()
{
    // Started is cleared before starting again, so a failed start leaves the cluster marked as
    // stopped.
    if (!Started || !Run("pg_ctl", {"-D", Data, "-m", "fast", "-w", "stop"}))
        return false;
    Started = false;
    return Start();
}

bool Postgres_Cluster::Freeze()
{
    // The server's main process is the first line of its pid file; the others are its children.
    QFile pid_file(QDir(Data).filePath("postmaster.pid"));
    const qint64 main = pid_file.open(QIODevice::ReadOnly) ? pid_file.readLine().trimmed().toLongLong() : 0;
    if (!Started || main <= 0) {
        Problem = "no running server to freeze";
        return false;
    }
    // Frozen holds the main process and its direct children, whose parent field is main.
    Frozen = {main};
    for (const QString& entry : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat("/proc/" + entry + "/stat");
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // pid (name) state ppid …: the name may hold spaces, so fields are counted after its ')'.
        const QByteArray text = stat.readAll();
        // After ") " the first field is the state and the second is the parent pid.
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields[1].toLongLong() == main)
            Frozen << entry.toLongLong();
    }
    for (qint64 pid : Frozen)
        kill(pid_t(pid), SIGSTOP);
    return true;
}

void Postgres_Cluster::Thaw()
{
    for (qint64 pid : Frozen)
        kill(pid_t(pid), SIGCONT);
    Frozen.clear();
}

void Postgres_Cluster::Stop()
{
    // Stopped processes are continued first so the immediate shutdown can reach them.
    Thaw();
    if (Started)
        Run("pg_ctl", {"-D", Data, "-m", "immediate", "-w", "stop"});
    Started = false;
}

QString Postgres_Cluster::Create_Database(const QString& name)
{
    // psql runs as the test's own user, connecting over the socket as User. Any failure returns an
    // empty string.
    if (!Started || !Run("psql", {"-h", Socket, "-p", QString::number(Port), "-U", User, "-d", "postgres", "-q",
                                  "-v", "ON_ERROR_STOP=1", "-c", "CREATE DATABASE " + name},
                         false))
        return {};
    // The socket path is percent-encoded into the host part, so "/tmp/x" becomes "%2Ftmp%2Fx".
    return QString("postgresql://%1@%2:%3/%4")
        .arg(User, QString::fromLatin1(QUrl::toPercentEncoding(Socket)), QString::number(Port), name);
}

bool Postgres_Cluster::Run(const QString& tool, const QStringList& arguments, bool as_owner)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setWorkingDirectory(Folder.path()); // nobody may not enter the test's own folder
    if (!Password.isEmpty()) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Tools that connect to the server authenticate with PGPASSWORD.
        environment.insert("PGPASSWORD", Password);
        process.setProcessEnvironment(environment);
    }
    const QString program = Bin + '/' + tool;
    if (as_owner && As_Nobody())
        process.setChildProcessModifier(Become_Nobody);
    process.start(program, arguments);
    // Success means a normal exit with code 0 within two minutes. Output is merged, so Problem
    // carries the tool's own messages.
    if (process.waitForFinished(120000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
        return true;
    Problem = tool + " failed: " + QString::fromLocal8Bit(process.readAll()).trimmed();
    return false;
}

} // namespace kvd::test
