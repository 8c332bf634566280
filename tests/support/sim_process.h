// A kvd738-sim process with its own ports folder, for tests over a real pseudo-terminal.
#pragma once
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace kvd::test {

class Sim_Process {
public:
    // Starts the simulator on COMport, linked in folder (a fresh folder when empty), with
    // its traffic log and its control socket there.
    explicit Sim_Process(const QStringList& arguments, int port = 1, const QString& folder = {});
    ~Sim_Process();

    QString Folder() const { return Link_Folder; }
    QString Log_Path() const { return Log; }
    QString Control_Path() const { return Control; }
    // Sends one line to the control socket ("insert AT89S52", "remove") and gives the
    // answer, which comes once the socket has changed; "" when none came.
    QString Socket_Command(const QString& line) const;
    // The lines of the traffic log that came in from the program, in order; read at any
    // moment, it holds every command that has had its reply, since the simulator writes a
    // command's entry before the reply leaves.
    QStringList Lines_Received() const;
    void Stop();
    // Sends the simulator signal, as a shutdown or an operator's Ctrl-C would, and tells
    // whether it then ended by itself, cleanly.
    bool End_By_Signal(int signal);
    // Ends the simulator at once, as a pulled cable would.
    void Kill();

private:
    std::unique_ptr<QTemporaryDir> Own_Folder;
    QString Link_Folder, Log, Control;
    QProcess Process;
};

// Points the programs' ports folder at folder for the lifetime of the guard.
class Port_Folder_Guard {
public:
    explicit Port_Folder_Guard(const QString& folder);
    ~Port_Folder_Guard();

private:
    QByteArray Previous;
    bool Had_Previous;
};

} // namespace kvd::test
