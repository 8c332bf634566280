// Real files for tests: a folder of the test's own, whole reads and writes, and a
// child process whose writes meet a file-size limit as they would meet a full disk.
#pragma once
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <string>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kvd::test {

class File_Test : public ::testing::Test {
protected:
    QTemporaryDir Dir;

    std::string Path(const std::string& name) const { return Dir.filePath(QString::fromStdString(name)).toStdString(); }
    // Writes text as the file name in the test's folder; returns its path.
    std::string Write(const std::string& name, const std::string& text) const
    {
        const std::string path = Path(name);
        QFile file(QString::fromStdString(path));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << path;
        EXPECT_EQ(file.write(text.data(), qint64(text.size())), qint64(text.size())) << path;
        return path;
    }
    static std::string Read(const std::string& path)
    {
        QFile file(QString::fromStdString(path));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path;
        return file.readAll().toStdString();
    }
    // The names in the test's folder, so that a test can see a writer left nothing behind.
    QStringList Folder_Entries() const { return QDir(Dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden); }
};

// A whole file's bytes; empty when it cannot be read.
inline QByteArray File_Bytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Runs work in a child process that may not write a file past limit bytes. SIGXFSZ
// is ignored there, so the write that meets the limit fails with EFBIG, as one meeting
// a full disk fails with ENOSPC. Returns the child's exit code (work's result), or -1
// when it did not exit normally. Work must not touch GoogleTest: report through the
// exit code.
inline int Exit_Code_Under_File_Size_Limit(rlim_t limit, const std::function<int()>& work)
{
    const pid_t child = fork();
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit file_size{limit, limit};
        if (setrlimit(RLIMIT_FSIZE, &file_size) != 0)
            _exit(125);
        _exit(work());
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace kvd::test
