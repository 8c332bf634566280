/*
 * Runs kvd738-sim as a child process and reads what it reports: its pseudo-terminal from standard
 * output, its traffic from a log file, and answers from its control socket, with the log and the
 * socket both named after the port inside the link folder. The guards and Adapter_Boards build on
 * it, pointing the programs at temporary folders and linking each board's terminal under an
 * adapter name.
 */
#include "sim_process.h"

#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <gtest/gtest.h>

#include <csignal>

namespace kvd::test {

Sim_Process::Sim_Process(const QStringList& arguments, int port, const QString& folder)
{
    if (folder.isEmpty()) {
        Own_Folder = std::make_unique<QTemporaryDir>();
        Link_Folder = Own_Folder->path();
    } else {
        Link_Folder = folder;
    }
    Log = QDir(Link_Folder).filePath(QString("sim%1.log").arg(port));
    Control = QDir(Link_Folder).filePath(QString("sim%1.control").arg(port));
    // An old log from an earlier simulator on this port would otherwise be read as this run's
    // traffic.
    QFile::remove(Log);
    // Only standard output is captured, for the pty line; errors pass straight through to the
    // test's own output.
    Process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    Process.start(KVD738_SIM_PATH, arguments
                                       + QStringList{"--port", QString::number(port), "--link", Link_Folder, "--log",
                                                     Log, "--control", Control});
    QByteArray out;
    while (!out.contains("link:") && Process.waitForReadyRead(5000))
        out += Process.readAllStandardOutput();
    const qsizetype pty = out.indexOf("pty: ");
    if (pty < 0)
        ADD_FAILURE() << "kvd738-sim did not start: " << out.toStdString();
    else
        Pty_Path = QString::fromLocal8Bit(out.mid(pty + 5, out.indexOf('\n', pty) - pty - 5));
}

Sim_Process::~Sim_Process() { Stop(); }

void Sim_Process::Stop()
{
    if (Process.state() == QProcess::NotRunning)
        return;
    Process.terminate();
    if (!Process.waitForFinished(3000))
        Process.kill();
    Process.waitForFinished(3000);
}

bool Sim_Process::End_By_Signal(int signal)
{
    ::kill(pid_t(Process.processId()), signal);
    return Process.waitForFinished(3000) && Process.exitStatus() == QProcess::NormalExit && Process.exitCode() == 0;
}

void Sim_Process::Kill()
{
    Process.kill();
    Process.waitForFinished(3000);
}

void Sim_Process::Pause() { ::kill(pid_t(Process.processId()), SIGSTOP); }

void Sim_Process::Resume() { ::kill(pid_t(Process.processId()), SIGCONT); }

QStringList Sim_Process::Lines_Received() const { return Lines("<"); }

QStringList Sim_Process::Lines_Sent() const { return Lines(">"); }

QString Sim_Process::Socket_Command(const QString& line) const
{
    QLocalSocket socket;
    socket.connectToServer(Control);
    if (!socket.waitForConnected(5000))
        return {};
    socket.write((line + "\n").toUtf8());
    socket.waitForBytesWritten(5000);
    while (!socket.canReadLine() && socket.waitForReadyRead(5000)) {
    }
    // chopped(1) drops the answer's newline; a failed connection, or no full line within five
    // seconds, gives an empty string.
    return socket.canReadLine() ? QString::fromUtf8(socket.readLine()).chopped(1) : QString();
}

QStringList Sim_Process::Lines(const QByteArray& direction) const
{
    QFile file(Log);
    QStringList lines;
    if (!file.open(QIODevice::ReadOnly))
        return lines;
    for (const QByteArray& entry : file.readAll().split('\n')) {
        const QList<QByteArray> fields = entry.split(' ');
        // Fields are split on spaces, with the direction second and the text third; an entry with
        // just two fields gives an empty line.
        if (fields.size() >= 2 && fields[1] == direction)
            lines << QString::fromUtf8(fields.size() > 2 ? fields[2] : QByteArray());
    }
    return lines;
}

Variable_Guard::Variable_Guard(const char* name, const QString& value)
    : Name(name), Previous(qgetenv(name)), Had_Previous(qEnvironmentVariableIsSet(name))
{
    qputenv(Name, value.toLocal8Bit());
}

Variable_Guard::~Variable_Guard()
{
    if (Had_Previous)
        qputenv(Name, Previous);
    else
        qunsetenv(Name);
}

Adapter_Boards::Adapter_Boards(const QStringList& chips)
{
    // A folder of links to pseudo-terminals stands for /dev/serial/by-id.
    for (const QString& chip : chips) {
        Sims.push_back(std::make_unique<Sim_Process>(QStringList{"--chip", chip}));
        // Names follow the list from 1: the third chip becomes usb-Board_3, which Board(3) finds
        // at index 2.
        const QString name = QString("usb-Board_%1").arg(Sims.size());
        if (Sims.back()->Pty().isEmpty() || !QFile::link(Sims.back()->Pty(), Adapter_Dir.filePath(name)))
            ADD_FAILURE() << "cannot plug in " << name.toStdString();
    }
}

QString Adapter_Boards::Table() const { return Configuration_Dir.filePath("com_ports"); }

void Adapter_Boards::Pull(int n)
{
    QFile::remove(Adapter_Dir.filePath(QString("usb-Board_%1").arg(n)));
    Board(n).Kill();
}

} // namespace kvd::test
