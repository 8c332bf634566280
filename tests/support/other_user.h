// Programs run as another user than the test's (root's): nobody, in no group but nogroup.
// nobody must reach what it runs. A checkout, and the programs built in it, may sit in a
// folder that only its owner may enter (a Debian home folder is 0700), so a program of ours
// runs from a copy in a folder of the test's own, which nobody may enter and read.
#pragma once
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <grp.h>
#include <sys/types.h>
#include <unistd.h>

namespace kvd::test {

// nobody and nogroup, as Debian numbers them.
constexpr uid_t Nobody_Uid = 65534;
constexpr gid_t Nobody_Gid = 65534;

// In the child, after the fork and before the program starts (system calls only): the child
// becomes nobody, or ends with 99.
inline void Become_Nobody()
{
    if (::setgroups(0, nullptr) != 0 || ::setgid(Nobody_Gid) != 0 || ::setuid(Nobody_Uid) != 0)
        ::_exit(99);
}

// A temporary folder that nobody may enter and read, with a copy of each program given.
class Nobody_Folder {
public:
    explicit Nobody_Folder(const QStringList& programs)
    {
        if (!Dir.isValid()
            || !QFile::setPermissions(Dir.path(), QFile::permissions(Dir.path()) | QFile::ReadOther | QFile::ExeOther)) {
            Problem = "cannot make a folder for nobody";
            return;
        }
        for (QString folder = Dir.path(); folder != "/"; folder = QFileInfo(folder).absolutePath())
            if (!(QFile::permissions(folder) & QFile::ExeOther)) {
                Problem = "nobody cannot reach " + Dir.path() + ": " + folder + " is closed to other users";
                return;
            }
        for (const QString& program : programs)
            if (!QFile::copy(program, File(QFileInfo(program).fileName()))) {
                Problem = "cannot copy " + program + " into " + Dir.path();
                return;
            }
    }

    QString Path() const { return Dir.path(); }
    // A file in the folder: a program's copy by the program's name ("kvd738").
    QString File(const QString& name) const { return Dir.filePath(name); }

    // Why nobody cannot use the folder, "" when it can.
    QString Problem;

private:
    QTemporaryDir Dir;
};

} // namespace kvd::test
