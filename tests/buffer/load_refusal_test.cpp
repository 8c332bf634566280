// LOAD refuses what is not an image: a file that would block or never end, and a
// file in which no line is a record. The buffer, its bound and the file boxes stay.
#include "disk_files.h"
#include "intel_hex.h"
#include "recording_dialogs.h"

#include <QProcess>
#include <QStringEncoder>
#include <gtest/gtest.h>

#include <random>

#include <sys/stat.h>

namespace kvd {
namespace {

using test::File_Panel;

class Loading : public test::File_Test {
protected:
    void Expect_Refused(const std::string& path, const std::string& what)
    {
        Buffer_State state;
        state.Code_Buffer.Set_Cell(0, 0x5A);
        state.Last_Address = 77;
        const Code_Buffer before = state.Code_Buffer;
        File_Panel panel;
        panel.File_Name_Box = "earlier.hex";
        EXPECT_FALSE(Load_Hex_File(state, panel, panel, path)) << what;
        EXPECT_EQ(panel.Messages, std::vector<std::string>{Hex_Texts::Open_Error}) << what;
        EXPECT_TRUE(state.Code_Buffer == before) << what;
        EXPECT_EQ(state.Last_Address, 77) << what;
        EXPECT_EQ(panel.File_Name_Box, "earlier.hex") << what;
        EXPECT_EQ(panel.File_Date, "--/--/--") << what;
    }
};

// Each of these would hang the window or read without end if it were opened.
TEST_F(Loading, Anything_But_A_Regular_File_Of_Sensible_Size_Is_Refused_At_Once)
{
    const std::string fifo = Path("pipe.hex");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const char* link : {"link-to-pipe.hex", "pipe.bin"})
        ASSERT_TRUE(QFile::link(QString::fromStdString(fifo), QString::fromStdString(Path(link))));
    QFile huge(QString::fromStdString(Path("huge.hex")));
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    ASSERT_TRUE(huge.resize(Largest_Image_File + 1)); // sparse: costs no disk
    huge.close();
    const std::pair<std::string, const char*> cases[] = {
        {fifo, "a FIFO with no writer"},
        {Path("link-to-pipe.hex"), "a link to that FIFO"},
        {Path("pipe.bin"), "the FIFO read as binary"},
        {"/dev/zero", "a device that never ends"},
        {Dir.path().toStdString(), "a folder"},
        {huge.fileName().toStdString(), "a file larger than any image"},
    };
    for (const auto& [path, what] : cases)
        Expect_Refused(path, what);
}

TEST_F(Loading, A_File_In_Which_No_Line_Is_A_Record_Is_No_Blank_Chip)
{
    QProcess gzip;
    gzip.start("gzip", {"-c", "-n", QString(KVD_FIXTURES) + "/blink_avr.hex"});
    ASSERT_TRUE(gzip.waitForFinished(30000));
    const std::string gzipped = gzip.readAllStandardOutput().toStdString();
    ASSERT_GT(gzipped.size(), 100u);

    std::mt19937 random(11);
    std::string noise(4096, '\0');
    for (char& c : noise)
        c = char(random());

    const QString text = QString::fromStdString(Read(std::string(KVD_FIXTURES) + "/blink_avr.hex"));
    const auto utf16 = [&](QStringConverter::Encoding encoding, QStringConverter::Flags flags) {
        QStringEncoder encoder(encoding, flags);
        return QByteArray(encoder(text)).toStdString();
    };

    const std::pair<std::string, const char*> cases[] = {
        {Write("program.hex", Read("/bin/true")), "an ELF program"},
        {Write("blink.hex.gz", gzipped), "a gzipped HEX file"},
        {Write("wide.hex", utf16(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom)), "UTF-16LE text"},
        {Write("wide-be.txt", utf16(QStringConverter::Utf16BE, QStringConverter::Flag::Default)), "UTF-16BE text"},
        {Write("noise.ihx", noise), "random bytes"},
        {Write("notes.txt", "Blink build of 3 May\r\nflash with the bench\r\n"), "prose"},
        {Write("blank-lines.hex", "\r\n\r\n  \r\n"), "blank lines only"},
    };
    for (const auto& [path, what] : cases)
        Expect_Refused(path, what);
}

} // namespace
} // namespace kvd
