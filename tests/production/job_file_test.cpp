/*
 * Checks the job file round trip and its refusals. A Production_Job written by Write_Job must
 * appear as key=value lines in a [job] group and come back equal from Read_Job, with the files
 * beside it stored relative to it. A hand-written job reads with defaults for the keys it leaves
 * out. A bad value, an unknown or doubled key, or a file without a [job] group is refused with an
 * error naming the file and the cause. Write_Job leaves the non-job files tried here byte for
 * byte, and Job_Name and Check_Image_Crc are checked on their own.
 */
#include "job_file.h"

#include "disk_files.h"
#include "production_log.h"

#include <gtest/gtest.h>

namespace kvd {
namespace {

class Job_File : public test::File_Test {};

TEST_F(Job_File, A_Job_Written_Reads_Back_With_Its_Files_Beside_It)
{
    Production_Job job;
    job.Part = "AT89S52";
    job.Ports = {"COM1", "COM2", "/dev/ttyUSB0"};
    // Operation arguments that are files get the test folder's path. They are written into the
    // file relative to the job and read back with the folder in front again; the file inside the
    // -U argument's colons is treated the same way, as the expected lines show.
    job.Operations = {"erase", "blank", "write " + Path("app.hex"), "verify " + Path("app.hex"), "lock 2",
                      "-U flash:r:" + Path("dumps/back.bin") + ":i"};
    job.Image = Path("app.hex");
    job.Serial = Serial_Field{0x7F0, 4, Serial_Form::Bcd};
    job.Serial_Start = 100000;
    job.Serial_Step = 2;
    job.Serial_Over = true;
    job.Log = Path("line3.db");
    job.Image_Crc = 0x0A1B2C3D;
    job.Counter = "line 3";
    job.Station = "bench 3";
    job.Rules.Lot_Size = 500;
    job.Rules.Failures_In_A_Row = 3;
    job.Rules.Alarm = Line_Rules::Yield_Alarm{97.5, 50};
    std::string error;
    ASSERT_TRUE(Write_Job(Path("line3.job"), job, error)) << error;

    // The -U's file too is kept beside the job, so that a folder moved whole still runs.
    const std::string text = Read(Path("line3.job"));
    // Each line is looked for with its newline, so a value cut short or run on fails the match.
    for (const std::string line :
         {"[job]", "part=AT89S52", "ports=COM1, COM2, /dev/ttyUSB0",
          "operations=erase, blank, write app.hex, verify app.hex, lock 2, -U flash:r:dumps/back.bin:i", "image=app.hex",
          "image_crc32=0A1B2C3D", "serial=0x07F0:4:bcd", "serial_start=100000", "serial_step=2", "serial_over=true",
          "log=line3.db", "counter=line 3", "lot_size=500", "stop_after_failures_in_a_row=3",
          "yield_alarm=97.5 after 50", "station=bench 3"})
        EXPECT_NE(text.find(line + "\n"), std::string::npos) << line << " in\n" << text;

    const auto read = Read_Job(Path("line3.job"), error);
    ASSERT_TRUE(read) << error;
    EXPECT_EQ(read->Part, job.Part);
    EXPECT_EQ(read->Ports, job.Ports);
    EXPECT_EQ(read->Operations, job.Operations);
    EXPECT_EQ(read->Image, job.Image);
    EXPECT_EQ(read->Serial, job.Serial);
    EXPECT_EQ(read->Serial_Start, job.Serial_Start);
    EXPECT_EQ(read->Serial_Step, 2u);
    EXPECT_TRUE(read->Serial_Over);
    EXPECT_EQ(read->Log, job.Log);
    EXPECT_EQ(read->Image_Crc, job.Image_Crc);
    EXPECT_FALSE(read->Image_Unpinned);
    EXPECT_EQ(read->Counter, job.Counter);
    EXPECT_EQ(read->Station, "bench 3");
    EXPECT_EQ(read->Rules.Lot_Size, 500u);
    EXPECT_EQ(read->Rules.Failures_In_A_Row, 3);
    ASSERT_TRUE(read->Rules.Alarm);
    EXPECT_EQ(read->Rules.Alarm->Percent, 97.5);
    EXPECT_EQ(read->Rules.Alarm->After, 50);

    // An image run unchecked on purpose says so, and reads back so.
    job.Image_Crc.reset();
    // With no CRC and Image_Unpinned set, the file holds image_crc32=none rather than leaving the
    // key out, and it reads back as unpinned.
    job.Image_Unpinned = true;
    ASSERT_TRUE(Write_Job(Path("line3.job"), job, error)) << error;
    EXPECT_NE(Read(Path("line3.job")).find("\nimage_crc32=none\n"), std::string::npos) << Read(Path("line3.job"));
    const auto unpinned = Read_Job(Path("line3.job"), error);
    ASSERT_TRUE(unpinned) << error;
    EXPECT_TRUE(unpinned->Image_Unpinned);
    EXPECT_EQ(unpinned->Image_Crc, std::nullopt);
}

TEST_F(Job_File, A_Hand_Written_Job_Reads_With_Its_Defaults)
{
    // A line starting with ; is a comment and spaces around = are dropped. A file name with a
    // space reads the same quoted or not. The serial's address is decimal 2032, that is 0x7F0, and
    // the log's URL is kept as it stands rather than made into a path beside the job.
    Write("hand.job", "; line 3, left bench\n[job]\npart = AT24LC64\nports = COM3\n"
                      "operations = write \"fw v2.hex\", verify fw v2.hex\nimage = fw v2.hex\nserial = 2032:2:be\n"
                      "log = postgresql://line@db.example/production\nyield_alarm = 95% after 20\n");
    std::string error;
    const auto job = Read_Job(Path("hand.job"), error);
    ASSERT_TRUE(job) << error;
    EXPECT_EQ(job->Part, "AT24LC64");
    EXPECT_EQ(job->Ports, std::vector<std::string>{"COM3"});
    EXPECT_EQ(job->Operations, (std::vector<std::string>{"write " + Path("fw v2.hex"), "verify " + Path("fw v2.hex")}));
    EXPECT_EQ(job->Serial, (Serial_Field{0x7F0, 2, Serial_Form::Be}));
    // Keys left out take their defaults: no serial start, step 1, over false, no CRC and no lot
    // size; "95%" reads as 95.
    EXPECT_EQ(job->Serial_Start, std::nullopt);
    EXPECT_EQ(job->Serial_Step, 1u);
    EXPECT_FALSE(job->Serial_Over);
    EXPECT_EQ(job->Log, "postgresql://line@db.example/production");
    EXPECT_EQ(job->Image_Crc, std::nullopt);
    EXPECT_EQ(job->Rules.Lot_Size, std::nullopt);
    ASSERT_TRUE(job->Rules.Alarm);
    EXPECT_EQ(job->Rules.Alarm->Percent, 95);
    EXPECT_EQ(job->Rules.Alarm->After, 20);
}

TEST_F(Job_File, A_Missing_File_Or_A_Bad_Value_Is_Refused_Naming_It)
{
    std::string error;
    EXPECT_FALSE(Read_Job(Path("none.job"), error));
    EXPECT_EQ(error, "job file " + Path("none.job") + " cannot be read");
    // 1FFFFFFFF is past 32 bits, 0 is refused for each count, the step and the alarm's after part,
    // 101 and 0 are refused as percents, and an alarm without its after part is refused.
    const std::vector<std::pair<std::string, std::string>> bad{
        {"serial", "0x7F0:9"}, {"image_crc32", "12345678Z"}, {"image_crc32", "1FFFFFFFF"},
        {"serial_start", "-3"}, {"serial_step", "0"}, {"serial_over", "yes"}, {"lot_size", "0"},
        {"lot_size", "ten"}, {"stop_after_failures_in_a_row", "0"}, {"yield_alarm", "95"},
        {"yield_alarm", "101 after 5"}, {"yield_alarm", "0 after 5"}, {"yield_alarm", "95 after 0"}, {"station", ""}};
    for (const auto& [key, value] : bad) {
        // Each case gets its own file, named by key and value, and the error quotes both the key
        // and the value.
        const std::string name = key + value + ".job";
        Write(name, "[job]\npart=AT89S52\n" + key + "=" + value + "\n");
        EXPECT_FALSE(Read_Job(Path(name), error)) << key;
        EXPECT_EQ(error, "job file " + Path(name) + ": " + key + " = \"" + value + "\" is not valid");
    }
}

// A job file is read whole or refused: a key misspelt or given twice would otherwise be
// left out of the run without a word, QSettings keeping the last of two.
TEST_F(Job_File, A_Key_Unknown_Or_Given_Twice_Or_No_Job_Group_Is_Refused_Naming_It)
{
    struct Case {
        std::string Text;
        std::string Says; // after "job file PATH"
    };
    // Key names are case-sensitive, so Part is unknown. A key counts twice even across a comment
    // or a second [job] group. A key before the group or in another group is named, the latter as
    // group/key.
    const Case cases[] = {
        {"[job]\npart=AT89S52\nimage_crc=0A1B2C3D\n", ": unknown key \"image_crc\""},
        {"[job]\npart=AT89S52\nPart=AT89S51\n", ": unknown key \"Part\""},
        {"[job]\npart=AT89S52\nports=COM1\n; a second bench\nports = COM2\n", ": key \"ports\" is given twice"},
        {"[job]\npart=AT89S52\n[job]\npart=AT89S51\n", ": key \"part\" is given twice"},
        {"part=AT89S52\nports=COM1\n", " has no [job] group"},
        {"[line3]\npart=AT89S52\n", " has no [job] group"},
        {"serial=0x7F0:4\n[job]\npart=AT89S52\n", ": key \"serial\" lies outside the [job] group"},
        {"[job]\npart=AT89S52\n[other]\nlog=line3.db\n", ": key \"other/log\" lies outside the [job] group"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        const std::string path = Write("case" + std::to_string(n++) + ".job", c.Text);
        std::string error;
        EXPECT_FALSE(Read_Job(path, error));
        EXPECT_EQ(error, "job file " + path + c.Says);
    }
}

// QSettings rewrites a file it cannot read as INI: saving a job over a log or an image
// would leave "[job]" where the file was. What is not a job is refused and left whole; a
// job, or an empty file, is written over.
TEST_F(Job_File, Writing_Over_A_File_That_Is_Not_A_Job_Leaves_It_Byte_For_Byte)
{
    Production_Job job;
    job.Part = "AT89S52";
    job.Ports = {"COM1"};
    job.Operations = {"erase"};
    std::string error;
    const std::string log = Path("line3.db");
    // Opening the log at line3.db makes one of the files tried a real production log.
    ASSERT_TRUE(Production_Log::Open(log, error)) << error;
    // Besides the log: a hex image, a run log, another program's INI, bytes with a [job] line amid
    // binary, and a [job] group with an unknown key, refused even though its group is right.
    const std::string not_jobs[] = {
        log,
        Write("app.hex", ":10000000000102030405060708090A0B0C0D0E0F78\n:00000001FF\n"),
        Write("run.log", "2026-06-01 08:00:01 COM1 write: ok\nCOM2 = FAILED\n"),
        Write("settings.ini", "[General]\nport=COM1\n"),
        Write("image.bin", std::string("\0\x01[job]\n\xFF", 9)),
        Write("misspelt.job", "[job]\npart=AT89S52\nimage_crc=0A1B2C3D\n"),
    };
    for (const std::string& path : not_jobs) {
        SCOPED_TRACE(path);
        const std::string before = Read(path);
        // A non-empty file first, so an unchanged read proves the bytes were kept rather than an
        // empty file being left in place.
        ASSERT_FALSE(before.empty());
        EXPECT_FALSE(Write_Job(path, job, error));
        EXPECT_EQ(error, path + " is not a job file: it is left as it is");
        EXPECT_EQ(Read(path), before);
    }
    for (const std::string& path : {Write("old.job", "[job]\npart=AT90S2313\n"), Write("empty.job", "")}) {
        SCOPED_TRACE(path);
        EXPECT_TRUE(Write_Job(path, job, error)) << error;
        const auto read = Read_Job(path, error);
        ASSERT_TRUE(read) << error;
        EXPECT_EQ(read->Part, "AT89S52");
    }
}

TEST(Job_Checks, The_Job_Name_And_A_Changed_Image_Refused_With_Both_Crcs)
{
    // Job_Name is the job file's name without its folder, or the image's name when the job path is
    // empty.
    EXPECT_EQ(Job_Name("/srv/jobs/line3.job", "/srv/fw/app.hex"), "line3.job");
    EXPECT_EQ(Job_Name("", "/srv/fw/app.hex"), "app.hex");
    EXPECT_EQ(Check_Image_Crc("app.hex", 0x0A1B2C3D, 0x0A1B2C3D), "");
    // The mismatch names the image's actual CRC first and the job's expected one second, each as
    // eight uppercase hex digits.
    EXPECT_EQ(Check_Image_Crc("app.hex", 0x0A1B2C3D, 0xFFFF0000),
              "image app.hex has CRC-32 FFFF0000, the job expects 0A1B2C3D: the file has changed");
}

} // namespace
} // namespace kvd
