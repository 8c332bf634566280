// LOAD refuses what is not an image: a file that would block or never end, a file in
// no format it knows, an ELF for another machine, a file cut short or spoilt. The
// buffer, its bound and the file boxes stay.
#include "disk_files.h"
#include "image_file.h"
#include "recording_dialogs.h"

#include <QProcess>
#include <QStringEncoder>
#include <gtest/gtest.h>

#include <random>
#include <tuple>

#include <sys/stat.h>

namespace kvd {
namespace {

using test::File_Panel;

class Loading : public test::File_Test {
protected:
    // why: what the refusal says after "Error to open file.", if anything.
    void Expect_Refused(const std::string& path, const std::string& what, const std::string& why = "")
    {
        Buffer_State state;
        state.Code_Buffer.Set_Cell(0, 0x5A);
        state.Last_Address = 77;
        const Code_Buffer before = state.Code_Buffer;
        File_Panel panel;
        panel.File_Name_Box = "earlier.hex";
        EXPECT_FALSE(Load_Image_File(state, panel, panel, path)) << what;
        const std::string said = Image_File_Texts::Open_Error + (why.empty() ? "" : " (" + why + ")");
        EXPECT_EQ(panel.Messages, std::vector<std::string>{said}) << what;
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

TEST_F(Loading, A_File_In_No_Known_Format_Or_For_Another_Machine_Or_Cut_Short_Is_Refused)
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
    const std::string elf = Read(std::string(KVD_FIXTURES) + "/blink_avr.elf");
    const std::string s19 = Read(std::string(KVD_FIXTURES) + "/blink_avr.s19");
    const size_t second_record = s19.find("\nS1") + 1;
    std::string bad_sum = s19;
    bad_sum[s19.find('\n', second_record) - 1] ^= 1; // the record's last checksum digit
    const std::string not_image = Image_File_Texts::Not_Image;

    const std::tuple<std::string, const char*, std::string> cases[] = {
        {Write("program.elf", Read("/bin/true")), "an x86-64 program", "an ELF for another machine: x86-64"},
        {Write("program.hex", Read("/bin/true")), "an x86-64 program named as HEX", "an ELF for another machine: x86-64"},
        {Write("cut.elf", elf.substr(0, elf.size() / 2)), "an AVR ELF cut in half", ""},
        {Write("header.elf", elf.substr(0, 40)), "an AVR ELF cut inside its header", ""},
        {Write("bad-sum.s19", bad_sum), "an S-record with a bad checksum", ""},
        {Write("cut.s19", s19.substr(0, second_record + 20)), "S-records cut mid-line", ""},
        {Write("cut.hex", ":1000000012C018C017C016C015C014C0\r\n:10001000"), "Intel HEX cut mid-line", ""},
        {Write("colon.hex", ":0100000011EE\r\n:\r\n:00000001FF\r\n"), "a record that is only its colon", ""},
        {Write("blink.hex.gz", gzipped), "a gzipped HEX file", not_image},
        {Write("wide.hex", utf16(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom)), "UTF-16LE text",
         not_image},
        {Write("wide-be.txt", utf16(QStringConverter::Utf16BE, QStringConverter::Flag::Default)), "UTF-16BE text",
         not_image},
        {Write("noise.ihx", noise), "random bytes", not_image},
        {Write("notes.txt", "Blink build of 3 May\r\nflash with the bench\r\n"), "prose", not_image},
        {Write("blank-lines.hex", "\r\n\r\n  \r\n"), "blank lines only", ""},
    };
    for (const auto& [path, what, why] : cases)
        Expect_Refused(path, what, why);
}

} // namespace
} // namespace kvd
