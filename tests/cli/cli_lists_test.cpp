// A customer's lists and each chip's fields through kvd738 against kvd738-sim boards, on an
// SQLite log and on a PostgreSQL server: the bytes each form puts into a chip, read back;
// stations and a gang taking one list at once; a round a list is too short for; what each
// rule makes of a failed, a refused and a killed chip's record; a list file refused with
// its line; and a secret list's values in no output at all.
#include "cli_process.h"
#include "disk_files.h"
#include "log_rows.h"
#include "qt_print.h"
#include "serve_process.h"
#include "server_log.h"
#include "sim_process.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStandardPaths>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace kvd {
namespace {

using test::Fixture;

// An AVR part: it tells its signature, and blink_avr.hex leaves its top free for fields.
const char* const Part = "AT90S2313";

enum class Back_End { Sqlite, Postgres };

// Boards on COM1 upward in one ports folder, each with its own simulator options.
struct Boards {
    explicit Boards(const std::vector<QStringList>& options, const QString& folder)
    {
        for (size_t i = 0; i < options.size(); ++i) {
            Sims.push_back(std::make_unique<test::Sim_Process>(QStringList{"--chip", Part} + options[i], int(i + 1), folder));
            Ports << "-P" << QString("COM%1").arg(i + 1);
        }
    }
    std::vector<std::unique_ptr<test::Sim_Process>> Sims;
    QStringList Ports;
};

class Cli_Lists : public ::testing::TestWithParam<Back_End> {
protected:
    void SetUp() override
    {
        if (GetParam() == Back_End::Sqlite) {
            Log = Dir.filePath("line.db");
            return;
        }
        Server = std::make_unique<test::Server_Log>("lists");
        Log = Server->Location;
    }

    // The test's own look at the log: every row of a statement, its columns joined by '|'.
    QStringList Rows_Of(const QString& statement)
    {
        if (!Rows)
            Rows = GetParam() == Back_End::Sqlite ? std::make_unique<test::Log_Rows>(Log) : nullptr;
        const QString name = Server ? Server->Rows->Connection_Name() : Rows->Connection_Name();
        QSqlQuery query(QSqlDatabase::database(name));
        EXPECT_TRUE(query.exec(statement)) << statement.toStdString() << ": " << query.lastError().text().toStdString();
        QStringList rows;
        while (query.next()) {
            QStringList columns;
            for (int i = 0; i < query.record().count(); ++i)
                columns << query.value(i).toString();
            rows << columns.join('|');
        }
        return rows;
    }
    QString File(const QString& name, const QByteArray& bytes)
    {
        const QString path = Dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size()) << path.toStdString();
        return path;
    }
    test::Cli_Run Cli(const QStringList& arguments) { return test::Run_Cli(arguments, Dir.path()); }
    // kvd738 list import: the file into the list, which is then free.
    void Import(const QString& file, const QString& list, const QStringList& more = {})
    {
        const test::Cli_Run run = Cli(QStringList{"list", "import", file, "--log", Log, "--name", list} + more);
        ASSERT_EQ(run.Code, 0) << run;
    }
    // The list's records as kvd738 list status --json counts them: free, given, spent, withdrawn.
    std::vector<int> States(const QString& list)
    {
        const test::Cli_Run run = Cli({"list", "status", list, "--log", Log, "--json"});
        EXPECT_EQ(run.Code, 0) << run;
        const QJsonObject line = QJsonDocument::fromJson(run.Out.toUtf8()).object();
        return {line["free"].toInt(), line["given"].toInt(), line["spent"].toInt(), line["withdrawn"].toInt()};
    }

    QTemporaryDir Dir;
    QString Log;
    std::unique_ptr<test::Server_Log> Server;
    std::unique_ptr<test::Log_Rows> Rows;
};

QByteArray Macs(int count, int first = 1)
{
    QByteArray text;
    for (int i = first; i < first + count; ++i)
        text += QString("00:1B:2C:A3:%1:%2\n").arg(i / 256, 2, 16, QChar('0')).arg(i % 256, 2, 16, QChar('0')).toUpper().toUtf8();
    return text;
}

QByteArray Bcd(int value) { return QByteArray(1, char((value / 10) << 4 | value % 10)); }

// Luhn's check over every digit, its own last: what a reader of the field checks.
bool Luhn_Valid(const QByteArray& digits)
{
    int sum = 0;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        int digit = digits[digits.size() - 1 - i] - '0';
        if (i % 2 == 1 && (digit *= 2) > 9)
            digit -= 9;
        sum += digit;
    }
    return sum % 10 == 0;
}

// A saved job of a serial number (binary), a MAC from a list, the week's date code in BCD
// and the same serial number in decimal with a Luhn digit, on three boards: each chip read
// back holds what each form says of the values the log gave it, and its verify passed
// over them. The first number is Luhn's published example.
TEST_P(Cli_Lists, A_Jobs_Fields_Put_Each_Chip_Its_Own_Values_In_Every_Form)
{
    Boards boards({{}, {}, {}}, Dir.path());
    Import(File("macs.txt", Macs(5)), "mac");
    const QString image = Fixture("blink_avr.hex"), job = Dir.filePath("line.job");
    const test::Cli_Run saved = Cli(QStringList{"-p", Part} + boards.Ports
                                    + QStringList{"--serial", "0x700:5:be", "--serial-start", "7992739871", "--field",
                                                  "0x710:6:raw=list:mac", "--field", "0x720:2:bcd=date:YYWW", "--field",
                                                  "0x730:11:dec+luhn=serial", "--log", Log, "write", image, "verify", image,
                                                  "read", Dir.filePath("back.bin"), "--save-job", job});
    ASSERT_EQ(saved.Code, 0) << saved;
    const test::Cli_Run run = Cli({"--job", job});
    ASSERT_EQ(run.Code, 0) << run;

    std::set<QString> macs;
    for (const QString& row : Rows_Of("SELECT chips.port, chips.serial, chips.started, chip_fields.value FROM chips"
                                      " JOIN chip_fields ON chip_fields.chip_id = chips.id AND chip_fields.name = 'mac'"
                                      " ORDER BY chips.id")) {
        const QStringList column = row.split('|');
        const QString port = column[0];
        const qint64 serial = column[1].toLongLong();
        SCOPED_TRACE(port.toStdString());
        EXPECT_TRUE(run.Out.contains(port + ": verify: ok, ")) << run;
        const QByteArray back = test::File_Bytes(Dir.filePath("back." + port + ".bin"));
        ASSERT_EQ(back.size(), 2048);
        const QByteArray be = QByteArray::fromHex(QByteArray::number(serial, 16).rightJustified(10, '0'));
        EXPECT_EQ(back.mid(0x700, 5).toHex(), be.toHex());
        EXPECT_EQ(back.mid(0x710, 6).toHex(':').toUpper(), column[3].toUtf8()) << "the MAC the log says it took";
        macs.insert(column[3]);
        int week_year = 0;
        const QDate day = QDateTime::fromString(column[2], Qt::ISODateWithMs).toLocalTime().date();
        const int week = day.weekNumber(&week_year);
        EXPECT_EQ(back.mid(0x720, 2).toHex(), (Bcd(week_year % 100) + Bcd(week)).toHex());
        const QByteArray digits = back.mid(0x730, 11);
        EXPECT_TRUE(digits.startsWith(QByteArray::number(serial))) << digits.toStdString();
        EXPECT_TRUE(Luhn_Valid(digits)) << digits.toStdString();
        if (serial == 7992739871) {
            EXPECT_EQ(digits, "79927398713");
        }
    }
    EXPECT_EQ(macs.size(), 3u);
    EXPECT_EQ(States("mac"), (std::vector<int>{2, 3, 0, 0}));
    // The chip's row names each field's value: the report shows them by name.
    const test::Cli_Run report = Cli({"report", "--log", Log, "--serial", "7992739871"});
    ASSERT_EQ(report.Code, 0) << report;
    EXPECT_TRUE(report.Out.contains(QRegularExpression(R"(\n  mac +00:1B:2C:A3:00:0\d \(line \d of macs\.txt\) at 0x0710:6:raw\n)")))
        << report;
    EXPECT_TRUE(report.Out.contains(QRegularExpression(R"(\n  date +\d{4} at 0x0720:2:bcd\n)"))) << report;
    EXPECT_TRUE(report.Out.contains("\n  serial      7992739871 at 0x0730:11:dec+luhn\n")) << report;
}

// A station of one board, two of them, and a gang of four, all at once on one log and one
// list, round after round: no record is given twice, and what each chip's write line
// showed is what the log gave it.
TEST_P(Cli_Lists, Two_Stations_And_A_Gang_Of_Four_Take_One_List_Without_A_Record_Twice)
{
    Import(File("macs.txt", Macs(40)), "mac");
    const QString image = Fixture("blink_avr.hex");
    struct Bench {
        QTemporaryDir Folder;
        std::unique_ptr<Boards> On;
        std::unique_ptr<test::Cli_Process> Run;
    };
    std::vector<std::unique_ptr<Bench>> benches;
    const std::vector<std::pair<int, int>> shapes{{1, 4}, {1, 4}, {4, 3}}; // boards, rounds
    for (const auto& [count, rounds] : shapes) {
        auto bench = std::make_unique<Bench>();
        bench->On = std::make_unique<Boards>(std::vector<QStringList>(size_t(count)), bench->Folder.path());
        bench->Run = std::make_unique<test::Cli_Process>(
            QStringList{"-p", Part, "--repeat", "--field", "0x710:6:raw=list:mac", "--log", Log, "erase", "write", image, "verify",
                        image} + bench->On->Ports,
            bench->Folder.path());
        bench->Run->Process.write(QByteArray(rounds - 1, '\n'));
        bench->Run->Process.waitForBytesWritten(10000);
        bench->Run->Process.closeWriteChannel();
        benches.push_back(std::move(bench));
    }
    std::multiset<QString> shown;
    static const QRegularExpression written(R"(write: ok, .*, mac ([0-9A-F:]{17}) \(line \d+ of macs\.txt\)$)",
                                            QRegularExpression::MultilineOption);
    for (auto& bench : benches) {
        const test::Cli_Run run = bench->Run->Finish(240000);
        EXPECT_EQ(run.Code, 0) << run;
        for (auto match = written.globalMatch(run.Out); match.hasNext();)
            shown.insert(match.next().captured(1));
    }
    const QStringList given = Rows_Of("SELECT chip_fields.value FROM chip_fields JOIN chips ON chips.id = chip_fields.chip_id"
                                      " WHERE chips.status = 'passed'");
    EXPECT_EQ(given.size(), 20);
    EXPECT_EQ(std::set<QString>(given.begin(), given.end()).size(), 20u) << given.join(", ").toStdString();
    EXPECT_EQ(shown, std::multiset<QString>(given.begin(), given.end()));
    EXPECT_EQ(Rows_Of("SELECT count(DISTINCT chip_id) FROM list_records WHERE state = 'given'"), QStringList{"20"});
    EXPECT_EQ(States("mac"), (std::vector<int>{20, 20, 0, 0}));
}

// A gang of four on a list of six: the first round takes four, the second does not begin,
// saying how many are left; no board of it is sent a line.
TEST_P(Cli_Lists, A_Round_With_Fewer_Free_Records_Than_Sites_Does_Not_Begin)
{
    Boards boards({{}, {}, {}, {}}, Dir.path());
    Import(File("macs.txt", Macs(6)), "mac");
    const QString image = Fixture("blink_avr.hex");
    test::Cli_Process cli(QStringList{"-p", Part, "--repeat", "--field", "0x710:6:raw=list:mac", "--log", Log, "write",
                                      image} + boards.Ports,
                          Dir.path());
    cli.Process.write("\n\n");
    cli.Process.waitForBytesWritten(10000);
    cli.Process.closeWriteChannel();
    const test::Cli_Run run = cli.Finish(120000);
    EXPECT_EQ(run.Code, 3) << run;
    EXPECT_TRUE(run.Err.contains("kvd738: the list \"mac\" is short of free records for the round: 2 left, 4 needed; "
                                 "nothing begins\n"))
        << run;
    EXPECT_TRUE(run.Out.contains("round 1 done; so far 4 passed, 0 failed")) << run;
    EXPECT_FALSE(run.Out.contains("round 2 done")) << run;
    EXPECT_EQ(Rows_Of("SELECT count(*) FROM chips"), QStringList{"4"});
    EXPECT_EQ(States("mac"), (std::vector<int>{2, 4, 0, 0}));
    // Each board's last line left program mode after its first chip: nothing followed.
    for (const auto& sim : boards.Sims)
        EXPECT_EQ(sim->Lines_Received().last(), "04");
}

// The chip on COM1 fails at its write, the one on COM2 is another part (refused at its
// signature, nothing written); a third run is killed in the middle of its write, and the
// next start settles its record. Once spends all three; again_if_unwritten gives the
// refused chip's record back, which the next chip takes.
TEST_P(Cli_Lists, Once_And_Again_If_Unwritten_Settle_A_Failed_A_Refused_And_A_Killed_Chip)
{
    const QString image = Fixture("blink_avr.hex");
    for (const char* rule : {"once", "again_if_unwritten"}) {
        SCOPED_TRACE(rule);
        const QString list = QString("mac_") + rule;
        Import(File(list + ".txt", Macs(10, rule[0] == 'o' ? 1 : 100)), list, {"--rule", rule});
        // Without the socket's check the id is the chip's own first operation: a chip of
        // another part is begun, takes its record and fails before anything is written.
        const QStringList production{"--no-signature-check", "--field", "0x710:6:raw=list:" + list, "--log", Log,
                                     "id", "write", image, "verify", image};
        // The line and state of the record the list gave the chip on port that ended so.
        const auto record_of = [&](const QString& port, const QString& status) {
            return Rows_Of("SELECT list_records.line || ':' || list_records.state FROM chips JOIN chip_fields ON"
                           " chip_fields.chip_id = chips.id AND chip_fields.name = '" + list + "' JOIN list_records ON"
                           " list_records.list_id = (SELECT id FROM lists WHERE name = '" + list + "')"
                           " AND list_records.line = chip_fields.line"
                           " WHERE chips.port = '" + port + "' AND chips.status = '" + status + "'");
        };
        {
            QTemporaryDir folder;
            Boards boards({{"--refuse", "11"}, {"--chip", "ATTINY2313"}}, folder.path());
            const test::Cli_Run run = test::Run_Cli(QStringList{"-p", Part} + boards.Ports + production, folder.path());
            EXPECT_EQ(run.Code, 1) << run;
            EXPECT_TRUE(run.Out.contains("COM1: write: FAILED")) << run;
            EXPECT_TRUE(run.Out.contains("COM2: id: FAILED")) << run;
        }
        const bool again = QString(rule) == "again_if_unwritten";
        // Each chip's row keeps the signature its id read: the part's, and the other part's.
        EXPECT_EQ(Rows_Of("SELECT chips.port || ' ' || chips.signature FROM chips JOIN chip_fields ON chip_fields.chip_id ="
                          " chips.id AND chip_fields.name = '" + list + "' ORDER BY chips.port"),
                  (QStringList{"COM1 1E9101", "COM2 1E910A"}));
        const QStringList failed = record_of("COM1", "failed"), refused = record_of("COM2", "failed");
        ASSERT_EQ(failed.size(), 1);
        ASSERT_EQ(refused.size(), 1);
        EXPECT_TRUE(failed[0].endsWith(":spent")) << failed[0].toStdString();
        EXPECT_TRUE(refused[0].endsWith(again ? ":free" : ":spent")) << refused[0].toStdString();
        if (again) // the chip's row keeps what it was given, and that it went back
            EXPECT_EQ(Rows_Of("SELECT returned, CASE WHEN record_id IS NULL THEN 1 ELSE 0 END FROM chip_fields JOIN chips"
                              " ON chips.id = chip_fields.chip_id WHERE chips.port = 'COM2' AND chips.status = 'failed'"
                              " AND chip_fields.name = '" + list + "'"),
                      QStringList{"1|1"});

        QTemporaryDir slow_folder;
        Boards slow({{"--delay", "20"}}, slow_folder.path());
        test::Cli_Process killed(QStringList{"-p", Part} + slow.Ports + production, slow_folder.path());
        QDeadlineTimer deadline(60000);
        while (slow.Sims[0]->Lines_Received().filter(QRegularExpression("^11")).size() < 4 && !deadline.hasExpired())
            QThread::msleep(5);
        killed.Process.kill();
        EXPECT_EQ(killed.Finish(10000).Code, -1);
        EXPECT_EQ(Rows_Of("SELECT count(*) FROM chips WHERE status = 'running'"), QStringList{"1"});
        // The killed chip took the first free record: the refused chip's, given back.
        const QStringList in_work = record_of("COM1", "running");
        EXPECT_EQ(in_work, QStringList{again ? QString(refused[0]).replace("free", "given") : QString("3:given")});
        ASSERT_EQ(in_work.size(), 1);

        // The next start on the log, on a good board: the killed chip's record is spent,
        // whatever the rule (nothing says whether any of it was written).
        QTemporaryDir next_folder;
        Boards next({{}}, next_folder.path());
        const test::Cli_Run run = test::Run_Cli(QStringList{"-p", Part} + next.Ports + production, next_folder.path());
        EXPECT_EQ(run.Code, 0) << run;
        EXPECT_EQ(record_of("COM1", "unfinished"), QStringList{QString(in_work[0]).replace("given", "spent")});
        EXPECT_EQ(record_of("COM1", "passed"), QStringList{again ? "3:given" : "4:given"});
        EXPECT_EQ(Rows_Of("SELECT count(*) FROM chips WHERE status = 'running'"), QStringList{"0"});
    }
}

// A value the file holds twice, or the list holds already, is refused with its line and
// nothing of the file goes in; the same file again is known by its SHA-256; a second file
// adds its records; a free record is withdrawn, saying why, and a given one is not.
TEST_P(Cli_Lists, A_Lists_File_Is_Refused_With_Its_Line_And_Records_Are_Withdrawn_Saying_Why)
{
    const QString first = File("macs.csv", "serial,mac\n1,00:1B:2C:A3:00:01\n2,00:1B:2C:A3:00:02\n3,00:1B:2C:A3:00:01\n");
    test::Cli_Run run = Cli({"list", "import", first, "--log", Log, "--name", "mac", "--column", "mac"});
    EXPECT_EQ(run.Code, 2) << run;
    EXPECT_EQ(run.Err, "kvd738: list file macs.csv, line 4 repeats the value of line 2: \"00:1B:2C:A3:00:01\"\n");
    EXPECT_EQ(Cli({"list", "--log", Log}).Out, "the log holds no lists\n");

    Import(File("macs.txt", Macs(3)), "mac");
    run = Cli({"list", "import", File("more.txt", Macs(3, 3)), "--log", Log, "--name", "mac"});
    EXPECT_EQ(run.Code, 2) << run;
    EXPECT_EQ(run.Err, "kvd738: list file more.txt, line 1: the list \"mac\" holds its value already, at line 3 of "
                       "macs.txt: \"00:1B:2C:A3:00:03\"\n");
    run = Cli({"list", "import", Dir.filePath("macs.txt"), "--log", Log, "--name", "mac"});
    EXPECT_EQ(run.Code, 2) << run;
    EXPECT_TRUE(run.Err.startsWith("kvd738: list file macs.txt is already in the list \"mac\": macs.txt (SHA-256 ")) << run;
    EXPECT_EQ(States("mac"), (std::vector<int>{3, 0, 0, 0}));
    Import(File("more.txt", Macs(3, 4)), "mac");
    EXPECT_EQ(States("mac"), (std::vector<int>{6, 0, 0, 0}));

    run = Cli({"list", "withdraw", "mac", "--log", Log, "--line", "2", "--reason", "label misprinted"});
    EXPECT_EQ(run.Code, 2) << run;
    EXPECT_EQ(run.Err, "kvd738: line 2 of the list \"mac\" is in more than one file (macs.txt, more.txt): name one with "
                       "--file\n");
    run = Cli({"list", "withdraw", "mac", "--log", Log, "--line", "2,3", "--file", "macs.txt", "--reason", "label misprinted"});
    EXPECT_EQ(run.Code, 0) << run;
    EXPECT_EQ(run.Out, "list \"mac\": line 2, 3 withdrawn: label misprinted\n");
    run = Cli({"list", "withdraw", "mac", "--log", Log, "--line", "1,2", "--file", "macs.txt", "--reason", "again"});
    EXPECT_EQ(run.Code, 2) << run;
    EXPECT_EQ(run.Err, "kvd738: line 2 of macs.txt is withdrawn: only a free record is withdrawn\n");
    EXPECT_EQ(States("mac"), (std::vector<int>{4, 0, 0, 2}));
    const test::Cli_Run status = Cli({"list", "status", "mac", "--log", Log});
    EXPECT_TRUE(status.Out.startsWith("list \"mac\": rule once, values in the clear\n  6 records: 4 free, 0 given, 0 spent, "
                                      "2 withdrawn\n  file macs.txt: 3 records, SHA-256 "))
        << status;
    EXPECT_TRUE(status.Out.contains(QRegularExpression(R"(\n  withdrawn: line 3 of macs\.txt, [-0-9: +]+: label misprinted\n$)")))
        << status;
}

// Every way a secret value could leave: the run's words, its JSON, --verbose's exchanges,
// the report in each form, the lists' own commands, the page and its API, the station's
// journal, and every table of the log but the secret values' own; on PostgreSQL the
// page's role, granted as the README says, cannot read those.
TEST_P(Cli_Lists, A_Secret_Lists_Values_Appear_In_No_Output_And_The_Pages_Role_Cannot_Read_Them)
{
    const QStringList keys{"A1B2C3D4E5F60718293A4B5C6D7E8F90", "0F1E2D3C4B5A69788796A5B4C3D2E1F0"};
    const QString key_file = File("keys.txt", (keys.join('\n') + '\n').toUtf8());
    test::Cli_Run imported = Cli({"list", "import", key_file, "--log", Log, "--name", "key", "--secret", "--json"});
    ASSERT_EQ(imported.Code, 0) << imported;
    std::vector<test::Cli_Run> runs{imported};
    runs.push_back(Cli({"list", "import", File("again.txt", (keys[0] + '\n' + keys[0] + '\n').toUtf8()), "--log", Log,
                        "--name", "key2", "--secret"}));
    EXPECT_EQ(runs.back().Err, "kvd738: list file again.txt, line 2 repeats the value of line 1\n");
    runs.push_back(Cli({"list", "import", File("known.txt", (keys[1] + '\n').toUtf8()), "--log", Log, "--name", "key"}));
    EXPECT_TRUE(runs.back().Err.contains("line 1: the list \"key\" holds its value already, at line 2 of keys.txt\n"))
        << runs.back();

    Boards boards({{}}, Dir.path());
    const QString image = Fixture("blink_avr.hex");
    const QStringList job{"-p", Part, "-P", "COM1", "--serial", "0x700:4", "--field", "0x710:16:raw=list:key", "--log", Log,
                          "erase", "write", image, "verify", image};
    runs.push_back(Cli(QStringList{"-v"} + job));
    ASSERT_EQ(runs.back().Code, 0) << runs.back();
    EXPECT_TRUE(runs.back().Out.contains(QRegularExpression(R"(write: ok, .*, key line 1 of keys\.txt, SHA-256 [0-9a-f]{8}\n)")))
        << runs.back();
    runs.push_back(Cli(QStringList{"--json", "-v"} + job));
    ASSERT_EQ(runs.back().Code, 0) << runs.back();
    for (const QStringList& look : {QStringList{"report", "--serial", "1"}, {"report", "--serial", "2", "--json"},
                                    {"report", "--serial", "1", "--csv"}, {"report"}, {"report", "--csv"},
                                    {"list"}, {"list", "--json"}, {"list", "status", "key"}, {"list", "status", "key", "--json"}})
        runs.push_back(Cli(look + QStringList{"--log", Log}));
    const QString sha = QCryptographicHash::hash(keys[0].toUtf8(), QCryptographicHash::Sha256).toHex().left(8);
    EXPECT_TRUE(runs[5].Out.contains("  key         line 1 of keys.txt, SHA-256 " + sha + " at 0x0710:16:raw\n")) << runs[5];

    std::vector<QByteArray> outputs;
    for (const test::Cli_Run& run : runs)
        outputs.push_back((run.Out + run.Err).toUtf8());
    {
        test::Serve_Process serve(Log);
        for (const char* path : {"/", "/?serial=1", "/chip?serial=1", "/chip?serial=2", "/api/v1/chips?serial=1",
                                 "/api/v1/chips", "/api/v1/chips?format=csv", "/api/v1/summary", "/line"}) {
            const test::Http_Answer answer = serve.Get(path);
            EXPECT_EQ(answer.Status, 200) << path;
            outputs.push_back(answer.Body);
        }
        EXPECT_TRUE(outputs.back().size() > 0);
    }
    // The station's journal, and every table but the secret values'.
    for (QDirIterator files(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/kvd738",
                            QDir::Files, QDirIterator::Subdirectories);
         files.hasNext();)
        outputs.push_back(test::File_Bytes(files.next()));
    const QStringList tables = Rows_Of(GetParam() == Back_End::Sqlite
                                           ? "SELECT name FROM sqlite_master WHERE type = 'table'"
                                           : "SELECT table_schema || '.' || table_name FROM information_schema.tables"
                                             " WHERE table_schema NOT IN ('pg_catalog', 'information_schema')");
    EXPECT_TRUE(tables.contains("list_records") || tables.contains("public.list_records")) << tables.join(", ").toStdString();
    int searched = 0;
    for (const QString& table : tables) {
        if (table.endsWith("secret_list_values") || table == "secret.list_values")
            continue;
        outputs.push_back(Rows_Of("SELECT * FROM " + table).join('\n').toUtf8());
        ++searched;
    }
    EXPECT_GE(searched, 10);
    // What stands for the value is there, where the value would be: the search reaches them.
    const auto with_sha = std::count_if(outputs.begin(), outputs.end(), [&](const QByteArray& o) { return o.contains(sha.toUtf8()); });
    EXPECT_GE(with_sha, 10);
    for (const QString& key : keys)
        for (const QString& form : {key, key.toLower(), key.left(16), key.mid(16), key.left(16).toLower()})
            for (size_t i = 0; i < outputs.size(); ++i)
                EXPECT_FALSE(outputs[i].contains(form.toUtf8())) << form.toStdString() << " in output " << i << ":\n"
                                                                 << outputs[i].toStdString();
    // The values are where a chip is programmed from, and nowhere else.
    const QString secrets = GetParam() == Back_End::Sqlite ? "secret_list_values" : "secret.list_values";
    EXPECT_EQ(Rows_Of("SELECT value FROM " + secrets + " ORDER BY line"), keys);
    if (GetParam() != Back_End::Postgres)
        return;
    QSqlQuery owner(QSqlDatabase::database(Server->Rows->Connection_Name()));
    for (const QString& statement : {"CREATE ROLE line_page_" + Server->Name + " LOGIN",
                                     "GRANT CONNECT ON DATABASE " + Server->Name + " TO line_page_" + Server->Name,
                                     "GRANT SELECT ON ALL TABLES IN SCHEMA public TO line_page_" + Server->Name})
        ASSERT_TRUE(owner.exec(statement)) << statement.toStdString() << ": " << owner.lastError().text().toStdString();
    const QString page_log = QString(Log).replace("postgresql://kvd@", "postgresql://line_page_" + Server->Name + "@");
    const test::Cli_Run report = Cli({"report", "--log", page_log, "--serial", "1", "--json"});
    EXPECT_EQ(report.Code, 0) << report;
    QSqlDatabase page = QSqlDatabase::addDatabase("QPSQL", "page_role");
    page.setHostName(test::Process_Cluster().Socket_Folder());
    page.setPort(test::Postgres_Cluster::Port);
    page.setUserName("line_page_" + Server->Name);
    page.setDatabaseName(Server->Name);
    ASSERT_TRUE(page.open()) << page.lastError().text().toStdString();
    {
        QSqlQuery look(page);
        EXPECT_TRUE(look.exec("SELECT count(*) FROM list_records"));
        EXPECT_FALSE(look.exec("SELECT value FROM secret.list_values"));
        EXPECT_TRUE(look.lastError().text().contains("permission denied")) << look.lastError().text().toStdString();
    }
    page.close();
    page = QSqlDatabase();
    QSqlDatabase::removeDatabase("page_role");
}

INSTANTIATE_TEST_SUITE_P(Back_Ends, Cli_Lists, ::testing::Values(Back_End::Sqlite, Back_End::Postgres),
                         [](const auto& info) { return info.param == Back_End::Sqlite ? "Sqlite" : "Postgres"; });

} // namespace
} // namespace kvd
