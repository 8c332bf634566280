// A kvd738-sim process with its own ports folder, for tests over a real pseudo-terminal.
#pragma once
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace kvd::test {

class Sim_Process {
public:
    // Starts the simulator on COMport, linked in folder (a fresh folder when empty), with
    // its traffic log and its control socket there.
    explicit Sim_Process(const QStringList& arguments, int port = 1, const QString& folder = {});
    ~Sim_Process();

    QString Folder() const { return Link_Folder; }
    // The pseudo-terminal the simulator answers on (/dev/pts/N).
    QString Pty() const { return Pty_Path; }
    QString Log_Path() const { return Log; }
    QString Control_Path() const { return Control; }
    // Sends one line to the control socket ("insert AT89S52", "remove") and gives the
    // answer, which comes once the socket has changed; "" when none came.
    QString Socket_Command(const QString& line) const;
    // The lines of the traffic log that came in from the program, in order; read at any
    // moment, it holds every command that has had its reply, since the simulator writes a
    // command's entry before the reply leaves.
    QStringList Lines_Received() const;
    // The replies the log holds; a reply's entry reaches the file a moment after the
    // reply has left.
    QStringList Lines_Sent() const;
    void Stop();
    // Sends the simulator signal, as a shutdown or an operator's Ctrl-C would, and tells
    // whether it then ended by itself, cleanly.
    bool End_By_Signal(int signal);
    // Ends the simulator at once, as a pulled cable would.
    void Kill();
    // The board stops answering (its process stopped, as a hung board), and comes back.
    void Pause();
    void Resume();

private:
    QStringList Lines(const QByteArray& direction) const;

    std::unique_ptr<QTemporaryDir> Own_Folder;
    QString Link_Folder, Log, Pty_Path, Control;
    QProcess Process;
};

// Gives an environment variable a value for the lifetime of the guard.
class Variable_Guard {
public:
    Variable_Guard(const char* name, const QString& value);
    ~Variable_Guard();
    Variable_Guard(const Variable_Guard&) = delete;
    Variable_Guard& operator=(const Variable_Guard&) = delete;

private:
    const char* Name;
    QByteArray Previous;
    bool Had_Previous;
};

// Points the programs' ports folder at folder for the lifetime of the guard.
class Port_Folder_Guard : public Variable_Guard {
public:
    explicit Port_Folder_Guard(const QString& folder) : Variable_Guard("KVD738_PORT_DIR", folder) {}
};

// Boards plugged in as USB adapters, board n named usb-Board_n, each a simulator with
// the chip given; the programs see these adapters, an empty ports folder and a COM
// table of their own while it lives.
class Adapter_Boards {
public:
    explicit Adapter_Boards(const QStringList& chips);
    Sim_Process& Board(int n) { return *Sims.at(size_t(n - 1)); }
    QString Ports() const { return Port_Dir.path(); }
    QString Adapters() const { return Adapter_Dir.path(); }
    QString Table() const;
    // Pulls board n's adapter: its name goes and the board is switched off.
    void Pull(int n);

private:
    QTemporaryDir Port_Dir, Adapter_Dir, Configuration_Dir;
    std::vector<std::unique_ptr<Sim_Process>> Sims;
    Port_Folder_Guard Ports_Guard{Port_Dir.path()};
    Variable_Guard Adapters_Guard{"KVD738_BY_ID_DIR", Adapter_Dir.path()};
    Variable_Guard Configuration_Guard{"KVD738_CONFIG_DIR", Configuration_Dir.path()};
};

} // namespace kvd::test
