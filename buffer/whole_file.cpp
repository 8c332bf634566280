#include "whole_file.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <vector>

namespace kvd {

namespace T = Whole_File_Texts;

namespace {

std::nullopt_t Refused(std::string* why, const std::string& reason)
{
    if (why)
        *why = reason;
    return std::nullopt;
}

std::string Too_Large(int64_t limit) { return T::Too_Large + " " + std::to_string(limit) + " " + T::Bytes; }

} // namespace

std::optional<std::string> Read_Whole_File(const std::string& path, int64_t limit, std::string* why)
{
    if (path.empty())
        return Refused(why, T::No_Name);
    const QFileInfo info(QString::fromStdString(path)); // follows links
    if (!info.exists())
        return Refused(why, T::Missing);
    if (info.isDir())
        return Refused(why, T::Folder);
    if (!info.isFile())
        return Refused(why, T::Not_Regular);
    if (info.size() > limit)
        return Refused(why, Too_Large(limit));
    QFile file(info.filePath());
    if (!file.open(QIODevice::ReadOnly))
        return Refused(why, file.errorString().toStdString());
    // Read to the end rather than trust the size: the file may grow meanwhile, and
    // then it is refused at the limit.
    std::string bytes;
    bytes.reserve(size_t(info.size()));
    std::vector<char> chunk(1 << 16);
    for (;;) {
        const qint64 got = file.read(chunk.data(), qint64(chunk.size()));
        if (got < 0)
            return Refused(why, file.errorString().toStdString());
        if (got == 0)
            return bytes;
        bytes.append(chunk.data(), size_t(got));
        if (int64_t(bytes.size()) > limit)
            return Refused(why, Too_Large(limit));
    }
}

bool Write_Whole_File(const std::string& path, std::string_view data, std::string* why)
{
    if (path.empty()) {
        Refused(why, T::No_Name);
        return false;
    }
    QSaveFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly)) {
        Refused(why, file.errorString().toStdString());
        return false;
    }
    // commit() flushes while it closes and renames even when that flush fails (a
    // full disk, a file-size limit), putting a cut file in place of a good one. So
    // every byte must be out, and the device must have no error, before it runs;
    // otherwise the temporary file is dropped when file goes out of scope.
    if (file.write(data.data(), qint64(data.size())) != qint64(data.size()) || !file.flush()
        || file.error() != QFileDevice::NoError) {
        // A write cut short by the system sets no error of its own.
        Refused(why, file.error() == QFileDevice::NoError ? T::Short_Write : file.errorString().toStdString());
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        Refused(why, file.errorString().toStdString());
        return false;
    }
    return true;
}

} // namespace kvd
