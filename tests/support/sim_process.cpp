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
    QFile::remove(Log);
    Process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    Process.start(KVD738_SIM_PATH, arguments
                                       + QStringList{"--port", QString::number(port), "--link", Link_Folder, "--log",
                                                     Log, "--control", Control});
    QByteArray out;
    while (!out.contains("link:") && Process.waitForReadyRead(5000))
        out += Process.readAllStandardOutput();
    if (!out.contains("pty: "))
        ADD_FAILURE() << "kvd738-sim did not start: " << out.toStdString();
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
    return socket.canReadLine() ? QString::fromUtf8(socket.readLine()).chopped(1) : QString();
}

QStringList Sim_Process::Lines_Received() const
{
    QFile file(Log);
    QStringList lines;
    if (!file.open(QIODevice::ReadOnly))
        return lines;
    for (const QByteArray& entry : file.readAll().split('\n')) {
        const QList<QByteArray> fields = entry.split(' ');
        if (fields.size() >= 2 && fields[1] == "<")
            lines << QString::fromUtf8(fields.size() > 2 ? fields[2] : QByteArray());
    }
    return lines;
}

Port_Folder_Guard::Port_Folder_Guard(const QString& folder)
    : Previous(qgetenv("KVD738_PORT_DIR")), Had_Previous(qEnvironmentVariableIsSet("KVD738_PORT_DIR"))
{
    qputenv("KVD738_PORT_DIR", folder.toLocal8Bit());
}

Port_Folder_Guard::~Port_Folder_Guard()
{
    if (Had_Previous)
        qputenv("KVD738_PORT_DIR", Previous);
    else
        qunsetenv("KVD738_PORT_DIR");
}

} // namespace kvd::test
