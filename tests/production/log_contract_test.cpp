// One suite of the production log's contract, run against an SQLite file and against a
// PostgreSQL server of the test's own: numbers, rows, spoiled numbers, crashes, several
// processes at once, the schema's version and the report.
#include "production_log.h"
#include "production_report.h"

#include "disk_files.h"
#include "postgres_cluster.h"

#include <QDate>
#include <QDateTime>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <set>
#include <thread>

namespace kvd {
namespace {

using test::Postgres_Cluster;

// The server is started by the first PostgreSQL case of the process and stopped when the
// process's tests end, passed or failed.
std::unique_ptr<Postgres_Cluster>& Cluster()
{
    static std::unique_ptr<Postgres_Cluster> cluster;
    return cluster;
}

class Cluster_Stopper : public ::testing::Environment {
public:
    void TearDown() override { Cluster().reset(); }
};
const auto* const Stopper = ::testing::AddGlobalTestEnvironment(new Cluster_Stopper);

enum class Back_End { Sqlite, Postgres };

const Serial_Field Field{0x100, 4, Serial_Form::Le};

class Log_Contract : public test::File_Test, public ::testing::WithParamInterface<Back_End> {
protected:
    std::string Location;
    QString Database; // PostgreSQL: the test's own database

    void SetUp() override
    {
        if (GetParam() == Back_End::Sqlite) {
            Location = Path("line.db");
            return;
        }
        if (!Cluster())
            Cluster() = std::make_unique<Postgres_Cluster>();
        ASSERT_TRUE(Cluster()->Running()) << Cluster()->Error().toStdString();
        static int databases = 0;
        Database = QString("contract%1").arg(++databases);
        Location = Cluster()->Create_Database(Database).toStdString();
        ASSERT_FALSE(Location.empty()) << Cluster()->Error().toStdString();
    }

    std::unique_ptr<Production_Log> Open()
    {
        std::string error;
        auto log = Production_Log::Open(Location, error);
        EXPECT_TRUE(log) << error;
        return log;
    }

    // The test's own connection to the same tables, to see what the log wrote.
    QSqlDatabase Raw()
    {
        const QString name = "raw";
        QSqlDatabase db = QSqlDatabase::contains(name) ? QSqlDatabase::database(name, false)
                                                       : QSqlDatabase::addDatabase(GetParam() == Back_End::Sqlite ? "QSQLITE" : "QPSQL", name);
        if (GetParam() == Back_End::Sqlite) {
            db.setDatabaseName(QString::fromStdString(Location));
        } else {
            db.setHostName(Cluster()->Socket_Folder());
            db.setPort(Postgres_Cluster::Port);
            db.setUserName(Postgres_Cluster::User);
            db.setDatabaseName(Database);
        }
        EXPECT_TRUE(db.isOpen() || db.open()) << db.lastError().text().toStdString();
        return db;
    }

    // The first column of every row of a query, as text.
    std::vector<std::string> Column(const QString& statement)
    {
        QSqlQuery query(Raw());
        EXPECT_TRUE(query.exec(statement)) << query.lastError().text().toStdString();
        std::vector<std::string> values;
        while (query.next())
            values.push_back(query.value(0).toString().toStdString());
        return values;
    }

    void TearDown() override
    {
        if (QSqlDatabase::contains("raw")) {
            QSqlDatabase::database("raw", false).close();
            QSqlDatabase::removeDatabase("raw");
        }
    }

    static Chip_Start Chip(const std::string& port = "COM1", const std::string& part = "AT89S52",
                           const std::string& image = "app.hex")
    {
        return {"line.job", port, part, image, 0x1234ABCD};
    }
};

TEST_P(Log_Contract, Numbers_Follow_Their_Counter_And_A_Start_Is_Ignored_Once_It_Exists)
{
    auto log = Open();
    ASSERT_TRUE(log);
    std::string note;
    const auto counter = log->Open_Counter("line.job", Field, 100, 2, note);
    ASSERT_TRUE(counter) << log->Error();
    EXPECT_EQ(note, "");
    for (uint64_t expected : {100, 102, 104}) {
        const auto chip = log->Begin_Chip(Chip(), &*counter);
        ASSERT_TRUE(chip) << log->Error();
        EXPECT_EQ(chip->Serial, expected);
        ASSERT_TRUE(log->End_Chip(chip->Id, {true, {{"write", "ok"}}, "", "", 0})) << log->Error();
    }

    auto again = Open();
    ASSERT_TRUE(again);
    const auto same = again->Open_Counter("line.job", Field, 5, 1, note);
    ASSERT_TRUE(same);
    EXPECT_EQ(note, "serial start 5 ignored: the counter of line.job at 0x0100:4:le goes on at 106");
    EXPECT_EQ(again->Begin_Chip(Chip(), &*same)->Serial, 106u);
    const auto other_field = again->Open_Counter("line.job", {0x200, 2, Serial_Form::Bcd}, std::nullopt, 1, note);
    const auto other_job = again->Open_Counter("other.job", Field, 7, 1, note);
    EXPECT_EQ(note, "");
    EXPECT_EQ(again->Begin_Chip(Chip(), &*other_field)->Serial, 1u);
    EXPECT_EQ(again->Begin_Chip(Chip(), &*other_job)->Serial, 7u);
    // A chip without a serial rule takes no number.
    EXPECT_EQ(again->Begin_Chip(Chip(), nullptr)->Serial, std::nullopt);
}

TEST_P(Log_Contract, A_Chips_Row_Holds_Its_Run_And_A_Failed_Chip_Spoils_Its_Number)
{
    auto log = Open();
    ASSERT_TRUE(log);
    std::string note;
    const auto counter = log->Open_Counter("line.job", Field, 41, 1, note);
    const auto failed = log->Begin_Chip(Chip("COM2"), &*counter);
    ASSERT_TRUE(failed);
    { // another board's log in the same process leaves the chip in progress alone
        const auto beside = Open();
        ASSERT_TRUE(beside);
        EXPECT_EQ(beside->Unfinished_Marked(), 0);
    }
    EXPECT_EQ(Column("SELECT status FROM chips"), std::vector<std::string>{"running"});
    ASSERT_TRUE(log->End_Chip(failed->Id, {false,
                                           {{"erase", "ok"}, {"write", "ok, 232 bytes, serial 41"}, {"verify", "FAILED at 0x0123"}},
                                           "verify",
                                           "FAILED at 0x0123: file 3C, chip FF (1 of 232 bytes differ)",
                                           1}));
    const auto passed = log->Begin_Chip(Chip("COM3"), &*counter);
    ASSERT_TRUE(log->End_Chip(passed->Id, {true, {{"write", "ok"}}, "", "", 0}));
    EXPECT_EQ(passed->Serial, 42u) << "a spoiled number is never handed out again";

    QSqlQuery row(Raw());
    ASSERT_TRUE(row.exec("SELECT job, station, process, port, part, image_file, image_crc, serial, status,"
                         " failing_operation, failure_detail, exit_code, started, ended FROM chips ORDER BY id"));
    ASSERT_TRUE(row.next());
    const std::vector<std::string> expected{"line.job", QSysInfo::machineHostName().toStdString(),
                                            std::to_string(getpid()), "COM2", "AT89S52", "app.hex",
                                            std::to_string(0x1234ABCD), "41", "failed", "verify",
                                            "FAILED at 0x0123: file 3C, chip FF (1 of 232 bytes differ)", "1"};
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(row.value(int(i)).toString().toStdString(), expected[i]) << "column " << i;
    const QDateTime started = QDateTime::fromString(row.value(12).toString(), Qt::ISODateWithMs);
    const QDateTime ended = QDateTime::fromString(row.value(13).toString(), Qt::ISODateWithMs);
    EXPECT_TRUE(started.isValid() && ended.isValid() && started <= ended && started.secsTo(QDateTime::currentDateTimeUtc()) < 600)
        << row.value(12).toString().toStdString();
    EXPECT_EQ(Column(QString("SELECT operation || ': ' || result FROM chip_operations WHERE chip_id = %1 ORDER BY position")
                         .arg(failed->Id)),
              (std::vector<std::string>{"erase: ok", "write: ok, 232 bytes, serial 41", "verify: FAILED at 0x0123"}));
    EXPECT_EQ(Column("SELECT number FROM spoiled_numbers"), std::vector<std::string>{"41"});
}

TEST_P(Log_Contract, A_Counter_Past_Its_Fields_Largest_Number_Hands_Out_No_More)
{
    auto log = Open();
    ASSERT_TRUE(log);
    std::string note;
    const Serial_Field byte{0x100, 1, Serial_Form::Le};
    EXPECT_FALSE(log->Open_Counter("line.job", byte, 256, 1, note));
    EXPECT_EQ(log->Error(), "serial number 256 does not fit the field 0x0100:1:le (largest 255)");
    const auto counter = log->Open_Counter("line.job", byte, 254, 1, note);
    EXPECT_EQ(log->Begin_Chip(Chip(), &*counter)->Serial, 254u);
    EXPECT_EQ(log->Begin_Chip(Chip(), &*counter)->Serial, 255u);
    EXPECT_FALSE(log->Begin_Chip(Chip(), &*counter));
    EXPECT_EQ(log->Error(), "the counter of line.job at 0x0100:1:le has passed the largest number the field holds (255)");
    EXPECT_EQ(Column("SELECT count(*) FROM chips"), std::vector<std::string>{"2"}) << "no row for a chip without a number";
}

// A counter near the top of what the log can store: a number whose next one would not fit
// is not handed out, rather than handing out a wrong one or turning the counter inexact.
TEST_P(Log_Contract, A_Counter_Whose_Next_Number_Would_Not_Fit_Hands_Out_No_More)
{
    auto log = Open();
    ASSERT_TRUE(log);
    std::string note;
    const Serial_Field wide{0x100, 8, Serial_Form::Be};
    constexpr uint64_t top = uint64_t(std::numeric_limits<int64_t>::max());
    const auto counter = log->Open_Counter("line.job", wide, top - 7, 5, note);
    ASSERT_TRUE(counter) << log->Error();
    EXPECT_EQ(log->Begin_Chip(Chip(), &*counter)->Serial, top - 7);
    EXPECT_FALSE(log->Begin_Chip(Chip(), &*counter));
    EXPECT_EQ(log->Error(), "the counter of line.job at 0x0100:8:be has passed the largest number the field holds ("
                                + std::to_string(top) + ")");
    EXPECT_EQ(Column("SELECT next_number FROM counters"), std::vector<std::string>{std::to_string(top - 2)});
}

// The worker processes of the tests below.
QProcess* Start_Worker(const std::string& location, const QStringList& arguments)
{
    auto* worker = new QProcess;
    worker->start(LOG_WORKER_PATH, QStringList{QString::fromStdString(location)} + arguments);
    EXPECT_TRUE(worker->waitForStarted());
    return worker;
}

TEST_P(Log_Contract, Eight_Processes_At_Once_Get_Distinct_Numbers_With_No_Gap)
{
    // A fresh log: the stations also race to make its tables.
    constexpr int Stations = 8, Chips = 10;
    std::vector<std::unique_ptr<QProcess>> workers;
    for (int i = 0; i < Stations; ++i)
        workers.emplace_back(Start_Worker(Location, {QString::number(Chips), "4"}));
    std::multiset<uint64_t> numbers;
    for (auto& worker : workers) {
        ASSERT_TRUE(worker->waitForFinished(120000));
        EXPECT_EQ(worker->exitCode(), 0) << worker->readAllStandardError().toStdString();
        for (const QByteArray& line : worker->readAllStandardOutput().split('\n'))
            if (!line.isEmpty())
                numbers.insert(line.toULongLong());
    }
    std::multiset<uint64_t> expected;
    for (uint64_t n = 1; n <= Stations * Chips; ++n)
        expected.insert(n);
    EXPECT_EQ(numbers, expected);
    // Two chips in every ten fail (the 4th and 8th of each station): their numbers are spoiled.
    EXPECT_EQ(Column("SELECT count(*) FROM chips WHERE status = 'passed'"), std::vector<std::string>{"64"});
    EXPECT_EQ(Column("SELECT count(*) FROM spoiled_numbers s JOIN chips c ON c.id = s.chip_id"
                     " WHERE c.status = 'failed' AND c.serial = s.number"),
              std::vector<std::string>{"16"});
    EXPECT_EQ(Column("SELECT count(*) FROM spoiled_numbers"), std::vector<std::string>{"16"});
}

// A gang: each board's thread opens its own log.
TEST_P(Log_Contract, The_Boards_Of_A_Gang_Each_With_Its_Own_Log_Share_No_Number)
{
    constexpr int Boards = 4, Chips = 10;
    std::vector<std::vector<uint64_t>> taken(Boards);
    std::vector<std::string> errors(Boards);
    std::vector<std::thread> boards;
    for (int board = 0; board < Boards; ++board)
        boards.emplace_back([&, board] {
            std::string note;
            auto log = Production_Log::Open(Location, errors[size_t(board)]);
            const auto counter = log ? log->Open_Counter("line.job", Field, 1, 1, note) : std::nullopt;
            for (int chip = 0; counter && chip < Chips; ++chip) {
                const auto begun = log->Begin_Chip(Chip("COM" + std::to_string(board + 1)), &*counter);
                if (!begun || !log->End_Chip(begun->Id, {true, {}, "", "", 0})) {
                    errors[size_t(board)] = log->Error();
                    return;
                }
                taken[size_t(board)].push_back(*begun->Serial);
            }
        });
    std::set<uint64_t> numbers;
    for (int board = 0; board < Boards; ++board) {
        boards[size_t(board)].join();
        EXPECT_EQ(errors[size_t(board)], "");
        numbers.insert(taken[size_t(board)].begin(), taken[size_t(board)].end());
    }
    EXPECT_EQ(numbers.size(), size_t(Boards * Chips));
    EXPECT_EQ(*numbers.rbegin(), uint64_t(Boards * Chips));
}

TEST_P(Log_Contract, A_Process_Killed_Mid_Chip_Leaves_Its_Chip_Unfinished_And_Its_Number_Spoiled)
{
    std::unique_ptr<QProcess> worker(Start_Worker(Location, {"5", "0", "3"}));
    QByteArray out;
    while (!out.contains("stalled") && worker->waitForReadyRead(60000))
        out += worker->readAllStandardOutput();
    ASSERT_TRUE(out.contains("stalled")) << out.toStdString() << worker->readAllStandardError().toStdString();
    // A second station running beside it keeps its own chip in progress.
    std::unique_ptr<QProcess> beside(Start_Worker(Location, {"1", "0", "1"}));
    QByteArray beside_out;
    while (!beside_out.contains("stalled") && beside->waitForReadyRead(60000))
        beside_out += beside->readAllStandardOutput();
    worker->kill();
    worker->waitForFinished();

    if (GetParam() == Back_End::Postgres) {
        // The server notices the lost client a moment later; until then the chip is in progress.
        for (int i = 0; i < 600 && Column("SELECT count(*) FROM pg_stat_activity WHERE datname = current_database()")
                                       != std::vector<std::string>{"2"};
             ++i)
            QThread::msleep(50);
    }
    auto log = Open();
    ASSERT_TRUE(log);
    EXPECT_EQ(log->Unfinished_Marked(), 1);
    EXPECT_EQ(Column("SELECT status || ' ' || serial FROM chips ORDER BY id"),
              (std::vector<std::string>{"passed 1", "passed 2", "unfinished 3", "running 4"}));
    EXPECT_EQ(Column("SELECT number FROM spoiled_numbers"), std::vector<std::string>{"3"});
    beside->kill();
    beside->waitForFinished();
}

TEST_P(Log_Contract, A_Newer_Schema_Is_Refused_And_Left_As_It_Is)
{
    ASSERT_TRUE(Open());
    QSqlQuery query(Raw());
    ASSERT_TRUE(query.exec("UPDATE schema_version SET version = 2"));
    std::string error;
    EXPECT_FALSE(Production_Log::Open(Location, error));
    EXPECT_EQ(error, "production log " + Location
                         + " has schema version 2; this program knows up to 1 and leaves it as it is: use a newer program");
    EXPECT_EQ(Column("SELECT version FROM schema_version"), std::vector<std::string>{"2"});
}

TEST_P(Log_Contract, The_Report_Text_And_Csv_Agree_With_The_Rows)
{
    auto log = Open();
    ASSERT_TRUE(log);
    std::string note;
    const auto counter = log->Open_Counter("line.job", Field, 1, 1, note);
    const auto record = [&](Chip_Start start, bool passed, const std::string& failing) {
        const auto chip = log->Begin_Chip(start, &*counter);
        ASSERT_TRUE(chip) << log->Error();
        ASSERT_TRUE(log->End_Chip(chip->Id, {passed, {}, failing, "", passed ? 0 : 1}));
    };
    for (int i = 0; i < 3; ++i)
        record(Chip("COM1"), true, "");
    record(Chip("COM2"), false, "verify");
    record(Chip("COM3"), false, "write");
    record(Chip("COM1", "AT24LC64", "cal, \"v2\".bin"), true, "");
    record(Chip("COM2", "AT24LC64", "cal, \"v2\".bin"), false, "verify");
    record({"other.job", "COM1", "AT89S52", "app.hex", 0x1234ABCD}, false, "blank");
    ASSERT_TRUE(log->Begin_Chip(Chip(), &*counter)); // in progress: not in the report

    const std::string today = QDateTime::currentDateTimeUtc().date().toString(Qt::ISODate).toStdString();
    const auto lines = log->Report({"", "line.job"});
    ASSERT_TRUE(lines) << log->Error();
    EXPECT_EQ(Report_Text(*lines),
              "part      image          crc32     day         chips  passed  failed  yield  failed by operation\n"
              "AT24LC64  cal, \"v2\".bin  1234ABCD  " + today + "      2       1       1  50.0%  verify 1\n"
              "AT89S52   app.hex        1234ABCD  " + today + "      5       3       2  60.0%  verify 1, write 1\n"
              "total                                              7       4       3  57.1%  verify 2, write 1\n");
    EXPECT_EQ(Report_Csv(*lines),
              "part,image,crc32,day,chips,passed,failed,yield,failed: verify,failed: write\r\n"
              "AT24LC64,\"cal, \"\"v2\"\".bin\",1234ABCD," + today + ",2,1,1,50.0%,1,0\r\n"
              "AT89S52,app.hex,1234ABCD," + today + ",5,3,2,60.0%,1,1\r\n");
    EXPECT_EQ(Report_Text(log->Report({"", ""}).value()).substr(0, 4), "part");
    EXPECT_EQ(log->Report({"", ""})->back().Chips, 6);
    EXPECT_EQ(Report_Text(log->Report({QDate::currentDate().addDays(2).toString(Qt::ISODate).toStdString(), ""}).value()),
              "no chips recorded\n");
    EXPECT_EQ(log->Report({today, "line.job"})->size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Back_Ends, Log_Contract, ::testing::Values(Back_End::Sqlite, Back_End::Postgres),
                         [](const auto& info) { return info.param == Back_End::Sqlite ? "Sqlite" : "Postgres"; });

} // namespace
} // namespace kvd
