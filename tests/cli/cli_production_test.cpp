// Production runs of kvd738 against kvd738-sim: a serial number in each chip's own image
// and in the log, fields refused before any port opens, spoiled numbers, rounds tray
// after tray with the report agreeing with the log, and job files that pin their image.
#include "cli_process.h"
#include "disk_files.h"
#include "log_rows.h"
#include "other_user.h"
#include "qt_print.h"
#include "sim_process.h"

#include <QDate>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <zlib.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace kvd {
namespace {

using test::File_Bytes;
using test::Fixture;

const char* const Part = "AT24LC02B"; // 256 bytes: a whole chip reads back in a moment
constexpr int Part_Size = 256;

// The image as the chip should hold it, read by srecord: every cell of the part, FF where
// the file writes nothing.
QByteArray Part_Image(const QString& hex)
{
    QTemporaryDir dir;
    const QString bin = dir.filePath("image.bin");
    QProcess convert;
    convert.start("srec_cat", {hex, "-intel", "-fill", "0xFF", "0", QString::number(Part_Size), "-o", bin, "-binary"});
    EXPECT_TRUE(convert.waitForFinished(30000) && convert.exitCode() == 0) << convert.readAllStandardError().toStdString();
    QFile file(bin);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString Crc_Text(const QByteArray& bytes)
{
    const uLong crc = crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(bytes.data()), uInt(bytes.size()));
    return QString::number(qulonglong(crc), 16).toUpper().rightJustified(8, '0');
}

// Boards on COM1 upward in one ports folder, the extra arguments of each by its port.
struct Bench {
    explicit Bench(int boards, const std::map<int, QStringList>& extra = {})
    {
        for (int port = 1; port <= boards; ++port) {
            const auto more = extra.find(port);
            Sims.push_back(std::make_unique<test::Sim_Process>(
                QStringList{"--chip", Part} + (more == extra.end() ? QStringList() : more->second), port, Dir.path()));
            Ports << "-P" << QString("COM%1").arg(port);
        }
    }
    QString Path(const QString& name) const { return Dir.filePath(name); }
    test::Cli_Run Run(const QStringList& arguments) const { return test::Run_Cli(arguments, Dir.path()); }

    QTemporaryDir Dir;
    std::vector<std::unique_ptr<test::Sim_Process>> Sims;
    QStringList Ports;
};

// The serial number a port's write line shows, -1 when none.
qint64 Shown_Serial(const QString& out, const QString& port)
{
    const QRegularExpression line("^" + port + ": write: ok, .*, serial (\\d+)$", QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = line.match(out);
    return match.hasMatch() ? match.captured(1).toLongLong() : -1;
}

struct Form_Case {
    const char* Form;
    // The field's four bytes for 1298, 1299 and 1300: a decimal carry in the third.
    std::vector<QByteArray> Bytes;
};

const Form_Case Form_Cases[] = {
    {"le", {QByteArray("\x12\x05\x00\x00", 4), QByteArray("\x13\x05\x00\x00", 4), QByteArray("\x14\x05\x00\x00", 4)}},
    {"be", {QByteArray("\x00\x00\x05\x12", 4), QByteArray("\x00\x00\x05\x13", 4), QByteArray("\x00\x00\x05\x14", 4)}},
    {"bcd", {QByteArray("\x00\x00\x12\x98", 4), QByteArray("\x00\x00\x12\x99", 4), QByteArray("\x00\x00\x13\x00", 4)}},
    {"dec", {"1298", "1299", "1300"}},
    {"hex", {"0512", "0513", "0514"}},
};

// Three boards, each form: the chips read back are the image with the field alone
// different, holding the number the write line showed and the log holds for that board.
TEST(Cli_Production, A_Gang_Writes_Each_Chip_Its_Own_Number_In_Every_Form)
{
    const QString image = Fixture("blink_avr.hex");
    const QByteArray plain = Part_Image(image), file_before = File_Bytes(image);
    ASSERT_EQ(plain.size(), Part_Size);
    ASSERT_FALSE(file_before.isEmpty());
    constexpr int Field = 0xF0;
    for (const Form_Case& c : Form_Cases) {
        SCOPED_TRACE(c.Form);
        Bench bench(3);
        const QString log = bench.Path("line.db"), back = bench.Path("back.bin");
        const test::Cli_Run run =
            bench.Run(QStringList{"-p", Part} + bench.Ports
                      + QStringList{"--serial", QString("0xF0:4:%1").arg(c.Form), "--serial-start", "1298", "--log", log,
                                    "write", image, "verify", image, "read", back});
        ASSERT_EQ(run.Code, 0) << run;
        const test::Log_Rows rows(log);
        std::map<QString, qint64> logged;
        for (const test::Chip_Row& row : rows.Chips()) {
            EXPECT_EQ(row.Status, "passed");
            logged[row.Port] = row.Serial;
        }
        ASSERT_EQ(logged.size(), 3u);
        for (int port = 1; port <= 3; ++port) {
            const QString name = QString("COM%1").arg(port);
            const qint64 serial = logged[name];
            ASSERT_TRUE(serial >= 1298 && serial <= 1300) << serial;
            EXPECT_EQ(Shown_Serial(run.Out, name), serial) << run;
            EXPECT_TRUE(run.Out.contains(name + ": verify: ok, 256 bytes\n")) << run;
            QByteArray expected = plain;
            expected.replace(Field, 4, c.Bytes[size_t(serial - 1298)]);
            EXPECT_EQ(File_Bytes(bench.Path(QString("back.%1.bin").arg(name))).toHex(' '), expected.toHex(' '))
                << name.toStdString();
        }
        EXPECT_EQ(File_Bytes(image), file_before); // the file itself is never stamped
    }
}

// The field is checked against the part and the image before any port opens.
TEST(Cli_Production, A_Field_Over_Written_Data_Or_Outside_The_Part_Is_Refused_Before_The_Port_Opens)
{
    struct Case {
        QStringList Options;
        int Code;
        QString Error; // the first line on standard error
    };
    const Case cases[] = {
        {{"--serial", "0x10:4"},
         2,
         "kvd738: serial field 0x0010 to 0x0013 lies over written data (0x0010 holds 1B); --serial-over writes it anyway"},
        {{"--serial", "0xFE:4"}, 2, "kvd738: serial field 0x00FE to 0x0101 lies outside the part (0x0000 to 0x00FF)"},
        {{"--serial", "0x10:4", "--serial-over"}, 0, ""},
    };
    const QString image = Fixture("blink_avr.hex");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Options.join(' ').toStdString());
        Bench bench(1);
        const test::Cli_Run run = bench.Run(QStringList{"-p", Part, "-P", "COM1", "--log", bench.Path("line.db")}
                                            + c.Options + QStringList{"write", image, "read", bench.Path("back.bin")});
        EXPECT_EQ(run.Code, c.Code) << run;
        EXPECT_EQ(run.Err.section('\n', 0, 0), c.Error) << run;
        if (c.Code == 0) {
            const QByteArray back = File_Bytes(bench.Path("back.bin"));
            EXPECT_EQ(back.mid(0x10, 4), QByteArray("\x01\x00\x00\x00", 4));
            EXPECT_EQ(back.mid(0x14), Part_Image(image).mid(0x14));
        } else {
            EXPECT_TRUE(bench.Sims[0]->Lines_Received().isEmpty());
            EXPECT_FALSE(QFile::exists(bench.Path("line.db")));
        }
    }
}

// A chip that fails keeps its number out of circulation: the next run goes on past it.
TEST(Cli_Production, A_Failed_Chips_Number_Is_Spoiled_And_Never_Handed_Out_Again)
{
    const QString image = Fixture("blink_avr.hex");
    QTemporaryDir keep;
    const QString log = keep.filePath("line.db");
    const QStringList production{"--serial", "0xF0:2:be", "--log", log, "write", image, "verify", image};
    {
        Bench bench(3, {{2, {"--refuse", "11"}}}); // COM2's chip refuses every block written
        const test::Cli_Run run = bench.Run(QStringList{"-p", Part} + bench.Ports + production);
        EXPECT_EQ(run.Code, 1) << run;
        EXPECT_TRUE(run.Out.contains("COM2: write: FAILED")) << run;
    }
    const test::Log_Rows rows(log);
    std::vector<test::Chip_Row> first = rows.Chips();
    ASSERT_EQ(first.size(), 3u);
    qint64 spoiled = -1;
    for (const test::Chip_Row& row : first)
        if (row.Port == "COM2") {
            EXPECT_EQ(row.Status, "failed");
            EXPECT_EQ(row.Failing_Operation, "write");
            spoiled = row.Serial;
        }
    EXPECT_EQ(rows.Spoiled(), std::set<qint64>{spoiled});

    Bench good(3);
    const test::Cli_Run again = good.Run(QStringList{"-p", Part} + good.Ports + production);
    EXPECT_EQ(again.Code, 0) << again;
    std::set<qint64> passed;
    for (const test::Chip_Row& row : rows.Chips()) {
        if (row.Status == "passed") {
            EXPECT_TRUE(passed.insert(row.Serial).second) << row.Serial;
        }
    }
    EXPECT_EQ(passed.size(), 5u);
    EXPECT_EQ(passed.count(spoiled), 0u);
    std::set<qint64> handed_out = passed;
    handed_out.insert(spoiled);
    EXPECT_EQ(handed_out, (std::set<qint64>{1, 2, 3, 4, 5, 6}));
}

// Three rounds on two boards, one of which fails every chip: each round prints both
// results and the counts so far, Enter starts the next, q ends; the report (text and
// CSV) says what the log holds.
TEST(Cli_Production, Repeat_Runs_Round_After_Round_From_Standard_Input_And_The_Report_Agrees_With_The_Log)
{
    Bench bench(2, {{2, {"--refuse", "11"}}});
    const QString image = Fixture("blink_avr.hex"), log = bench.Path("line.db");
    test::Cli_Process cli(QStringList{"-p", Part} + bench.Ports
                              + QStringList{"--repeat", "--serial", "0xF0:4", "--log", log, "write", image, "verify", image},
                          bench.Dir.path());
    const QString prompt = "Enter: program the next round; q: stop\n";
    QString out, err;
    for (int round = 1; round <= 3; ++round) {
        ASSERT_TRUE(cli.Wait_For(out, err, prompt, round)) << out.toStdString() << err.toStdString();
        EXPECT_TRUE(out.contains(QString("round %1 done; so far %1 passed, %1 failed, yield 50.0%\n").arg(round))) << out.toStdString();
        cli.Process.write(round < 3 ? "\n" : "q\n");
        cli.Process.waitForBytesWritten();
    }
    test::Cli_Run run = cli.Finish();
    run.Out = out + run.Out;
    run.Err = err + run.Err;
    EXPECT_EQ(run.Code, 1) << run;
    EXPECT_EQ(run.Out.count("COM1: write: ok"), 3) << run;
    EXPECT_EQ(run.Out.count("COM2: write: FAILED"), 3) << run;
    EXPECT_EQ(run.Err.count(prompt), 3) << run;

    const test::Log_Rows rows(log);
    EXPECT_EQ(rows.Count("passed"), 3);
    EXPECT_EQ(rows.Count("failed"), 3);
    const QString day = QDate::currentDate().toString(Qt::ISODate); // the station's day
    const QString crc = Crc_Text(Part_Image(image));
    const test::Cli_Run csv = test::Run_Cli({"report", "--log", log, "--csv"});
    EXPECT_EQ(csv.Code, 0) << csv;
    EXPECT_EQ(csv.Out, "part,image,crc32,day,chips,passed,failed,yield,failed: id,failed: erase,failed: blank,"
                       "failed: write,failed: verify,failed: read,failed: lock,failed: read-lock,failed: fuses,"
                       "failed: unfinished,failed: other,cause: chip,cause: stopped,cause: board,cause: log\r\n"
                       "AT24LC02B,blink_avr.hex," + crc + "," + day + ",6,3,3,50.0,0,0,0,3,0,0,0,0,0,0,0,3,0,0,0\r\n") << csv;
    const test::Cli_Run text = test::Run_Cli({"report", "--log", log, "--since", day, "--job", "blink_avr.hex"});
    EXPECT_EQ(text.Code, 0) << text;
    const QStringList lines = text.Out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3) << text;
    EXPECT_EQ(lines[1].simplified(), "AT24LC02B blink_avr.hex " + crc + " " + day + " 6 3 3 50.0% chip 3 write 3") << text;
    EXPECT_EQ(lines[2].simplified(), "total 6 3 3 50.0% chip 3 write 3") << text;
    // Nothing before tomorrow's chips, and nothing of another job.
    const QString tomorrow = QDate::currentDate().addDays(1).toString(Qt::ISODate);
    for (const QStringList& filter : {QStringList{"--since", tomorrow}, QStringList{"--job", "other.job"}})
        EXPECT_EQ(test::Run_Cli(QStringList{"report", "--log", log} + filter).Out, "no chips recorded\n") << filter.join(QChar(32)).toStdString();
}

// --save-job pins the image's CRC-32; a run of the job refuses the file once it has
// changed, before any port opens, and runs it again once it is back. Options on the
// command line override the job's.
TEST(Cli_Production, A_Job_With_A_Pinned_Crc_Refuses_A_Changed_Image_And_Runs_The_Right_One)
{
    Bench bench(2);
    const QString image = bench.Path("app.hex"), job = bench.Path("line3.job");
    ASSERT_TRUE(QFile::copy(Fixture("blink_avr.hex"), image));
    const test::Cli_Run saved = bench.Run({"-p", Part, "-P", "COM1", "--serial", "0xF0:4:dec", "--serial-start", "500",
                                           "--log", bench.Path("line.db"), "write", image, "verify", image, "--save-job", job});
    ASSERT_EQ(saved.Code, 0) << saved;
    EXPECT_EQ(saved.Out, "job saved to " + job + "\n");
    EXPECT_TRUE(bench.Sims[0]->Lines_Received().isEmpty());
    const QString right_crc = Crc_Text(Part_Image(image));
    EXPECT_TRUE(File_Bytes(job).contains("image_crc32=" + right_crc.toUtf8())) << File_Bytes(job).toStdString();

    QFile::remove(image);
    ASSERT_TRUE(QFile::copy(Fixture("blink_51.ihx"), image));
    const QString wrong_crc = Crc_Text(Part_Image(image));
    const test::Cli_Run refused = bench.Run({"--job", job});
    EXPECT_EQ(refused.Code, 2) << refused;
    EXPECT_EQ(refused.Err.section('\n', 0, 0), "kvd738: image " + image + " has CRC-32 " + wrong_crc + ", the job expects "
                                                   + right_crc + ": the file has changed") << refused;
    EXPECT_TRUE(bench.Sims[0]->Lines_Received().isEmpty());

    QFile::remove(image);
    ASSERT_TRUE(QFile::copy(Fixture("blink_avr.hex"), image));
    const test::Cli_Run right = bench.Run({"--job", job, "-P", "COM2"}); // the job's COM1 overridden
    EXPECT_EQ(right.Code, 0) << right;
    // The figures are the file's, the ones the job pins, before the chip's number goes in.
    EXPECT_TRUE(right.Out.startsWith("write: ok, 256 bytes (image 196) from " + image + ", image CRC-32 " + right_crc
                                     + ", sum "))
        << right;
    EXPECT_TRUE(right.Out.endsWith(", serial 500\nverify: ok, 256 bytes\n")) << right;
    EXPECT_EQ(right.Out.count('\n'), 2) << right;
    EXPECT_TRUE(bench.Sims[0]->Lines_Received().isEmpty());
    EXPECT_FALSE(bench.Sims[1]->Lines_Received().isEmpty());
    const test::Cli_Run report = bench.Run({"report", "--job", job, "--csv"});
    EXPECT_TRUE(report.Out.contains("\r\nAT24LC02B,app.hex," + right_crc + ",")) << report;

    // The pin is taken over the job's part: another part on the command line is not a
    // changed file (a job saved from it is the sign that nothing was refused).
    const test::Cli_Run other_part = bench.Run({"--job", job, "-p", "AT24LC08B", "--save-job", bench.Path("other.job")});
    EXPECT_EQ(other_part.Code, 0) << other_part;

    // The job file's own operations are held to its pin, whatever file they name: another
    // file is refused before any port opens, naming it and both CRCs.
    const QString other = bench.Path("b.hex"), own_job = bench.Path("own.job");
    ASSERT_TRUE(QFile::copy(Fixture("blink_51.ihx"), other));
    for (const char* operations : {"write b.hex, verify b.hex", "write app.hex, verify b.hex"}) {
        SCOPED_TRACE(operations);
        QFile file(own_job);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QString("[job]\npart=%1\nports=COM1\noperations=%2\nimage=app.hex\nimage_crc32=%3\n")
                       .arg(Part, operations, right_crc)
                       .toUtf8());
        file.close();
        const test::Cli_Run own = bench.Run({"--job", own_job});
        EXPECT_EQ(own.Code, 2) << own;
        EXPECT_EQ(own.Err.section('\n', 0, 0), "kvd738: image " + other + " has CRC-32 " + wrong_crc
                                                   + ", the job expects " + right_crc + ": the file has changed") << own;
    }
    EXPECT_TRUE(bench.Sims[0]->Lines_Received().isEmpty());
    // A file typed on the command line answers for itself.
    const test::Cli_Run typed = bench.Run({"--job", own_job, "-P", "COM2", "verify", other});
    EXPECT_EQ(typed.Code, 1) << typed;
}

// A job's start only begins its counter: once the counter exists the job's start is
// ignored with a note, and a job saved again leaves it out, so that the note does not come
// on every run. A start typed on the command line moves the counter forward; one below its
// next number is refused before any port opens.
TEST(Cli_Production, A_Jobs_Start_Only_Begins_Its_Counter_And_A_Typed_One_Moves_It_Forward_Never_Back)
{
    Bench bench(1);
    const QString job = bench.Path("line.job");
    const test::Cli_Run saved =
        bench.Run({"-p", Part, "-P", "COM1", "--serial", "0xF0:4", "--serial-start", "100000", "--log",
                   bench.Path("line.db"), "write", Fixture("blink_avr.hex"), "--save-job", job});
    ASSERT_EQ(saved.Code, 0) << saved;
    EXPECT_TRUE(File_Bytes(job).contains("serial_start=100000\n")) << File_Bytes(job).toStdString();
    struct Step {
        QStringList Arguments;
        int Code;
        QString Err;
        qint64 Serial; // the chip's, -1 for none
    };
    const QString counter = "the log's counter";
    const Step steps[] = {
        {{"--job", job}, 0, "", 100000},
        {{"--job", job}, 0, "kvd738: serial start 100000 ignored: " + counter + " goes on at 100001\n", 100001},
        {{"--job", job, "--save-job", job},
         0,
         "kvd738: serial start 100000 left out of the job: " + counter + " goes on at 100002\n",
         -1},
        {{"--job", job}, 0, "", 100002},
        {{"--job", job, "--serial-start", "100002"},
         2,
         "kvd738: serial start 100002 refused: " + counter + " goes on at 100003, and its numbers never go back\n",
         -1},
        {{"--job", job, "--serial-start", "100003"}, 0, "", 100003},
        {{"--job", job, "--serial-start", "200000"}, 0, "kvd738: " + counter + " moved on from 100004 to 200000\n", 200000},
        {{"--job", job}, 0, "", 200001},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.Arguments.join(' ').toStdString());
        const qsizetype sent = bench.Sims[0]->Lines_Received().size();
        const test::Cli_Run run = bench.Run(step.Arguments);
        EXPECT_EQ(run.Code, step.Code) << run;
        EXPECT_EQ(run.Err, step.Err) << run;
        if (step.Serial < 0)
            EXPECT_EQ(bench.Sims[0]->Lines_Received().size(), sent) << "no port opened";
        else
            EXPECT_TRUE(run.Out.endsWith(QString(", serial %1\n").arg(step.Serial))) << run;
    }
    EXPECT_FALSE(File_Bytes(job).contains("serial_start")) << File_Bytes(job).toStdString();
}

// A line window's stop rules in a job are kvd738's to keep, not to refuse: it runs the job
// as it is, and a job saved again keeps them.
TEST(Cli_Production, A_Job_With_A_Line_Windows_Stop_Rules_Runs_And_Keeps_Them_When_Saved_Again)
{
    Bench bench(1);
    const QString job = bench.Path("line.job");
    const test::Cli_Run saved = bench.Run(
        {"-p", Part, "-P", "COM1", "--log", bench.Path("line.db"), "write", Fixture("blink_avr.hex"), "--save-job", job});
    ASSERT_EQ(saved.Code, 0) << saved;
    const QByteArray rules = "lot_size=2\nstop_after_failures_in_a_row=3\nyield_alarm=95 after 20\n";
    {
        QFile file(job);
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write(rules);
    }
    const test::Cli_Run run = bench.Run({"--job", job});
    EXPECT_EQ(run.Code, 0) << run;
    const test::Cli_Run again = bench.Run({"--job", job, "--save-job", job});
    ASSERT_EQ(again.Code, 0) << again;
    for (const QByteArray& line : rules.split('\n'))
        EXPECT_TRUE(File_Bytes(job).contains(line)) << line.toStdString() << " in " << File_Bytes(job).toStdString();
}

// A one-byte field holds 256 numbers: when fewer than 10 are left a warning comes once, from
// the chip whose number crosses that mark, and at each start after it; with none left the
// run ends before the chip, and the next is refused before a port opens (exit 3).
TEST(Cli_Production, A_Counter_Nearly_Spent_Warns_Once_And_A_Spent_One_Ends_The_Run_Before_The_Chip)
{
    Bench bench(2);
    const QString log = bench.Path("line.db");
    const QStringList run_line =
        QStringList{"-p", Part} + bench.Ports + QStringList{"--serial", "0xF0:1", "--log", log, "write", Fixture("blink_avr.hex")};
    const QString counter = "the log's counter";
    const auto low = [&](int next) {
        return counter + QString(" is nearly spent: it goes on at %1, and the field holds numbers up to 255").arg(next);
    };
    // Three rounds of two chips from 242: the chip numbered 246 leaves 9.
    test::Cli_Process rounds(run_line + QStringList{"--serial-start", "242", "--repeat"}, bench.Dir.path());
    rounds.Process.write("\n\n");
    rounds.Process.waitForBytesWritten();
    rounds.Process.closeWriteChannel();
    const test::Cli_Run three = rounds.Finish();
    EXPECT_EQ(three.Code, 0) << three;
    EXPECT_EQ(three.Err.count(" is nearly spent"), 1) << three;
    const QRegularExpression crossed("^kvd738: COM[12]: " + QRegularExpression::escape(low(247)) + "$",
                                     QRegularExpression::MultilineOption);
    EXPECT_TRUE(crossed.match(three.Err).hasMatch()) << three;

    // The last number goes to one board; the other's chip is not begun.
    const test::Cli_Run last = bench.Run(run_line + QStringList{"--serial-start", "255"});
    EXPECT_EQ(last.Code, 3) << last;
    EXPECT_TRUE(last.Err.startsWith("kvd738: " + counter + " moved on from 248 to 255\nkvd738: " + low(255) + "\n")) << last;
    const QString spent = counter + " has passed the largest number the field holds (255)";
    EXPECT_EQ(last.Err.count(spent), 1) << last;
    EXPECT_EQ(last.Out.count(": write: ok"), 1) << last;

    const qsizetype sent = bench.Sims[0]->Lines_Received().size() + bench.Sims[1]->Lines_Received().size();
    const test::Cli_Run none = bench.Run(run_line);
    EXPECT_EQ(none.Code, 3) << none;
    EXPECT_EQ(none.Err, "kvd738: " + spent + "\n") << none;
    EXPECT_EQ(bench.Sims[0]->Lines_Received().size() + bench.Sims[1]->Lines_Received().size(), sent);
    std::set<qint64> numbers;
    for (const test::Chip_Row& row : test::Log_Rows(log).Chips())
        EXPECT_TRUE(numbers.insert(row.Serial).second) << row.Serial;
    EXPECT_EQ(numbers, (std::set<qint64>{242, 243, 244, 245, 246, 247, 255}));
}

// A report only reads: a log its user may not write, in a folder they may not write either,
// and a log on a read-only mount, where not even root may write, are reported and stay as
// they were. (Root may write a file of mode 0444: the mount is what shows it for root.)
TEST(Cli_Production, A_Report_Reads_A_Log_It_May_Not_Write_And_Leaves_It_As_It_Was)
{
    if (::getuid() != 0)
        GTEST_SKIP() << "needs root, to run kvd738 as a user who may not write the log and to mount its folder read-only";
    Bench bench(1);
    // nobody reads the log with a copy of kvd738 beside it.
    const test::Nobody_Folder dir({KVD738_CLI_PATH});
    if (!dir.Problem.isEmpty())
        GTEST_SKIP() << dir.Problem.toStdString();
    const QString log = dir.File("line.db");
    for (int chip = 0; chip < 2; ++chip) {
        const test::Cli_Run run =
            bench.Run({"-p", Part, "-P", "COM1", "--serial", "0xF0:4", "--log", log, "write", Fixture("blink_avr.hex")});
        ASSERT_EQ(run.Code, 0) << run;
    }
    ASSERT_TRUE(QFile::setPermissions(log, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    const QByteArray bytes = File_Bytes(log);
    const QDateTime modified = QFileInfo(log).lastModified();
    const QStringList entries = QDir(dir.Path()).entryList(QDir::Files | QDir::Hidden);
    const QByteArray folder = QFile::encodeName(dir.Path());
    struct Way {
        const char* What;
        std::function<void()> In_Child; // after the fork: system calls only
    };
    const Way ways[] = {
        {"as a user who may not write it", test::Become_Nobody},
        {"on a read-only mount",
         [&folder] {
             if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
                 || ::mount(folder.constData(), folder.constData(), nullptr, MS_BIND, nullptr) != 0
                 || ::mount(nullptr, folder.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
                 ::_exit(98);
         }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.What);
        const test::Cli_Run run =
            test::Cli_Process({"report", "--log", log, "--csv"}, {}, way.In_Child, dir.File("kvd738")).Finish();
        EXPECT_EQ(run.Code, 0) << run;
        EXPECT_EQ(run.Err, "") << run;
        EXPECT_TRUE(run.Out.contains(",2,2,0,100.0,")) << run;
        EXPECT_EQ(File_Bytes(log), bytes);
        EXPECT_EQ(QFileInfo(log).lastModified(), modified);
        EXPECT_EQ(QDir(dir.Path()).entryList(QDir::Files | QDir::Hidden), entries);
    }
}

// Only Enter starts a round: a word typed by mistake is answered and asked again, and
// quit stops as q does.
TEST(Cli_Production, Repeat_Starts_A_Round_On_Enter_Alone_And_Asks_Again_After_Any_Other_Answer)
{
    Bench bench(1);
    test::Cli_Process cli(QStringList{"-p", Part, "-P", "COM1", "--repeat", "write", Fixture("blink_avr.hex")},
                          bench.Dir.path());
    const QString prompt = "Enter: program the next round; q: stop\n";
    QString out, err;
    ASSERT_TRUE(cli.Wait_For(out, err, prompt, 1)) << out.toStdString() << err.toStdString();
    int prompts = 1;
    for (const char* answer : {"next", "n", "qq", " quit it"}) {
        cli.Process.write(answer + QByteArray("\n"));
        ASSERT_TRUE(cli.Wait_For(out, err, prompt, ++prompts)) << answer << out.toStdString() << err.toStdString();
        EXPECT_TRUE(err.contains(QString("kvd738: \"%1\" is not an answer\n").arg(answer))) << err.toStdString();
    }
    EXPECT_FALSE(out.contains("round 2")) << out.toStdString();
    cli.Process.write("\n");
    ASSERT_TRUE(cli.Wait_For(out, err, prompt, ++prompts)) << out.toStdString() << err.toStdString();
    EXPECT_TRUE(out.contains("round 2 done; so far 2 passed, 0 failed")) << out.toStdString();
    cli.Process.write("Quit\n");
    test::Cli_Run run = cli.Finish();
    run.Out = out + run.Out;
    EXPECT_EQ(run.Code, 0) << run;
    EXPECT_EQ(run.Out.count("write: ok"), 2) << run;
}

// --save-job writes over a job file and nothing else: a production log or an image named
// by mistake is refused and left byte for byte.
TEST(Cli_Production, Save_Job_Over_A_Log_Or_An_Image_Is_Refused_And_Leaves_Both_Byte_For_Byte)
{
    Bench bench(1);
    const QString image = bench.Path("app.hex"), log = bench.Path("line.db"), job = bench.Path("line.job");
    ASSERT_TRUE(QFile::copy(Fixture("blink_avr.hex"), image));
    const QStringList run{"-p", Part, "-P", "COM1", "--serial", "0xF0:4", "--log", log, "write", image};
    ASSERT_EQ(bench.Run(run).Code, 0); // a log with a chip in it
    for (const QString& target : {log, image}) {
        SCOPED_TRACE(target.toStdString());
        const QByteArray before = File_Bytes(target);
        ASSERT_FALSE(before.isEmpty());
        const test::Cli_Run saved = bench.Run(run + QStringList{"--save-job", target});
        EXPECT_EQ(saved.Code, 2) << saved;
        EXPECT_EQ(saved.Err, "kvd738: " + target + " is not a job file: it is left as it is\n") << saved;
        EXPECT_EQ(File_Bytes(target), before);
    }
    EXPECT_EQ(test::Log_Rows(log).Count("passed"), 1);
    for (int time = 0; time < 2; ++time) // a new job, then over it
        EXPECT_EQ(bench.Run(run + QStringList{"--save-job", job}).Code, 0);
}

// A read's file is never the run's own image, job file or log, under any name: refused
// before the port opens, each file as it was.
TEST(Cli_Production, A_Read_Never_Writes_Over_The_Runs_Own_Image_Job_Or_Log)
{
    Bench bench(1);
    const QString image = bench.Path("app.hex"), log = bench.Path("line.db"), job = bench.Path("line.job");
    const QString image_link = bench.Path("link.hex");
    ASSERT_TRUE(QFile::copy(Fixture("blink_avr.hex"), image));
    ASSERT_TRUE(QFile::link(image, image_link));
    ASSERT_EQ(bench.Run({"-p", Part, "-P", "COM1", "--log", log, "write", image, "--save-job", job}).Code, 0);
    struct Case {
        QStringList Arguments;
        QString Error;
    };
    const Case cases[] = {
        {{"-p", Part, "-P", "COM1", "write", image, "read", image},
         "read " + image + ": " + image + " is the run's image: a read never writes over it"},
        {{"-p", Part, "-P", "COM1", "write", image, "-U", "flash:r:" + image_link + ":r"},
         "read " + image_link + ": " + image_link + " is the run's image: a read never writes over it"},
        {{"-p", Part, "-P", "COM1", "--log", log, "read", log},
         "read " + log + ": " + log + " is the run's production log: a read never writes over it"},
        {{"--job", job, "write", image, "read", job}, "read " + job + ": " + job + " is the run's job file: a read never writes over it"},
    };
    const QByteArray image_bytes = File_Bytes(image), job_bytes = File_Bytes(job);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Arguments.join(' ').toStdString());
        const test::Cli_Run run = bench.Run(c.Arguments);
        EXPECT_EQ(run.Code, 2) << run;
        EXPECT_EQ(run.Err.section('\n', 0, 0), "kvd738: " + c.Error) << run;
    }
    EXPECT_TRUE(bench.Sims[0]->Lines_Received().isEmpty());
    EXPECT_EQ(File_Bytes(image), image_bytes);
    EXPECT_EQ(File_Bytes(job), job_bytes);
    EXPECT_FALSE(QFile::exists(log)); // no run ever began: the log was never made
}

// A job holds its image: one that pins no CRC-32 runs only when it says so, a key it
// should not have is named, and a command line that writes another image needs
// --image-override, which then says so.
TEST(Cli_Production, A_Job_Pins_Its_Image_Or_Says_None_And_Another_Image_Needs_The_Override)
{
    Bench bench(1);
    const QString image = bench.Path("app.hex"), other = bench.Path("other.hex"), job = bench.Path("case.job");
    ASSERT_TRUE(QFile::copy(Fixture("blink_avr.hex"), image));
    ASSERT_TRUE(QFile::copy(Fixture("blink_avr.hex"), other)); // the same bytes, another file
    const QString crc = Crc_Text(Part_Image(image));
    const QString head = QString("[job]\npart=%1\nports=COM1\noperations=write app.hex, verify app.hex\n").arg(Part);
    struct Case {
        QString Job;
        QStringList Arguments; // after --job
        int Code;
        QString Error; // the first line on standard error
    };
    const Case cases[] = {
        {head + "image=app.hex\n", {}, 2,
         "job file " + job + " pins no image_crc32: save it again with --save-job, or give image_crc32=none to run "
                             "the image unchecked"},
        {head, {}, 2, "job file " + job + " pins no image_crc32: save it again with --save-job, or give "
                                          "image_crc32=none to run the image unchecked"},
        {head + "image=app.hex\nimage_crc32=none\n", {}, 0, ""},
        {head + "image=app.hex\nimage_crc=" + crc + "\n", {}, 2, "job file " + job + ": unknown key \"image_crc\""},
        {head + "image=app.hex\nimage_crc32=" + crc + "\n", {"write", other}, 2,
         other + " is not the job's image " + image + ": --image-override programs it in its place"},
        {head + "image=app.hex\nimage_crc32=" + crc + "\n", {"write", other, "--image-override"}, 0,
         "image override: " + other + " is programmed in place of the job's image " + image},
        {head + "image=app.hex\nimage_crc32=" + crc + "\n", {"write", image, "--image-override"}, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.Job + c.Arguments.join(' ')).toStdString());
        QFile file(job);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.Job.toUtf8());
        file.close();
        const int sent = int(bench.Sims[0]->Lines_Received().size());
        const test::Cli_Run run = bench.Run(QStringList{"--job", job} + c.Arguments);
        EXPECT_EQ(run.Code, c.Code) << run;
        EXPECT_EQ(run.Err.section('\n', 0, 0), c.Error.isEmpty() ? "" : "kvd738: " + c.Error) << run;
        EXPECT_EQ(bench.Sims[0]->Lines_Received().size() > sent, c.Code == 0) << run;
    }
    // The log keeps which chips were programmed from another image on purpose.
    const QString log = bench.Path("override.db");
    for (const QStringList& arguments : {QStringList{"write", image}, QStringList{"write", other, "--image-override"}})
        EXPECT_EQ(bench.Run(QStringList{"--job", job, "--log", log} + arguments).Code, 0);
    EXPECT_EQ(test::Log_Rows(log).Image_Overrides(), (std::vector<int>{0, 1}));
    const test::Cli_Run alone = bench.Run({"-p", Part, "-P", "COM1", "write", image, "--image-override"});
    EXPECT_EQ(alone.Code, 2) << alone;
    EXPECT_EQ(alone.Err.section('\n', 0, 0), "kvd738: --image-override needs --job: it replaces a job file's image");
}

// -U's format letter holds where the image is pinned: the image's CRC-32 is taken in the
// format the chip is programmed from, so a raw file that is not named .bin runs, and a
// HEX file named .bin is not "changed" on every chip. A job keeps the -U beside it, so
// the folder moved whole still runs.
TEST(Cli_Production, U_Format_Letters_Hold_With_A_Log_And_In_A_Job_Moved_With_Its_Folder)
{
    QByteArray raw;
    for (int i = 0; i < 128; ++i)
        raw += char(i * 7);
    // 64 of those bytes as Intel HEX, written by srecord: short enough as text to pass
    // for a raw image too.
    QTemporaryDir scratch;
    QFile part_of_raw(scratch.filePath("64.raw"));
    ASSERT_TRUE(part_of_raw.open(QIODevice::WriteOnly));
    part_of_raw.write(raw.left(64));
    part_of_raw.close();
    QProcess convert;
    convert.start("srec_cat", {part_of_raw.fileName(), "-binary", "-o", "-", "-intel"});
    ASSERT_TRUE(convert.waitForFinished(30000) && convert.exitCode() == 0);
    const QByteArray hex = convert.readAllStandardOutput();
    ASSERT_LT(hex.size(), Part_Size);
    struct Case {
        const char* Name;
        QByteArray Bytes;
        const char* Letter;
        int Image_Bytes;
    };
    const Case cases[] = {{"image.dat", raw, "r", 128}, {"tiny.bin", hex, "i", 64}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Bench bench(1);
        ASSERT_TRUE(QDir(bench.Dir.path()).mkpath("line/dumps"));
        const QString file = bench.Path(QString("line/") + c.Name), job = bench.Path("line/line.job");
        QFile image(file);
        ASSERT_TRUE(image.open(QIODevice::WriteOnly));
        image.write(c.Bytes);
        image.close();
        const QString letter = QString(":") + c.Letter;
        const QStringList steps{"-U", "flash:w:" + file + letter, "-U", "flash:v:" + file + letter,
                                "-U", "flash:r:" + bench.Path("line/dumps/back.bin") + ":i"};
        const QStringList run = QStringList{"-p", Part, "-P", "COM1", "--log", bench.Path("line/line.db")} + steps;
        const test::Cli_Run direct = bench.Run(run);
        EXPECT_EQ(direct.Code, 0) << direct;
        EXPECT_TRUE(direct.Out.startsWith(QString("write: ok, 256 bytes (image %1) from ").arg(c.Image_Bytes))) << direct;
        ASSERT_EQ(bench.Run(run + QStringList{"--save-job", job}).Code, 0);
        EXPECT_TRUE(File_Bytes(job).contains(QString("operations=-U flash:w:%1%2, -U flash:v:%1%2, -U flash:r:dumps/back.bin:i")
                                                 .arg(c.Name, letter)
                                                 .toUtf8()))
            << File_Bytes(job).toStdString();
        ASSERT_TRUE(QDir(bench.Dir.path()).rename("line", "moved"));
        const test::Cli_Run moved = bench.Run({"--job", bench.Path("moved/line.job")});
        EXPECT_EQ(moved.Code, 0) << moved;
        EXPECT_TRUE(moved.Out.contains("verify: ok, 256 bytes\n")) << moved;
        EXPECT_TRUE(QFile::exists(bench.Path("moved/dumps/back.bin")));
        EXPECT_EQ(test::Log_Rows(bench.Path("moved/line.db")).Count("passed"), 2);
    }
}

// Production options that cannot work together are refused before any port opens, and
// a report that has no log to read says so.
TEST(Cli_Production, Options_That_Cannot_Work_Are_Refused_Before_The_Port_Opens)
{
    struct Case {
        QStringList Arguments; // after the part and the port
        int Code;
        QString Error;
    };
    Bench bench(1);
    const QString image = Fixture("blink_avr.hex"), log = bench.Path("line.db");
    // An empty file is an SQLite database without a table: no production log.
    const QString other_db = bench.Path("e.db");
    ASSERT_TRUE(QFile(other_db).open(QIODevice::WriteOnly));
    const Case cases[] = {
        {{"--serial", "0xF0:4", "write", image}, 2, "--serial needs --log: the production log hands out the numbers"},
        {{"--serial-start", "5", "--log", log, "write", image},
         2,
         "--serial-start, --serial-step, --serial-over and --serial-counter need --serial"},
        {{"--serial", "0xF0:4", "--serial-step", "0", "--log", log, "write", image},
         2,
         "--serial-step 0: a whole number from 1 expected"},
        {{"--serial", "0xF0:4", "--serial-start", "-1", "--log", log, "write", image},
         2,
         "--serial-start -1: a whole number from 0 expected"},
        {{"--serial", "0xF0:1:dec", "--serial-start", "10", "--log", log, "write", image},
         2,
         "serial number 10 does not fit the field 0x00F0:1:dec (largest 9)"},
        {{"--serial", "0xF0:4", "--log", log, "read", bench.Path("back.hex")},
         2,
         "--serial needs a write of an image file: the numbers go into its copies"},
        {{"--serial-counter", "lot 7", "--log", log, "write", image},
         2,
         "--serial-start, --serial-step, --serial-over and --serial-counter need --serial"},
        {{"--csv", "write", image}, 2, "--since, --until, --utc, --csv and --by are for report"},
        {{"--utc", "write", image}, 2, "--since, --until, --utc, --csv and --by are for report"},
        {{"--job", bench.Path("none.job")}, 2, "job file " + bench.Path("none.job") + " cannot be read"},
        {{"report", "--log", log, "--since", "2026-02-30"}, 2, "--since 2026-02-30: a date YYYY-MM-DD expected"},
        {{"report", "--log", log, "--until", "1.3.2026"}, 2, "--until 1.3.2026: a date YYYY-MM-DD expected"},
        {{"report", "--log", log, "-p", Part}, 2, "report does not take -p"},
        {{"report", "--log", log, "--serial", "0xF0:4"}, 2, "--serial 0xF0:4: a whole number from 0 expected"},
        {{"report", "--log", log, "--repeat"}, 2, "report does not take --repeat"},
        {{"report"}, 2, "report needs --log FILE, or --job naming a job file with a log"},
        {{"report", "--log", log}, 3, "production log " + log + " does not exist"},
        {{"report", "--log", bench.Dir.path()}, 3, "production log " + bench.Dir.path() + " is a folder, not a log file"},
        {{"report", "--log", other_db}, 3, other_db + " holds no production log"},
        {{"--log", "postgresql://line:secret@127.0.0.1:55432/prod", "write", image},
         2,
         "the log's address carries a password: leave it out and put it in PGPASSWORD or ~/.pgpass"},
        {{"--log", "postgresql://line@/prod", "write", image},
         2,
         "log \"postgresql://line@/prod\": postgresql://user@host[:port]/db expected"},
        {{"report", "--log", "postgresql://line@/prod"}, 2, "log \"postgresql://line@/prod\": postgresql://user@host[:port]/db expected"},
        {{"report", "--log", log, "--serial", "5", "--since", "2026-01-01"}, 2, "report --serial does not take --since"},
        {{"report", "--log", log, "--serial-counter", "lot-b"}, 2, "report --serial-counter needs --serial"},
        {{"report", "--log", log, "--serial", "5", "--json", "--csv"}, 2, "report: give --csv or --json, not both"},
        {{"report", "--log", log, "--by", "shift"}, 2, "--by shift: one of station, site, operator, hour, day"},
        {{"--by", "site", "write", image}, 2, "--since, --until, --utc, --csv and --by are for report"},
        {{"--listen", "127.0.0.1:8738", "write", image}, 2, "--listen is for serve"},
        {{"serve"}, 2, "serve needs --log FILE|URL, or --job naming a job file with a log"},
        {{"serve", "--log", log, "--listen", "localhost:8738"}, 2, "--listen localhost:8738: ADDRESS:PORT expected, as 127.0.0.1:8738"},
        {{"serve", "--log", log, "--listen", "127.0.0.1"}, 2, "--listen 127.0.0.1: ADDRESS:PORT expected, as 127.0.0.1:8738"},
        {{"serve", "--log", log, "--listen", "127.0.0.1:70000"}, 2, "--listen 127.0.0.1:70000: ADDRESS:PORT expected, as 127.0.0.1:8738"},
        {{"serve", "--log", log, "--csv"}, 2, "serve does not take --csv"},
        {{"serve", "--log", log, "write"}, 2, "serve takes no operations"},
        {{"serve", "--log", log}, 3, "production log " + log + " does not exist"},
        {{"serve", "--log", other_db, "--listen", "[::1]:0"}, 3, other_db + " holds no production log"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Arguments.join(' ').toStdString());
        const bool report = c.Arguments.first() == "report" || c.Arguments.first() == "serve";
        const test::Cli_Run run = bench.Run((report ? QStringList() : QStringList{"-p", Part, "-P", "COM1"}) + c.Arguments);
        EXPECT_EQ(run.Code, c.Code) << run;
        EXPECT_EQ(run.Err.section('\n', 0, 0), "kvd738: " + c.Error) << run;
        if (c.Code == 2) {
            EXPECT_EQ(run.Err.section('\n', 1, 1), "Try 'kvd738 --help'.") << run;
        }
    }
    EXPECT_TRUE(bench.Sims[0]->Lines_Received().isEmpty());
    EXPECT_FALSE(QFile::exists(log));
    EXPECT_TRUE(File_Bytes(other_db).isEmpty()); // a report writes nothing into a file it refuses
}

TEST(Cli_Production, The_Help_Names_Every_Production_Option_And_The_Report)
{
    const test::Cli_Run help = test::Run_Cli({"--help"});
    EXPECT_EQ(help.Code, 0);
    for (const char* option : {"--serial <ADDR:BYTES[:FORM]>", "--serial-start <N>", "--serial-step <K>", "--serial-over",
                               "--serial-counter <NAME>", "--log <FILE|URL>", "postgresql://user@host[:port]/db",
                               "--job <FILE>", "--save-job <FILE>", "--repeat", "--image-override",
                               "--no-signature-check", "What starts a chip:", "--since <DATE>",
                               "--until <DATE>", "--utc", "--csv", "image_crc32=none",
                               "kvd738 report [--log FILE] [--job NAME] [--since DATE] [--until DATE] [--utc] [--csv]",
                               "--by <station|site|operator|hour|day>", "--json", "--listen <ADDRESS:PORT>",
                               "kvd738 report --serial N [--serial-counter NAME] [--json|--csv]",
                               "kvd738 serve [--log FILE|URL] [--job FILE] [--listen 127.0.0.1:8738]"})
        EXPECT_TRUE(help.Out.contains(option)) << option;
}

} // namespace
} // namespace kvd
