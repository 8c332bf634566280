#include "whole_file.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <vector>

namespace kvd {

std::optional<std::string> Read_Whole_File(const std::string& path, int64_t limit)
{
    if (path.empty())
        return std::nullopt;
    const QFileInfo info(QString::fromStdString(path)); // follows links
    if (!info.isFile() || info.size() > limit)
        return std::nullopt;
    QFile file(info.filePath());
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Read to the end rather than trust the size: the file may grow meanwhile, and
    // then it is refused at the limit.
    std::string bytes;
    bytes.reserve(size_t(info.size()));
    std::vector<char> chunk(1 << 16);
    for (;;) {
        const qint64 got = file.read(chunk.data(), qint64(chunk.size()));
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            return bytes;
        bytes.append(chunk.data(), size_t(got));
        if (int64_t(bytes.size()) > limit)
            return std::nullopt;
    }
}

bool Write_Whole_File(const std::string& path, std::string_view data)
{
    if (path.empty())
        return false;
    QSaveFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // commit() flushes while it closes and renames even when that flush fails (a
    // full disk, a file-size limit), putting a cut file in place of a good one. So
    // every byte must be out, and the device must have no error, before it runs;
    // otherwise the temporary file is dropped when file goes out of scope.
    if (file.write(data.data(), qint64(data.size())) != qint64(data.size()) || !file.flush()
        || file.error() != QFileDevice::NoError) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

} // namespace kvd
