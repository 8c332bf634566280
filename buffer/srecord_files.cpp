#include "srecord_files.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtGlobal>
#ifdef Q_OS_UNIX
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#else
#include "whole_file.h"
#endif

#include <srecord/input/file.h>
#include <srecord/input/file/ascii_hex.h>
#include <srecord/input/file/atmel_generic.h>
#include <srecord/input/file/emon52.h>
#include <srecord/input/file/fastload.h>
#include <srecord/input/file/four_packed_code.h>
#include <srecord/input/file/mos_tech.h>
#include <srecord/input/file/signetics.h>
#include <srecord/input/file/tektronix.h>
#include <srecord/input/file/tektronix_extended.h>
#include <srecord/input/file/ti_tagged.h>
#include <srecord/input/file/ti_tagged_16.h>
#include <srecord/input/file/ti_txt.h>
#include <srecord/input/file/wilson.h>
#include <srecord/output/file.h>
#include <srecord/quit.h>
#include <srecord/record.h>

#include <cstdarg>

// Debian's libsrecord-dev leaves out the Motorola reader's and writer's headers though
// the library holds both; their factories are all this file needs of them.
namespace srecord {
class input_file_motorola : public input_file {
public:
    static pointer create(const std::string& file_name);
};
class output_file_motorola : public output_file {
public:
    static pointer create(const std::string& file_name);
};
} // namespace srecord

namespace kvd {

namespace {

// The library ends the process on a malformed file unless its quit handler throws;
// this one throws, and keeps its messages off the operator's terminal.
class Throwing_Quit : public srecord::quit {
public:
    struct Refused {};

protected:
    void exit(int) override { throw Refused{}; }
    void message_v(const char*, va_list) override {}
};

using Reader_Factory = srecord::input_file::pointer (*)(const std::string&);

Other_Format_Read Read_With(Reader_Factory create, const std::string& path)
{
    Throwing_Quit quit;
    Other_Format_Read result;
    try {
        // Named by its absolute path: to the library "-" would mean the standard input.
        const srecord::input_file::pointer input =
            create(QDir::current().absoluteFilePath(QString::fromStdString(path)).toStdString());
        input->set_quit(quit);
        Loaded_Image image = Blank_Image();
        bool any = false;
        srecord::record record;
        while (input->read(record)) {
            result.Recognised = true;
            if (record.get_type() != srecord::record::type_data)
                continue;
            if (!Store_Bytes(image, record.get_address(), record.get_data(), record.get_length()))
                return result;
            any = any || record.get_length() > 0;
        }
        if (any) // a file with no data is no image: PROG would erase the part
            result.Image = std::move(image);
    } catch (const Throwing_Quit::Refused&) {
    }
    return result;
}

srecord::input_file::pointer Create_Atmel_Generic(const std::string& path)
{
    return srecord::input_file_atmel_generic::create_be(path);
}

// Formats that frame their records so that no other text reads as one of them; a
// format that takes any bytes at all (raw, the binary ones) would take every file.
const Reader_Factory Other_Formats[] = {
    srecord::input_file_tektronix::create,
    srecord::input_file_tektronix_extended::create,
    srecord::input_file_ti_tagged::create,
    srecord::input_file_ti_tagged_16::create,
    srecord::input_file_ti_txt::create,
    srecord::input_file_mos_tech::create,
    srecord::input_file_signetics::create,
    srecord::input_file_four_packed_code::create,
    srecord::input_file_emon52::create,
    srecord::input_file_wilson::create,
    srecord::input_file_fastload::create,
    srecord::input_file_ascii_hex::create,
    Create_Atmel_Generic,
};

// Where the library's writer puts its text. It writes only to a file it opens by name,
// and on a failed open or write it ends the process: its writers have no quit handler
// of their own. On POSIX systems that file is a FIFO in a folder of our own, which no
// full disk or file-size limit can fail and which needs no /proc to be named, drained
// into memory by a thread while the library writes; the caller's atomic writer then
// puts the text in place. Elsewhere a temporary file stands between them.
class Library_Output_Sink {
public:
    std::string Name() const { return Folder.filePath("image.srec").toStdString(); }
#ifdef Q_OS_UNIX
    Library_Output_Sink()
    {
        const QByteArray name = QFile::encodeName(QString::fromStdString(Name()));
        if (!Folder.isValid() || ::mkfifo(name.constData(), 0600) != 0)
            return;
        // The reading end first, so that no open for writing waits; then a writing end
        // of our own, which proves the name opens before the library tries it and keeps
        // the reader from meeting the end before the library has begun.
        Ends[0] = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (Ends[0] >= 0)
            Ends[1] = ::open(name.constData(), O_WRONLY | O_CLOEXEC);
        if (Ends[1] < 0 || ::fcntl(Ends[0], F_SETFL, ::fcntl(Ends[0], F_GETFL) & ~O_NONBLOCK) != 0)
            return;
        Reader = std::thread([this] {
            char chunk[1 << 16];
            for (;;) {
                const ssize_t got = ::read(Ends[0], chunk, sizeof chunk);
                if (got > 0)
                    Drained.append(chunk, size_t(got));
                else if (got == 0 || errno != EINTR)
                    return;
            }
        });
    }
    ~Library_Output_Sink() { Close(); }
    bool Ready() const { return Reader.joinable(); }
    // Everything written, once the library has closed its file.
    std::optional<std::string> Text()
    {
        Close();
        return std::move(Drained);
    }

private:
    void Close()
    {
        if (Ends[1] >= 0)
            ::close(Ends[1]); // with the library's own copy closed, the reader meets the end
        Ends[1] = -1;
        if (Reader.joinable())
            Reader.join();
        if (Ends[0] >= 0)
            ::close(Ends[0]);
        Ends[0] = -1;
    }
    const QTemporaryDir Folder;
    int Ends[2] = {-1, -1};
    std::string Drained;
    std::thread Reader;
#else
    bool Ready() const { return Folder.isValid(); }
    std::optional<std::string> Text() { return Read_Whole_File(Name(), int64_t(Buffer_Cells) * 4); }

private:
    const QTemporaryDir Folder;
#endif
};

} // namespace

bool Is_S_Record_Text(std::string_view text)
{
    return text.size() >= 2 && text[0] == 'S' && text[1] >= '0' && text[1] <= '9';
}

std::optional<Loaded_Image> Read_S_Record_File(const std::string& path)
{
    return Read_With(srecord::input_file_motorola::create, path).Image;
}

Other_Format_Read Read_Other_Load_File(const std::string& path)
{
    for (Reader_Factory create : Other_Formats) {
        Other_Format_Read read = Read_With(create, path);
        if (read.Recognised)
            return read;
    }
    return {};
}

std::optional<std::string> S_Record_File_Text(const Code_Buffer& buffer, int32_t bound)
{
    if (bound < 0 || bound >= Buffer_Cells)
        return std::nullopt;
    Library_Output_Sink sink;
    if (!sink.Ready())
        return std::nullopt;
    {
        const auto output = srecord::output_file_motorola::create(sink.Name());
        output->address_length_set(bound <= 0xFFFF ? 2 : bound <= 0xFFFFFF ? 3 : 4);
        output->write_header(nullptr);
        constexpr int32_t Record_Bytes = 32;
        uint8_t data[Record_Bytes];
        for (int32_t start = 0; start <= bound; start += Record_Bytes) {
            const int32_t count = std::min(Record_Bytes, bound + 1 - start);
            for (int32_t i = 0; i < count; ++i)
                data[i] = buffer.Cell_Byte(start + i);
            output->write_data(uint32_t(start), data, size_t(count));
        }
        output->write_execution_start_address(nullptr);
    } // the library closes its file here
    return sink.Text();
}

} // namespace kvd
