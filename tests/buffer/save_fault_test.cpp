// SAVE against real faults: a file-size limit in a child process stands for a full
// disk or a quota, and the earlier file must come through byte for byte.
#include "disk_files.h"
#include "image_file.h"
#include "recording_dialogs.h"

#include <gtest/gtest.h>

#include <random>

namespace kvd {
namespace {

using test::File_Panel;

// What SAVE told the operator in the child, as its exit code.
enum Save_Outcome { Failure_Said = 0, Success_Said = 1, Failure_Without_Its_Message = 2 };

class Saving : public test::File_Test {
protected:
    Buffer_State State;

    void SetUp() override
    {
        State.Max_Address = 2047;
        std::mt19937 random(3);
        for (int32_t a = 0; a <= 2000; ++a) // the tail stays empty and goes out as FF
            State.Code_Buffer.Set_Cell(a, uint8_t(random()));
    }
};

TEST_F(Saving, A_Save_That_Meets_A_Full_Disk_Says_So_And_Leaves_The_Earlier_File_Byte_For_Byte)
{
    // The image is 2 KB as binary and nearly 6 KB as HEX; the disk takes 1 KB.
    QStringList made;
    for (const std::string name : {"part.hex", "part.bin"}) {
        std::string earlier;
        for (int i = 0; i < 400; ++i)
            earlier += ":10000000EARLIER FILE " + std::to_string(i) + "\r\n";
        const std::string path = Write(name, earlier);
        made << QString::fromStdString(name);
        const int outcome = test::Exit_Code_Under_File_Size_Limit(1024, [&] {
            File_Panel panel;
            panel.Save_Names = {path};
            Save_Operation(State, panel, panel);
            if (panel.Status[2] == Image_File_Texts::Save_Complete)
                return Success_Said;
            const bool said = panel.Status[2] == Image_File_Texts::Saving
                              && panel.Messages == std::vector<std::string>{Image_File_Texts::Save_Error};
            return said ? Failure_Said : Failure_Without_Its_Message;
        });
        EXPECT_EQ(outcome, Failure_Said) << name;
        const std::string now = Read(path);
        EXPECT_TRUE(now == earlier) << name << ": " << now.size() << " bytes where " << earlier.size() << " were";
        made.sort();
        EXPECT_EQ(Folder_Entries(), made) << name << ": the half-written copy must be gone";
    }
}

TEST_F(Saving, Save_Writes_The_Name_Typed_And_Adds_Hex_Only_When_It_Has_No_Suffix)
{
    QDir(Dir.path()).mkdir("v1.2");
    const std::pair<std::string, std::string> cases[] = {
        {"image", "image.hex"},
        {"v1.2/image", "v1.2/image.hex"},
        {"image.txt", "image.txt"},
        {"image.ihx", "image.ihx"},
        {"image.hex", "image.hex"},
    };
    for (const auto& [typed, written] : cases) {
        File_Panel panel;
        panel.Save_Names = {Path(typed)};
        Save_Operation(State, panel, panel);
        EXPECT_EQ(panel.Status[2], Image_File_Texts::Save_Complete) << typed;
        EXPECT_EQ(Read(Path(written)).substr(0, 9), ":10000000") << typed;
        if (typed != written) {
            EXPECT_FALSE(QFile::exists(QString::fromStdString(Path(typed)))) << typed;
        }
    }
}

} // namespace
} // namespace kvd
