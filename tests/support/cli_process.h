// kvd738 as a script runs it: a child process with its own ports folder, its exit code
// and both of its output streams.
#pragma once
#include "fixture_files.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <functional>
#include <ostream>
#include <string>

namespace kvd::test {

struct Cli_Run {
    int Code = -1; // -1: it did not end by itself
    QString Out, Err;
};

class Cli_Process {
public:
    // port_folder becomes KVD738_PORT_DIR; empty leaves the variable unset. in_child runs
    // in the child before kvd738 starts (only calls that are safe after a fork). program
    // is kvd738 unless a copy of it is named.
    Cli_Process(const QStringList& arguments, const QString& port_folder, std::function<void()> in_child = {},
                const QString& program = KVD738_CLI_PATH)
    {
        if (in_child)
            Process.setChildProcessModifier(in_child);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("KVD738_PORT_DIR");
        if (!port_folder.isEmpty())
            env.insert("KVD738_PORT_DIR", port_folder);
        Process.setProcessEnvironment(env);
        Process.start(program, arguments);
        Process.waitForStarted();
    }

    // Reads both streams into out and err until text has come count times between them:
    // false when the program ended, or a minute passed, first.
    bool Wait_For(QString& out, QString& err, const QString& text, int count = 1)
    {
        QDeadlineTimer deadline(60000);
        while (err.count(text) + out.count(text) < count) {
            // waitForReadyRead watches standard output alone: a short wait, then both are read.
            if (!Process.waitForReadyRead(50) && (Process.state() != QProcess::Running || deadline.hasExpired()))
                return false;
            out += QString::fromUtf8(Process.readAllStandardOutput());
            err += QString::fromUtf8(Process.readAllStandardError());
        }
        return true;
    }

    Cli_Run Finish(int timeout_ms = 60000)
    {
        if (!Process.waitForFinished(timeout_ms))
            Process.kill();
        Process.waitForFinished();
        Cli_Run run;
        run.Code = Process.exitStatus() == QProcess::NormalExit ? Process.exitCode() : -1;
        run.Out = QString::fromUtf8(Process.readAllStandardOutput());
        run.Err = QString::fromUtf8(Process.readAllStandardError());
        return run;
    }

    QProcess Process;
};

inline Cli_Run Run_Cli(const QStringList& arguments, const QString& port_folder = {})
{
    return Cli_Process(arguments, port_folder).Finish();
}

// For failure messages: the whole run.
inline std::ostream& operator<<(std::ostream& out, const Cli_Run& run)
{
    return out << "exit " << run.Code << "\nstdout:\n" << run.Out.toStdString() << "stderr:\n" << run.Err.toStdString();
}

} // namespace kvd::test
