// LOAD refuses what is not an image: a file that would block or never end, a file in
// no format it knows, an ELF for another machine, a file cut short or spoilt. The
// buffer, its bound and the file boxes stay.
#include "disk_files.h"
#include "image_file.h"
#include "recording_dialogs.h"
#include "spoilt_images.h"

#include <QFile>
#include <gtest/gtest.h>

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
    for (const test::Spoilt_Image& image : test::Spoilt_Images(Dir.path()))
        Expect_Refused(image.Path, image.What, image.Why);
}

} // namespace
} // namespace kvd
