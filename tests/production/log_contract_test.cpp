// One suite of the production log's contract, run against an SQLite file and against a
// PostgreSQL server of the test's own: numbers, rows, spoiled numbers, crashes, several
// processes at once, the schema's version and the report.
#include "chip_journal.h"
#include "chip_lookup.h"
#include "line_summary.h"
#include "production_log.h"
#include "production_report.h"

#include "disk_files.h"
#include "postgres_cluster.h"

#include <QDate>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <ctime>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <thread>
#include <tuple>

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
const Counter_Key Key{"", Field};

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

    // Statements on the test's own connection, in order, each one bound to succeed: an older
    // program's log made by hand.
    void Run_Statements(const QStringList& statements)
    {
        QSqlQuery query(Raw());
        for (const QString& statement : statements)
            ASSERT_TRUE(query.exec(statement)) << statement.toStdString() << ": " << query.lastError().text().toStdString();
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

    static std::optional<Serial_Counter> Counter(Production_Log& log, const Counter_Key& key,
                                                 std::optional<uint64_t> start = std::nullopt, uint64_t step = 1)
    {
        std::vector<std::string> notes;
        return log.Open_Counter(key, start, Counter_Start::Seed, step, notes);
    }

    // The number of a chip begun and passed; 0 when the log refused it.
    static uint64_t Take(Production_Log& log, const Serial_Counter& counter, const Chip_Start& start = Chip())
    {
        const auto chip = log.Begin_Chip(start, &counter);
        EXPECT_TRUE(chip && chip->Serial) << log.Error();
        if (!chip || !chip->Serial)
            return 0;
        EXPECT_TRUE(log.End_Chip(chip->Id, {true, {{"write", "ok"}}, "", "", 0})) << log.Error();
        return *chip->Serial;
    }
};

TEST_P(Log_Contract, Numbers_Follow_Their_Counter_By_Its_Step)
{
    auto log = Open();
    ASSERT_TRUE(log);
    const auto counter = Counter(*log, Key, 100, 2);
    ASSERT_TRUE(counter) << log->Error();
    for (uint64_t expected : {100, 102, 104})
        EXPECT_EQ(Take(*log, *counter), expected);
    // A chip without a serial rule takes no number.
    EXPECT_EQ(log->Begin_Chip(Chip(), nullptr)->Serial, std::nullopt);
}

// A counter is a number space, one per log: copies of a job, a renamed image, a run
// without a job, another form, and also another part, place or width (where a part changed
// under one job began a counter at its start again) go on with the log's one counter; only a
// name given on purpose is a space of its own, begun at its start.
TEST_P(Log_Contract, One_Counter_Per_Log_Whatever_The_Part_Job_Image_Or_Field_And_A_Name_Makes_Another)
{
    struct Case {
        const char* What;
        Counter_Key Key;
        Chip_Start Start;
        uint64_t Serial;
    };
    const Chip_Start job{"line1.job", "COM1", "AT89S52", "app.hex", 0x1234ABCD};
    const auto with = [&](const std::string& job_name, const std::string& image, const std::string& part = "AT89S52") {
        return Chip_Start{job_name, "COM1", part, image, 0x1234ABCD};
    };
    const Case cases[] = {
        {"the job", Key, job, 100},
        {"a copy of the job", Key, with("line1-rev2.job", "app.hex"), 101},
        {"the image renamed", Key, with("line1.job", "app-v2.hex"), 102},
        {"no job", Key, with("app.hex", "app.hex"), 103},
        {"another form", {"", {0x100, 4, Serial_Form::Bcd}}, job, 104},
        {"another part", Key, with("line1.job", "app.hex", "AT89S53"), 105},
        {"another address", {"", {0x200, 4, Serial_Form::Le}}, job, 106},
        {"another width", {"", {0x100, 2, Serial_Form::Le}}, with("eeprom.job", "cal.bin", "AT24LC64"), 107},
        {"the first part again", Key, job, 108},
        {"a name", {"lot 7", Field}, job, 500},
        {"the name again, another part and form", {"lot 7", {0x100, 4, Serial_Form::Dec}}, with("x.job", "x.hex", "AT89S53"), 501},
        {"the log's own again", Key, job, 109},
    };
    auto log = Open();
    ASSERT_TRUE(log);
    ASSERT_TRUE(Counter(*log, Key, 100));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        const auto counter = Counter(*log, c.Key, 500); // a start begins a new counter only
        ASSERT_TRUE(counter) << log->Error();
        EXPECT_EQ(Take(*log, *counter, c.Start), c.Serial);
    }
    EXPECT_EQ(Column("SELECT count(*) FROM chips WHERE serial = 100"), std::vector<std::string>{"1"});
}

// A job's start only begins a counter; the command line's moves one forward, never back.
TEST_P(Log_Contract, A_Start_Begins_A_Counter_And_Only_A_Typed_One_Moves_It_Forward)
{
    struct Case {
        Counter_Start Rule;
        uint64_t Start;
        std::string Note; // "" for none; a refusal when Next is 0
        uint64_t Next;    // the number the next chip takes; 0: the start is refused
    };
    const std::string counter_of = "the counter \"%1\"";
    const Case cases[] = {
        {Counter_Start::Seed, 5, "serial start 5 ignored: " + counter_of + " goes on at 106", 106},
        {Counter_Start::Seed, 900, "serial start 900 ignored: " + counter_of + " goes on at 106", 106},
        {Counter_Start::Seed, 106, "", 106},
        {Counter_Start::Move, 900, counter_of + " moved on from 106 to 900", 900},
        {Counter_Start::Move, 106, "", 106},
        {Counter_Start::Move, 105, "serial start 105 refused: " + counter_of + " goes on at 106, and its numbers never go back", 0},
        {Counter_Start::Move, 0, "serial start 0 refused: " + counter_of + " goes on at 106, and its numbers never go back", 0},
    };
    auto log = Open();
    ASSERT_TRUE(log);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(i);
        const Counter_Key key{"case " + std::to_string(i), Field};
        ASSERT_TRUE(Counter(*log, key, 106));
        std::vector<std::string> notes;
        const auto counter = log->Open_Counter(key, c.Start, c.Rule, 1, notes);
        const std::string note = QString::fromStdString(c.Note).replace("%1", QString::fromStdString(key.Name)).toStdString();
        if (c.Next == 0) {
            EXPECT_FALSE(counter);
            EXPECT_TRUE(log->Refused_Request());
            EXPECT_EQ(log->Error(), note);
            EXPECT_EQ(notes, std::vector<std::string>{});
            EXPECT_EQ(Take(*log, *Counter(*log, key)), 106u) << "the counter stands where it stood";
            continue;
        }
        ASSERT_TRUE(counter) << log->Error();
        EXPECT_EQ(notes, note.empty() ? std::vector<std::string>{} : std::vector<std::string>{note});
        EXPECT_EQ(Take(*log, *counter), c.Next);
    }
}

// Whatever a program above it does wrong, the log stores a number of a counter once.
TEST_P(Log_Contract, The_Log_Stores_A_Number_Of_A_Counter_Once)
{
    auto log = Open();
    ASSERT_TRUE(log);
    const auto counter = Counter(*log, Key, 7);
    ASSERT_EQ(Take(*log, *counter), 7u);
    QSqlQuery back(Raw());
    ASSERT_TRUE(back.exec("UPDATE counters SET next_number = 7")) << back.lastError().text().toStdString();
    EXPECT_FALSE(log->Begin_Chip(Chip(), &*counter));
    EXPECT_EQ(log->Error().substr(0, 16 + Location.size()), "production log " + Location + ":") << log->Error();
    EXPECT_EQ(Column("SELECT serial FROM chips"), std::vector<std::string>{"7"});
    EXPECT_EQ(Column("SELECT next_number FROM counters"), std::vector<std::string>{"7"}) << "the chip's transaction undone";
    QSqlQuery twice(Raw());
    EXPECT_FALSE(twice.exec(QString("INSERT INTO chips (job, started, station, process, run, port, part, image_file,"
                                    " image_crc, counter_id, serial, status) SELECT job, started, station, process, run,"
                                    " port, part, image_file, image_crc, counter_id, serial, status FROM chips")));
}

TEST_P(Log_Contract, A_Chips_Row_Holds_Its_Run_And_A_Failed_Chip_Spoils_Its_Number)
{
    auto log = Open();
    ASSERT_TRUE(log);
    const auto counter = Counter(*log, Key, 41);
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
    Chip_Start overridden = Chip("COM3");
    overridden.Image_Override = true;
    const auto passed = log->Begin_Chip(overridden, &*counter);
    ASSERT_TRUE(log->End_Chip(passed->Id, {true, {{"write", "ok"}}, "", "", 0}));
    EXPECT_EQ(passed->Serial, 42u) << "a spoiled number is never handed out again";
    EXPECT_EQ(Column("SELECT image_override FROM chips ORDER BY id"), (std::vector<std::string>{"0", "1"}));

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

// Fewer than 10 of a one-byte field's 256 numbers left: the chip whose number crosses that
// mark says so, once, as does each opening after it; with none left the counter hands out
// no more, and its next opening refuses it before any chip.
TEST_P(Log_Contract, A_Counter_Nearly_Spent_Says_So_Once_And_A_Spent_One_Hands_Out_No_More)
{
    auto log = Open();
    ASSERT_TRUE(log);
    std::vector<std::string> notes;
    const Counter_Key byte{"", {0x100, 1, Serial_Form::Le}};
    EXPECT_FALSE(log->Open_Counter(byte, 256, Counter_Start::Seed, 1, notes));
    EXPECT_EQ(log->Error(), "serial number 256 does not fit the field 0x0100:1:le (largest 255)");
    const auto counter = log->Open_Counter(byte, 244, Counter_Start::Seed, 1, notes);
    ASSERT_TRUE(counter) << log->Error();
    EXPECT_EQ(notes, std::vector<std::string>{});
    std::vector<std::string> said;
    for (uint64_t number = 244; number <= 255; ++number) {
        const auto chip = log->Begin_Chip(Chip(), &*counter);
        ASSERT_TRUE(chip && chip->Serial == number) << log->Error();
        if (!chip->Note.empty())
            said.push_back(std::to_string(number) + ": " + chip->Note);
    }
    const std::string counter_of = "the log's counter";
    EXPECT_EQ(said, std::vector<std::string>{"246: " + counter_of
                                             + " is nearly spent: it goes on at 247, and the field holds numbers up to 255"});
    const std::string spent = counter_of + " has passed the largest number the field holds (255)";
    EXPECT_FALSE(log->Begin_Chip(Chip(), &*counter));
    EXPECT_EQ(log->Error(), spent);
    EXPECT_EQ(Column("SELECT count(*) FROM chips"), std::vector<std::string>{"12"}) << "no row for a chip without a number";

    EXPECT_FALSE(log->Open_Counter(byte, std::nullopt, Counter_Start::Seed, 1, notes));
    EXPECT_EQ(log->Error(), spent);
    EXPECT_FALSE(log->Refused_Request()) << "a spent counter is no fault of the command line";
    const auto near = log->Open_Counter({"near", byte.Field}, 250, Counter_Start::Seed, 1, notes);
    ASSERT_TRUE(near) << log->Error();
    EXPECT_EQ(notes, std::vector<std::string>{"the counter \"near\" is nearly spent: it goes on "
                                              "at 250, and the field holds numbers up to 255"});
}

// A counter near the top of what the log can store: a number whose next one would not fit
// is not handed out, rather than handing out a wrong one or turning the counter inexact.
TEST_P(Log_Contract, A_Counter_Whose_Next_Number_Would_Not_Fit_Hands_Out_No_More)
{
    auto log = Open();
    ASSERT_TRUE(log);
    const Serial_Field wide{0x100, 8, Serial_Form::Be};
    constexpr uint64_t top = uint64_t(std::numeric_limits<int64_t>::max());
    const auto counter = Counter(*log, {"", wide}, top - 7, 5);
    ASSERT_TRUE(counter) << log->Error();
    EXPECT_EQ(log->Begin_Chip(Chip(), &*counter)->Serial, top - 7);
    EXPECT_FALSE(log->Begin_Chip(Chip(), &*counter));
    EXPECT_EQ(log->Error(), "the log's counter has passed the largest number the field holds ("
                                + std::to_string(top) + ")");
    EXPECT_EQ(Column("SELECT next_number FROM counters"), std::vector<std::string>{std::to_string(top - 2)});
}

// The worker processes of the tests below. Apart: in a process namespace of its own, as
// in a container, where its process id is not the one this namespace knows it by; it dies
// with unshare.
QProcess* Start_Worker(const std::string& location, const QStringList& arguments, bool apart = false)
{
    auto* worker = new QProcess;
    const QStringList worker_line = QStringList{LOG_WORKER_PATH, QString::fromStdString(location)} + arguments;
    if (apart)
        worker->start("unshare", QStringList{"--pid", "--fork", "--mount-proc", "--kill-child"} + worker_line);
    else
        worker->start(worker_line.first(), worker_line.mid(1));
    EXPECT_TRUE(worker->waitForStarted());
    return worker;
}

// Reads the worker's standard output until it has stalled at its chip.
bool Wait_Stalled(QProcess& worker)
{
    QByteArray out;
    while (!out.contains("stalled") && worker.waitForReadyRead(60000))
        out += worker.readAllStandardOutput();
    EXPECT_TRUE(out.contains("stalled")) << out.toStdString() << worker.readAllStandardError().toStdString();
    return out.contains("stalled");
}

// Why a process namespace of the test's own cannot be made here; "" when it can.
std::string Namespace_Unavailable()
{
    if (getuid() != 0)
        return "making a process namespace needs root";
    QProcess probe;
    probe.start("unshare", {"--pid", "--fork", "--mount-proc", "true"});
    if (probe.waitForFinished(30000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0)
        return {};
    return "unshare --pid --fork --mount-proc fails here: " + probe.readAllStandardError().trimmed().toStdString()
           + probe.errorString().toStdString();
}

// A chip runs while the run that began it lives, wherever either side runs: a process in
// another process namespace (a container) is not taken for dead because its id means
// nothing here, nor a dead one for alive because its id means another process here, and a
// dead process whose id came round again after a reboot is dead.
TEST_P(Log_Contract, A_Chip_Runs_While_Its_Run_Lives_Whatever_The_Namespace_Or_The_Process_Id)
{
    struct Case {
        const char* What;
        bool Worker_Apart; // the run of the chip is in a namespace of its own
        bool Killed;       // and is killed before the look
        bool Id_Reused;    // the chip's process id then a live process's
        bool Look_Apart;   // the run's start that looks is in a namespace of its own
        const char* Status;
    };
    const Case cases[] = {
        {"a live run in another namespace, seen from here", true, false, false, false, "running"},
        {"a live run here, seen from another namespace", false, false, false, true, "running"},
        {"a dead run of another namespace, its process id alive here", true, true, false, false, "unfinished"},
        {"a dead run whose process id came round again", false, true, true, false, "unfinished"},
    };
    const std::string apart = Namespace_Unavailable();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        if ((c.Worker_Apart || c.Look_Apart) && !apart.empty()) {
            std::printf("[  SKIPPED ] %s: %s\n", c.What, apart.c_str());
            continue;
        }
        std::unique_ptr<QProcess> worker(Start_Worker(Location, {"1", "0", "1"}, c.Worker_Apart));
        ASSERT_TRUE(Wait_Stalled(*worker));
        const QString chip = QString::fromStdString(Column("SELECT max(id) FROM chips").front());
        if (c.Killed) {
            worker->kill();
            worker->waitForFinished();
        }
        if (c.Id_Reused) {
            QSqlQuery reuse(Raw());
            ASSERT_TRUE(reuse.exec(QString("UPDATE chips SET process = %1 WHERE id = %2").arg(getppid()).arg(chip)));
        }
        const QString status = "SELECT status FROM chips WHERE id = " + chip;
        if (c.Look_Apart) {
            std::unique_ptr<QProcess> look(Start_Worker(Location, {"0", "0"}, true));
            ASSERT_TRUE(look->waitForFinished(60000));
            EXPECT_EQ(look->exitCode(), 0) << look->readAllStandardError().toStdString();
        } else {
            // A dead process's locks go a moment after it has been reaped (the worker apart
            // dies after unshare; the server notices a lost client later).
            QDeadlineTimer deadline(c.Killed ? 30000 : 0);
            do
                ASSERT_TRUE(Open());
            while (Column(status).front() != c.Status && !deadline.hasExpired() && (QThread::msleep(50), true));
        }
        EXPECT_EQ(Column(status), std::vector<std::string>{c.Status});
        worker->kill();
        worker->waitForFinished();
    }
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
            auto log = Production_Log::Open(Location, errors[size_t(board)]);
            const auto counter = log ? Counter(*log, Key, 1) : std::nullopt;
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

// A report reads the log as it is: a file no one may write, a role that may only read,
// and a chip of a dead run stays as it is (a run's start marks it).
TEST_P(Log_Contract, A_Report_Reads_The_Log_As_It_Is_And_Changes_Nothing)
{
    {
        auto log = Open();
        ASSERT_TRUE(log);
        const auto counter = Counter(*log, Key, 1);
        for (int i = 0; i < 2; ++i)
            Take(*log, *counter);
    }
    std::unique_ptr<QProcess> worker(Start_Worker(Location, {"1", "0", "1"}));
    ASSERT_TRUE(Wait_Stalled(*worker));
    worker->kill();
    worker->waitForFinished();
    std::string reader = Location;
    const QString file = QString::fromStdString(Location);
    QByteArray bytes;
    QDateTime modified;
    if (GetParam() == Back_End::Sqlite) {
        // Root may write a file of mode 0444 all the same: what shows that nothing was
        // written is the file's bytes and time (kvd738's test runs it as a user who may not).
        ASSERT_TRUE(QFile::setPermissions(file, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        bytes = test::File_Bytes(file);
        modified = QFileInfo(file).lastModified();
    } else {
        const QString role = "reader_" + Database;
        QSqlQuery grant(Raw());
        for (const QString& statement : {"CREATE ROLE " + role + " LOGIN", "GRANT SELECT ON ALL TABLES IN SCHEMA public TO " + role})
            ASSERT_TRUE(grant.exec(statement)) << grant.lastError().text().toStdString();
        reader = file.section('@', 1).prepend("postgresql://" + role + "@").toStdString();
    }
    std::string error;
    auto log = Production_Log::Open(reader, error, Production_Log::Access::Read_Only);
    ASSERT_TRUE(log) << error;
    EXPECT_EQ(log->Unfinished_Marked(), 0);
    const auto lines = log->Report({});
    ASSERT_TRUE(lines && lines->size() == 1) << log->Error();
    EXPECT_EQ(lines->front().Chips, 2);
    log.reset();
    EXPECT_EQ(Column("SELECT status FROM chips ORDER BY id"), (std::vector<std::string>{"passed", "passed", "running"}));
    if (GetParam() == Back_End::Sqlite) {
        EXPECT_EQ(test::File_Bytes(file), bytes);
        EXPECT_EQ(QFileInfo(file).lastModified(), modified);
    }
}

// The tables of the first schema as its program made them (id: the back end's row id).
QStringList First_Schema(const QString& id)
{
    return {
        "CREATE TABLE schema_version (version INTEGER NOT NULL)",
        "INSERT INTO schema_version (version) VALUES (1)",
        "CREATE TABLE counters (id " + id
            + ", job TEXT NOT NULL, field TEXT NOT NULL, next_number BIGINT NOT NULL, UNIQUE (job, field))",
        "CREATE TABLE chips (id " + id
            + ", job TEXT NOT NULL, started TEXT NOT NULL, ended TEXT, station TEXT NOT NULL,"
              " process BIGINT NOT NULL, run TEXT NOT NULL, port TEXT NOT NULL, part TEXT NOT NULL, image_file TEXT NOT NULL,"
              " image_crc BIGINT NOT NULL, counter_id BIGINT REFERENCES counters (id), serial BIGINT,"
              " status TEXT NOT NULL, failing_operation TEXT, failure_detail TEXT, exit_code INTEGER)",
        "CREATE INDEX chips_status ON chips (status)",
        "CREATE INDEX chips_started ON chips (started)",
        "CREATE TABLE chip_operations (chip_id BIGINT NOT NULL REFERENCES chips (id), position INTEGER NOT NULL,"
        " operation TEXT NOT NULL, result TEXT NOT NULL, PRIMARY KEY (chip_id, position))",
        "CREATE TABLE spoiled_numbers (counter_id BIGINT NOT NULL REFERENCES counters (id), number BIGINT NOT NULL,"
        " chip_id BIGINT REFERENCES chips (id), spoiled TEXT NOT NULL, PRIMARY KEY (counter_id, number))",
    };
}

// A log of the first schema as its program left it: two copies of a job at one place, one
// with another form, that handed out the same numbers; a run without a job on another
// part; a counter that never handed a number out; a chip whose run died.
TEST_P(Log_Contract, A_Log_Of_The_First_Schema_Is_Brought_Up_To_Date_Keeping_Every_Promise)
{
    const QString id = GetParam() == Back_End::Sqlite ? "INTEGER PRIMARY KEY" : "BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY";
    QStringList first_program = First_Schema(id);
    first_program << "INSERT INTO counters (job, field, next_number) VALUES ('line1.job', '0x0100:4:le', 4),"
                     " ('line1-rev2.job', '0x0100:4:bcd', 3), ('blink.hex', '0x0100:4:le', 10), ('idle.job', '0x0200:2:le', 50)";
    // counter, part, serial, status
    const std::vector<std::tuple<int, const char*, int, const char*>> chips{
        {1, "AT89S52", 1, "passed"}, {1, "AT89S52", 2, "passed"}, {1, "AT89S52", 3, "running"},
        {2, "AT89S52", 1, "passed"}, {2, "AT89S52", 2, "passed"},
        {3, "AT89S53", 7, "passed"}, {3, "AT89S53", 8, "passed"}, {3, "AT89S53", 9, "passed"}};
    for (const auto& [counter, part, serial, status] : chips)
        first_program << QString("INSERT INTO chips (job, started, station, process, run, port, part, image_file, image_crc,"
                                 " counter_id, serial, status) VALUES ('old', '2026-01-05T10:00:00.000Z', 'bench', 1,"
                                 " 'a run', 'COM1', '%1', 'app.hex', 1, %2, %3, '%4')")
                             .arg(part).arg(counter).arg(serial).arg(status);
    ASSERT_NO_FATAL_FAILURE(Run_Statements(first_program));

    auto log = Open();
    ASSERT_TRUE(log);
    EXPECT_EQ(Column("SELECT max(version) FROM schema_version"), std::vector<std::string>{"7"});
    EXPECT_EQ(log->Unfinished_Marked(), 1);
    // The trail begins with the upgrade through every step, in one row, then the chip the
    // first program left running.
    EXPECT_EQ(Column("SELECT kind || '|' || value_before || '|' || value_after FROM trail ORDER BY position"),
              (std::vector<std::string>{"schema_upgraded|1|7", "chip|running|unfinished"}));
    EXPECT_EQ(Column("SELECT DISTINCT image_override FROM chips"), std::vector<std::string>{"0"});
    // The log's one counter goes on above every number any old counter handed out, whatever
    // the part, place or form.
    EXPECT_EQ(Take(*log, *Counter(*log, {"", {0x100, 4, Serial_Form::Bcd}}, 1)), 10u);
    EXPECT_EQ(Take(*log, *Counter(*log, Key, 1)), 11u);
    EXPECT_EQ(Take(*log, *Counter(*log, Key, 1), Chip("COM1", "AT89S53")), 12u);
    EXPECT_EQ(Take(*log, *Counter(*log, {"", {0x200, 2, Serial_Form::Le}}, 1)), 13u);
    EXPECT_EQ(Column("SELECT count(*) FROM chips WHERE job = 'old'"), std::vector<std::string>{"8"});
    EXPECT_EQ(Column("SELECT number FROM spoiled_numbers"), std::vector<std::string>{"3"});
    // The first program, still running beside the upgrade, takes no number of an old counter.
    QSqlQuery first(Raw());
    ASSERT_TRUE(first.exec("UPDATE counters SET next_number = next_number + 1 WHERE id = 1 AND next_number <= 4294967294"));
    EXPECT_EQ(first.numRowsAffected(), 0);
    log.reset();
    log = Open();
    ASSERT_TRUE(log);
    EXPECT_EQ(Column("SELECT version FROM schema_version ORDER BY version"), (std::vector<std::string>{"1", "7"}));
    EXPECT_EQ(Take(*log, *Counter(*log, Key)), 14u);
}

// A log of the sixth schema kept a counter per name at each part and field place, so that a
// job whose part changed began its numbers again. The upgrade joins each name's counters in
// one transaction: the log's own goes on at the highest of its places', a name's at the
// highest of its own; the counters an older upgrade spent stay spent, and a look before the
// upgrade sees the number the upgrade will go on at.
TEST_P(Log_Contract, A_Log_Of_The_Sixth_Schema_Joins_Each_Names_Counters_Into_One_In_One_Transaction)
{
    ASSERT_TRUE(Open());
    const QString spent = QString::number(std::numeric_limits<qlonglong>::max());
    QStringList sixth{
        "INSERT INTO counters (name, space, next_number) VALUES ('', 'AT89S52 0x0100:4', 120),"
        " ('', 'AT89S53 0x0100:4', 40), ('', 'AT89S52 0x0200:2', 7), ('lot-b', 'AT89S52 0x0100:4', 9),"
        " ('lot-b', 'AT24LC64 0x0010:2', 31), ('line1.job', '0x0100:4:le', " + spent + ")",
        "ALTER TABLE chips DROP COLUMN cause",
        "INSERT INTO chips (job, started, station, process, run, port, part, image_file, image_crc, counter_id, serial,"
        " status, failing_operation, exit_code) VALUES ('old', '2026-01-05T10:00:00.000Z', 'bench', 1, 'a run', 'COM1',"
        " 'AT89S53', 'app.hex', 1, 2, 39, 'passed', NULL, 0), ('old', '2026-01-05T10:01:00.000Z', 'bench', 1, 'a run',"
        " 'COM2', 'AT89S53', 'app.hex', 1, 2, 38, 'failed', 'verify', 1), ('old', '2026-01-05T10:02:00.000Z', 'bench',"
        " 1, 'a run', 'COM3', 'AT89S53', 'app.hex', 1, 2, 37, 'failed', 'write', 130), ('old',"
        " '2026-01-05T10:03:00.000Z', 'bench', 1, 'a run', 'COM4', 'AT89S53', 'app.hex', 1, 2, 36, 'failed', 'write', 3)",
        "DELETE FROM schema_version",
        "INSERT INTO schema_version (version) VALUES (6)",
    };
    ASSERT_NO_FATAL_FAILURE(Run_Statements(sixth));
    {
        std::string error;
        auto reader = Production_Log::Open(Location, error, Production_Log::Access::Read_Only);
        ASSERT_TRUE(reader) << error;
        std::optional<uint64_t> next;
        ASSERT_TRUE(reader->Counter_Next(Key, next)) << reader->Error();
        EXPECT_EQ(next, 120u);
        ASSERT_TRUE(reader->Counter_Next({"lot-b", Field}, next)) << reader->Error();
        EXPECT_EQ(next, 31u);
    }
    const std::vector<std::string> before = Column("SELECT name || '|' || space || '|' || next_number FROM counters ORDER BY id");

    // A counter of the name and space the upgrade makes stops it half way: nothing of it stays.
    ASSERT_NO_FATAL_FAILURE(Run_Statements({"INSERT INTO counters (name, space, next_number) VALUES ('lot-b', '', 1)"}));
    std::string error;
    EXPECT_FALSE(Production_Log::Open(Location, error));
    EXPECT_EQ(Column("SELECT max(version) FROM schema_version"), std::vector<std::string>{"6"});
    std::vector<std::string> kept = Column("SELECT name || '|' || space || '|' || next_number FROM counters ORDER BY id");
    EXPECT_EQ(kept.back(), "lot-b||1");
    kept.pop_back();
    EXPECT_EQ(kept, before);
    ASSERT_NO_FATAL_FAILURE(Run_Statements({"DELETE FROM counters WHERE space = ''"}));

    auto log = Open();
    ASSERT_TRUE(log);
    EXPECT_EQ(log->Schema(), 7);
    EXPECT_EQ(Column("SELECT kind || '|' || value_before || '|' || value_after FROM trail ORDER BY position"),
              (std::vector<std::string>{"log_made||7", "schema_upgraded|6|7"}));
    EXPECT_EQ(Column("SELECT count(*) FROM counters WHERE next_number < " + spent), std::vector<std::string>{"2"});
    EXPECT_EQ(Take(*log, *Counter(*log, Key, 1), Chip("COM1", "AT89S53")), 120u);
    EXPECT_EQ(Take(*log, *Counter(*log, {"", {0x200, 2, Serial_Form::Le}})), 121u);
    EXPECT_EQ(Take(*log, *Counter(*log, {"lot-b", Field})), 31u);
    // The old chips' causes, from their exit codes: a stop's 130, a board's 3.
    EXPECT_EQ(Column("SELECT port || '|' || COALESCE(cause, '-') FROM chips WHERE job = 'old' ORDER BY port"),
              (std::vector<std::string>{"COM1|-", "COM2|chip", "COM3|stopped", "COM4|board"}));
}

TEST_P(Log_Contract, A_Newer_Schema_Is_Refused_And_Left_As_It_Is)
{
    ASSERT_TRUE(Open());
    QSqlQuery query(Raw());
    ASSERT_TRUE(query.exec("UPDATE schema_version SET version = 8"));
    std::string error;
    EXPECT_FALSE(Production_Log::Open(Location, error));
    EXPECT_EQ(error, "production log " + Location
                         + " has schema version 8; this program knows up to 7 and leaves it as it is: use a newer program");
    EXPECT_EQ(Column("SELECT version FROM schema_version"), std::vector<std::string>{"8"});
}

TEST_P(Log_Contract, The_Report_Text_And_Csv_Agree_With_The_Rows)
{
    auto log = Open();
    ASSERT_TRUE(log);
    const auto counter = Counter(*log, Key, 1);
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
    record(Chip("COM3"), false, "lock");
    record({"other.job", "COM1", "AT89S52", "app.hex", 0x1234ABCD}, false, "blank");
    ASSERT_TRUE(log->Begin_Chip(Chip(), &*counter)); // in progress: not in the report

    const std::string today = QDate::currentDate().toString(Qt::ISODate).toStdString(); // the station's day
    const auto lines = log->Report({"", "line.job"});
    ASSERT_TRUE(lines) << log->Error();
    EXPECT_EQ(Report_Text(*lines),
              "part      image          crc32     day         chips  passed  failed  yield  failed by cause  failed by operation\n"
              "AT24LC64  cal, \"v2\".bin  1234ABCD  " + today + "      2       1       1  50.0%  chip 1           verify 1\n"
              "AT89S52   app.hex        1234ABCD  " + today + "      6       3       3  50.0%  chip 3           lock 1, verify 1, write 1\n"
              "total                                              8       4       4  50.0%  chip 4           lock 1, verify 2, write 1\n");
    // The columns are the same whatever failed: the failures at an operation not listed are "other".
    EXPECT_EQ(Report_Csv(*lines, {"blank", "write", "verify"}),
              "part,image,crc32,day,chips,passed,failed,yield,failed: blank,failed: write,failed: verify,"
              "failed: unfinished,failed: other,cause: chip,cause: stopped,cause: board,cause: log\r\n"
              "AT24LC64,\"cal, \"\"v2\"\".bin\",1234ABCD," + today + ",2,1,1,50.0,0,0,1,0,0,1,0,0,0\r\n"
              "AT89S52,app.hex,1234ABCD," + today + ",6,3,3,50.0,0,1,1,0,1,3,0,0,0\r\n");
    EXPECT_EQ(Report_Csv({}, {"write"}), "part,image,crc32,day,chips,passed,failed,yield,failed: write,"
                                         "failed: unfinished,failed: other,cause: chip,cause: stopped,cause: board,"
                                         "cause: log\r\n");
    EXPECT_EQ(Report_Text(log->Report({"", ""}).value()).substr(0, 4), "part");
    EXPECT_EQ(log->Report({"", ""})->back().Chips, 7);
    EXPECT_EQ(Report_Text(log->Report({QDate::currentDate().addDays(2).toString(Qt::ISODate).toStdString(), ""}).value()),
              "no chips recorded\n");
    EXPECT_EQ(log->Report({today, "line.job"})->size(), 2u);
}

// Each of the texts a spreadsheet would take for a formula, beside some that it would not.
TEST(Csv, A_Field_That_Would_Start_A_Formula_Is_Written_After_A_Quote)
{
    const struct {
        std::string Field, Written;
    } cases[] = {
        {"=1+1", "'=1+1"},
        {"+cal.bin", "'+cal.bin"},
        {"-2", "'-2"},
        {"@SUM(A1)", "'@SUM(A1)"},
        {"=A1,B1", "\"'=A1,B1\""}, // quoted as well, with the quote inside
        {"a=1", "a=1"},
        {" =1", "\" =1\""},
        {"", ""},
        {"100042", "100042"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Csv_Line({c.Field, "x"}), c.Written + ",x\r\n") << c.Field;
}

// A job's, an image's or an operator's text that a spreadsheet would run is text in every
// CSV the log gives: the report's, a report by operator and the chips' (report --serial
// and the page's).
TEST_P(Log_Contract, A_Text_That_Would_Start_A_Formula_Is_Text_In_Every_Csv)
{
    auto log = Open();
    ASSERT_TRUE(log);
    const auto counter = Counter(*log, Key, 1);
    const std::string job = "=HYPERLINK(\"http://x.invalid\";\"job\")";
    const auto chip = log->Begin_Chip({job, "COM1", "AT89S52", "+cal.bin", 0x1234ABCD, false, "@SUM(1+1)"}, &*counter);
    ASSERT_TRUE(chip) << log->Error();
    ASSERT_TRUE(log->End_Chip(chip->Id, {false, {{"verify", "-1 at 0x0010"}}, "verify", "-1 at 0x0010", 1}));

    const std::string today = QDate::currentDate().toString(Qt::ISODate).toStdString();
    EXPECT_EQ(Report_Csv(log->Report({"", job}).value(), {"verify"}),
              "part,image,crc32,day,chips,passed,failed,yield,failed: verify,failed: unfinished,failed: other,"
              "cause: chip,cause: stopped,cause: board,cause: log\r\n"
              "AT89S52,'+cal.bin,1234ABCD," + today + ",1,0,1,0.0,1,0,0,1,0,0,0\r\n");
    Report_Filter by_operator;
    by_operator.By = Report_By::Operator;
    const std::string operators = Report_Csv(log->Report(by_operator).value(), {"verify"}, Report_By::Operator);
    EXPECT_EQ(operators.substr(operators.find("\r\n") + 2), "'@SUM(1+1),1,0,1,0.0,1,0,0,1,0,0,0\r\n");
    const std::string chips = Chips_Csv(Find_Serial(*log, 1).value());
    EXPECT_NE(chips.find(",failed,verify,'-1 at 0x0010,"), std::string::npos) << chips;
    EXPECT_NE(chips.find(",'@SUM(1+1),\"'=HYPERLINK(\"\"http://x.invalid\"\";\"\"job\"\")\",AT89S52,'+cal.bin,"),
              std::string::npos)
        << chips;
}

// A chip that did not pass says why: itself, the operator's stop, its board or port, the log.
// Only its own failure counts against the yield, in the report, its CSV, a chip's story and
// JSON, and the line's summary; the failures by cause add up with the unfinished chips.
TEST_P(Log_Contract, A_Chip_Stopped_Or_Failed_By_Its_Board_Or_The_Log_Counts_Nothing_Against_The_Yield)
{
    auto log = Open();
    ASSERT_TRUE(log);
    const auto counter = Counter(*log, Key, 1);
    struct Case {
        bool Passed;
        Chip_Cause Cause;
        const char* Operation;
        int Exit_Code;
        const char* Heading; // the chip's result as its story says it
    };
    const Case cases[] = {
        {true, Chip_Cause::Chip, "", 0, "passed"},
        {true, Chip_Cause::Chip, "", 0, "passed"},
        {false, Chip_Cause::Chip, "verify", 1, "failed at verify"},
        {false, Chip_Cause::Stopped, "write", 130, "failed at write (cause: stopped)"},
        {false, Chip_Cause::Board, "erase", 3, "failed at erase (cause: board)"},
        {false, Chip_Cause::Log, "write", 3, "failed at write (cause: log)"},
    };
    for (const Case& c : cases) {
        const auto chip = log->Begin_Chip(Chip(), &*counter);
        ASSERT_TRUE(chip) << log->Error();
        Chip_End end{c.Passed, {}, c.Operation, "cut short", c.Exit_Code};
        end.Cause = c.Cause;
        ASSERT_TRUE(log->End_Chip(chip->Id, end)) << log->Error();
    }
    ASSERT_TRUE(log->Begin_Chip(Chip(), &*counter));
    log.reset();
    log = Open(); // the last chip's run has ended without it: unfinished, and no cause
    ASSERT_TRUE(log);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const Logged_Chip chip = Find_Serial(*log, i + 1).value().at(0);
        EXPECT_EQ(Chip_Result_Text(chip, false), cases[i].Heading);
        const QJsonObject json = Chip_Json(chip);
        EXPECT_EQ(json["cause"].toString().toStdString(), cases[i].Passed ? "" : Cause_Word(cases[i].Cause));
    }
    EXPECT_FALSE(Chip_Json(Find_Serial(*log, 7).value().at(0)).contains("cause"));

    const auto lines = log->Report({});
    ASSERT_TRUE(lines && lines->size() == 1) << log->Error();
    const Report_Line& line = lines->front();
    EXPECT_EQ(line.Failed_By_Cause, (std::map<std::string, int>{{"board", 1}, {"chip", 1}, {"log", 1}, {"stopped", 1}}));
    EXPECT_EQ(line.Chip_Failures(), 1);
    EXPECT_NEAR(line.Yield(), 200.0 / 3, 1e-9) << "two passed of the three judged";
    const std::string text = Report_Text(*lines);
    EXPECT_NE(text.find("      7       2       5  66.7%  board 1, chip 1, log 1, stopped 1  erase 1, unfinished 1, verify 1,"
                        " write 2\n"),
              std::string::npos)
        << text;
    const std::string csv = Report_Csv(*lines, {"write"});
    const std::string row = ",7,2,5,66.7,2,1,2,1,1,1,1\r\n"; // write, unfinished, other, then each cause
    EXPECT_EQ(csv.substr(csv.size() - std::min(csv.size(), row.size())), row) << csv;

    const std::optional<Line_Summary> summary = Summarise_Line(*log, QDateTime::currentDateTime());
    ASSERT_TRUE(summary) << log->Error();
    EXPECT_EQ(summary->Today.Chips, 7);
    EXPECT_EQ(summary->Today.Chip_Failed, 1);
    EXPECT_NEAR(Yield(summary->Today), 200.0 / 3, 1e-9);
    std::vector<std::string> failures;
    for (const Failure_Count& failure : summary->Failures)
        failures.push_back(failure.Operation + "|" + failure.Cause + "|" + std::to_string(failure.Chips));
    std::sort(failures.begin(), failures.end());
    EXPECT_EQ(failures, (std::vector<std::string>{"erase|board|1", "unfinished||1", "verify|chip|1", "write|log|1",
                                                  "write|stopped|1"}));
}

// The station's time zone for a test, then the one before.
class Time_Zone {
public:
    explicit Time_Zone(const char* zone) : Before(qgetenv("TZ")), Had(qEnvironmentVariableIsSet("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    ~Time_Zone()
    {
        if (Had)
            qputenv("TZ", Before);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    QByteArray Before;
    bool Had;
};

// Kathmandu is 5:45 ahead of UTC: its midnight falls a quarter of an hour into a UTC hour.
TEST_P(Log_Contract, A_Reports_Days_Are_The_Stations_Own_Unless_Utc_And_Since_And_Until_Take_Whole_Days)
{
    const Time_Zone kathmandu("Asia/Kathmandu");
    auto log = Open();
    ASSERT_TRUE(log);
    const auto counter = Counter(*log, Key, 1);
    const char* const started[] = {"2026-03-01T18:14:59.999Z", "2026-03-01T18:15:00.000Z", "2026-03-02T18:00:00.000Z"};
    for (const char* time : started) {
        const uint64_t serial = Take(*log, *counter);
        QSqlQuery at(Raw());
        ASSERT_TRUE(at.exec(QString("UPDATE chips SET started = '%1' WHERE serial = %2").arg(time).arg(serial)));
    }
    struct Case {
        Report_Filter Filter;
        std::vector<std::pair<std::string, int>> Days; // each line's day and chips
    };
    const Case cases[] = {
        {{}, {{"2026-03-01", 1}, {"2026-03-02", 2}}},
        {{"", "", "", true}, {{"2026-03-01", 2}, {"2026-03-02", 1}}},
        {{"", "", "2026-03-01"}, {{"2026-03-01", 1}}},
        {{"2026-03-02"}, {{"2026-03-02", 2}}},
        {{"2026-03-02", "", "2026-03-02", true}, {{"2026-03-02", 1}}},
        {{"2026-03-01", "", "2026-03-01", true}, {{"2026-03-01", 2}}},
        {{"", "", "2026-02-28"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Filter.Since + " to " + c.Filter.Until + (c.Filter.Utc ? " UTC" : ""));
        const auto lines = log->Report(c.Filter);
        ASSERT_TRUE(lines) << log->Error();
        std::vector<std::pair<std::string, int>> days;
        for (const Report_Line& line : *lines)
            days.emplace_back(line.Day, line.Chips);
        EXPECT_EQ(days, c.Days);
    }
}

// A log as the second schema's program left it: the place's counter, a chip that passed and
// one that failed, its number spoiled.
QStringList Second_Schema(const QString& id)
{
    QStringList statements = First_Schema(id);
    statements.removeAll("INSERT INTO schema_version (version) VALUES (1)");
    return statements + QStringList{
        "ALTER TABLE counters RENAME COLUMN job TO name",
        "ALTER TABLE counters RENAME COLUMN field TO space",
        "ALTER TABLE chips ADD COLUMN image_override INTEGER NOT NULL DEFAULT 0",
        "CREATE UNIQUE INDEX chips_number ON chips (counter_id, serial)",
        "INSERT INTO schema_version (version) VALUES (2)",
        "INSERT INTO counters (name, space, next_number) VALUES ('', 'AT89S52 0x0100:4', 3)",
        "INSERT INTO chips (job, started, ended, station, process, run, port, part, image_file, image_crc, counter_id,"
        " serial, status) VALUES ('line.job', '2026-01-05T10:00:00.000Z', '2026-01-05T10:00:02.000Z', 'bench', 1, 'a run',"
        " 'COM1', 'AT89S52', 'app.hex', 1, 1, 1, 'passed')",
        "INSERT INTO chips (job, started, ended, station, process, run, port, part, image_file, image_crc, counter_id,"
        " serial, status, failing_operation, failure_detail, exit_code) VALUES ('line.job', '2026-01-05T10:00:03.000Z',"
        " '2026-01-05T10:00:05.000Z', 'bench', 1, 'a run', 'COM2', 'AT89S52', 'app.hex', 1, 1, 2, 'failed', 'verify',"
        " 'FAILED at 0x0010: file 3C, chip FF', 1)",
        "INSERT INTO chip_operations (chip_id, position, operation, result) VALUES (2, 1, 'write', 'ok'),"
        " (2, 2, 'verify', 'FAILED at 0x0010: file 3C, chip FF')",
        "INSERT INTO spoiled_numbers (counter_id, number, chip_id, spoiled) VALUES (1, 2, 2, '2026-01-05T10:00:05.000Z')",
    };
}

// The same log as the third schema's program left it: the look-ups' indexes and the operator's column.
QStringList Third_Schema(const QString& id)
{
    QStringList statements = Second_Schema(id);
    statements.removeAll("INSERT INTO schema_version (version) VALUES (2)");
    return statements + QStringList{"ALTER TABLE chips ADD COLUMN \"operator\" TEXT",
                                    "CREATE INDEX chips_serial ON chips (serial)",
                                    "CREATE INDEX chips_station ON chips (station, started)",
                                    "DROP INDEX chips_started",
                                    "CREATE INDEX chips_time ON chips (started, status)",
                                    "INSERT INTO schema_version (version) VALUES (3)"};
}

// A report or a page reads an older log as it is; the first run brings it up to date in one
// transaction (an upgrade that fails leaves it whole at its version), with the look-ups'
// indexes and the operator's column, which the older chips leave empty.
TEST_P(Log_Contract, A_Log_Of_The_Second_Schema_Is_Read_As_It_Is_And_Brought_Up_To_Date_In_One_Transaction)
{
    const QString id = GetParam() == Back_End::Sqlite ? "INTEGER PRIMARY KEY" : "BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY";
    ASSERT_NO_FATAL_FAILURE(Run_Statements(Second_Schema(id)));
    {
        std::string error;
        auto reader = Production_Log::Open(Location, error, Production_Log::Access::Read_Only);
        ASSERT_TRUE(reader) << error;
        EXPECT_EQ(reader->Schema(), 2);
        const auto chips = Find_Serial(*reader, 2);
        ASSERT_TRUE(chips && chips->size() == 1) << reader->Error();
        EXPECT_EQ(chips->front().Operator, "");
        EXPECT_EQ(Chip_Result_Text(chips->front()), "failed at verify; the number is spoiled, never handed out again");
        Report_Filter by_operator;
        by_operator.By = Report_By::Operator;
        const auto lines = reader->Report(by_operator);
        ASSERT_TRUE(lines && lines->size() == 1) << reader->Error();
        EXPECT_EQ(lines->front().Chips, 2);
    }
    EXPECT_EQ(Column("SELECT max(version) FROM schema_version"), std::vector<std::string>{"2"});

    // An index of the name the upgrade gives its own stops it half way: nothing of it stays.
    ASSERT_TRUE(QSqlQuery(Raw()).exec("CREATE INDEX chips_serial ON chips (port)"));
    std::string error;
    EXPECT_FALSE(Production_Log::Open(Location, error));
    EXPECT_EQ(error.substr(0, 16 + Location.size()), "production log " + Location + ":") << error;
    EXPECT_EQ(Column("SELECT max(version) FROM schema_version"), std::vector<std::string>{"2"});
    const QString operator_column = GetParam() == Back_End::Sqlite
                                        ? "SELECT count(*) FROM pragma_table_info('chips') WHERE name = 'operator'"
                                        : "SELECT count(*) FROM information_schema.columns WHERE table_name = 'chips'"
                                          " AND column_name = 'operator'";
    EXPECT_EQ(Column(operator_column), std::vector<std::string>{"0"}) << "the upgrade's new column is undone";

    ASSERT_TRUE(QSqlQuery(Raw()).exec("DROP INDEX chips_serial"));
    auto log = Open();
    ASSERT_TRUE(log);
    EXPECT_EQ(log->Schema(), 7);
    EXPECT_EQ(Column("SELECT version FROM schema_version ORDER BY version"), (std::vector<std::string>{"2", "7"}));
    EXPECT_EQ(Column(GetParam() == Back_End::Sqlite
                         ? "SELECT name FROM sqlite_master WHERE type = 'index' AND name LIKE 'chips_%' ORDER BY name"
                         : "SELECT indexname FROM pg_indexes WHERE indexname LIKE 'chips_%' AND indexname <> 'chips_pkey'"
                           " ORDER BY indexname"),
              (std::vector<std::string>{"chips_number", "chips_serial", "chips_station", "chips_status", "chips_time"}));
    Chip_Start start = Chip();
    start.Operator = "ana";
    EXPECT_EQ(Take(*log, *Counter(*log, Key), start), 3u);
    std::vector<std::string> operators;
    for (uint64_t serial : {1, 3})
        operators.push_back(Find_Serial(*log, serial).value().at(0).Operator);
    EXPECT_EQ(operators, (std::vector<std::string>{"", "ana"}));
    EXPECT_EQ(Column("SELECT count(*) FROM chips WHERE \"operator\" IS NULL"), std::vector<std::string>{"2"});
}

// A log of the third schema gains the table of line events: what a line's window and its
// stop rules did, each with the station, the time, the site and the operator.
TEST_P(Log_Contract, A_Log_Of_The_Third_Schema_Gains_The_Line_Events_Each_With_Station_Time_Site_And_Operator)
{
    const QString id = GetParam() == Back_End::Sqlite ? "INTEGER PRIMARY KEY" : "BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY";
    ASSERT_NO_FATAL_FAILURE(Run_Statements(Third_Schema(id)));
    auto log = Open();
    ASSERT_TRUE(log);
    EXPECT_EQ(log->Schema(), 7);
    EXPECT_EQ(Column("SELECT version FROM schema_version ORDER BY version"), (std::vector<std::string>{"3", "7"}));
    EXPECT_EQ(Column("SELECT count(*) FROM chips"), std::vector<std::string>{"2"});

    QDateTime at = QDateTime::fromString("2026-03-01T06:00:00.000Z", Qt::ISODateWithMs);
    log->Record_As("bench-7", [&at] { return at; });
    ASSERT_TRUE(log->Record_Line_Event({"COM2", "site_out", "Site 2 (COM2) is taken out", "ana"})) << log->Error();
    at = at.addSecs(90);
    ASSERT_TRUE(log->Record_Line_Event({"", "stopped", "the operator stopped the line"})) << log->Error();
    EXPECT_EQ(Column("SELECT time || '|' || station || '|' || port || '|' || kind || '|' || text || '|'"
                     " || COALESCE(\"operator\", '-') FROM line_events ORDER BY id"),
              (std::vector<std::string>{"2026-03-01T06:00:00.000Z|bench-7|COM2|site_out|Site 2 (COM2) is taken out|ana",
                                        "2026-03-01T06:01:30.000Z|bench-7||stopped|the operator stopped the line|-"}));
    // The trail begins with the upgrade, in one step from the third schema to this one, and
    // goes on with each event; its chain holds.
    EXPECT_EQ(Column("SELECT position || '|' || kind || '|' || value_before || '|' || value_after || '|' || \"operator\""
                     " FROM trail ORDER BY position"),
              (std::vector<std::string>{"1|schema_upgraded|3|7|", "2|site_out|||ana", "3|stopped|||"}));
    const std::optional<Trail_Verdict> verdict = log->Verify_Trail();
    ASSERT_TRUE(verdict) << log->Error();
    EXPECT_TRUE(verdict->Holds) << verdict->Text;
}

// A log of the schema before the trail keeps its line events: they become the trail's first
// rows, in their order with their own times and stations, and the upgrade follows them.
TEST_P(Log_Contract, The_Line_Events_Of_A_Log_Before_The_Trail_Become_The_Trails_First_Rows)
{
    {
        auto log = Open();
        ASSERT_TRUE(log);
        QDateTime at = QDateTime::fromString("2026-03-01T06:00:00.000Z", Qt::ISODateWithMs);
        log->Record_As("bench-7", [&at] { return at; });
        ASSERT_TRUE(log->Record_Line_Event({"COM2", "site_out", "Site 2 (COM2) is taken out", "ana"})) << log->Error();
        at = at.addSecs(90);
        ASSERT_TRUE(log->Record_Line_Event({"", "stopped", "the operator stopped the line"})) << log->Error();
    }
    // The same log as the fifth schema left it: its line events, no trail.
    for (const char* statement : {"DROP TABLE trail", "ALTER TABLE chips DROP COLUMN cause", "DELETE FROM schema_version",
                                  "INSERT INTO schema_version (version) VALUES (5)"}) {
        QSqlQuery old(Raw());
        ASSERT_TRUE(old.exec(statement)) << statement << ": " << old.lastError().text().toStdString();
    }
    auto log = Open();
    ASSERT_TRUE(log);
    EXPECT_EQ(log->Schema(), 7);
    const std::vector<std::string> rows = Column("SELECT position || '|' || time || '|' || station || '|' || port || '|' || kind"
                                                 " || '|' || text || '|' || \"operator\" FROM trail ORDER BY position");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], "1|2026-03-01T06:00:00.000Z|bench-7|COM2|site_out|Site 2 (COM2) is taken out|ana");
    EXPECT_EQ(rows[1], "2|2026-03-01T06:01:30.000Z|bench-7||stopped|the operator stopped the line|");
    EXPECT_EQ(Column("SELECT kind || '|' || value_before || '|' || value_after FROM trail WHERE position = 3"),
              std::vector<std::string>{"schema_upgraded|5|7"});
    const std::optional<Trail_Verdict> verdict = log->Verify_Trail();
    ASSERT_TRUE(verdict) << log->Error();
    EXPECT_TRUE(verdict->Holds) << verdict->Text;
}

// A log of the fourth schema is read as it is, chips without fields, and the first run
// gives it the lists and the chips' fields: the old chips keep their story, a list goes in
// and a chip takes its record.
TEST_P(Log_Contract, A_Log_Of_The_Fourth_Schema_Gains_The_Lists_And_The_Chips_Fields)
{
    const QString id = GetParam() == Back_End::Sqlite ? "INTEGER PRIMARY KEY" : "BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY";
    QStringList fourth = Third_Schema(id);
    fourth.removeAll("INSERT INTO schema_version (version) VALUES (3)");
    fourth << "CREATE TABLE line_events (id " + id
                  + ", time TEXT NOT NULL, station TEXT NOT NULL, port TEXT NOT NULL, kind TEXT NOT NULL,"
                    " text TEXT NOT NULL, \"operator\" TEXT)"
           << "CREATE INDEX line_events_time ON line_events (time)" << "INSERT INTO schema_version (version) VALUES (4)";
    ASSERT_NO_FATAL_FAILURE(Run_Statements(fourth));
    {
        std::string error;
        auto reader = Production_Log::Open(Location, error, Production_Log::Access::Read_Only);
        ASSERT_TRUE(reader) << error;
        EXPECT_EQ(reader->Schema(), 4);
        EXPECT_EQ(reader->Lists().value_or(std::vector<List_Summary>{{"x"}}).size(), 0u);
        const std::vector<Logged_Chip> chips = Find_Serial(*reader, 2).value();
        ASSERT_EQ(chips.size(), 1u);
        EXPECT_TRUE(chips[0].Fields.empty());
        EXPECT_EQ(chips[0].Signature, "");
    }
    auto log = Open();
    ASSERT_TRUE(log);
    EXPECT_EQ(log->Schema(), 7);
    EXPECT_EQ(Column("SELECT version FROM schema_version ORDER BY version"), (std::vector<std::string>{"4", "7"}));
    Write("macs.txt", "00:1B:2C:A3:44:01\n00:1B:2C:A3:44:02\n");
    ASSERT_TRUE(log->Import_List({"mac", Path("macs.txt")})) << log->Error();
    std::string error;
    const std::optional<Chip_Field> field = Parse_Chip_Field("0x0200:6:raw=list:mac", error);
    std::vector<std::string> notes;
    ASSERT_TRUE(log->Open_Lists({*field}, notes)) << log->Error();
    Chip_Start start = Chip();
    start.Fields = {Serial_Chip_Field(Field), *field};
    const std::optional<Serial_Counter> counter = Counter(*log, Key);
    ASSERT_TRUE(counter) << log->Error();
    const auto chip = log->Begin_Chip(start, &*counter);
    ASSERT_TRUE(chip) << log->Error();
    EXPECT_EQ(chip->Serial, 3u);
    ASSERT_EQ(chip->Stamps.size(), 2u);
    EXPECT_EQ(chip->Stamps[1].Bytes, (std::vector<uint8_t>{0x00, 0x1B, 0x2C, 0xA3, 0x44, 0x01}));
    ASSERT_TRUE(log->End_Chip(chip->Id, {true, {{"write", "ok"}}, "", "", 0, "1E5206"}));
    const Logged_Chip found = Find_Serial(*log, 3).value().at(0);
    EXPECT_EQ(found.Signature, "1E5206");
    ASSERT_EQ(found.Fields.size(), 2u);
    EXPECT_EQ(Field_Value_Text(found.Fields[1]), "00:1B:2C:A3:44:01 (line 1 of macs.txt)");
    EXPECT_EQ(Find_Serial(*log, 2).value().at(0).Failure_Detail, "FAILED at 0x0010: file 3C, chip FF");
}

// A list's file imported and a record withdrawn are acts of the trail, the withdrawal with
// its reason.
TEST_P(Log_Contract, A_List_Imported_And_A_Record_Withdrawn_Are_In_The_Trail)
{
    auto log = Open();
    ASSERT_TRUE(log);
    Write("macs.txt", "00:1B:2C:A3:44:01\n00:1B:2C:A3:44:02\n");
    ASSERT_TRUE(log->Import_List({"mac", Path("macs.txt"), "", false, std::nullopt})) << log->Error();
    ASSERT_TRUE(log->Withdraw_Records("mac", "", {2}, "label torn")) << log->Error();
    EXPECT_EQ(Column("SELECT kind || '|' || text || '|' || value_before || '|' || value_after || '|' || reason FROM trail"
                     " WHERE kind LIKE 'list_%' ORDER BY position"),
              (std::vector<std::string>{"list_imported|macs.txt imported into list mac: 2 records, SHA-256 "
                                            + Column("SELECT sha256 FROM list_files").at(0) + "|||",
                                        "list_withdrawn|list mac: the records of lines 2 withdrawn|free|withdrawn|label torn"}));
    const std::optional<Trail_Verdict> verdict = log->Verify_Trail();
    ASSERT_TRUE(verdict) << log->Error();
    EXPECT_TRUE(verdict->Holds) << verdict->Text;
}

// A board that comes back: every chip that carried its number, each with its whole story,
// as the operator reads it and as JSON; the counter a name picks; a number never handed out.
TEST_P(Log_Contract, A_Chip_Is_Found_By_Its_Serial_Number_With_Its_Whole_Story)
{
    const Time_Zone kathmandu("Asia/Kathmandu");
    auto log = Open();
    ASSERT_TRUE(log);
    QDateTime at = QDateTime::fromString("2026-03-01T06:00:00.000Z", Qt::ISODateWithMs);
    log->Record_As("bench-7", [&at] { return at; });
    const auto place = Counter(*log, Key, 100);
    const auto lot_b = Counter(*log, {"lot-b", Field}, 101);
    const auto record = [&](Chip_Start start, const Serial_Counter& counter, const Chip_End& end) {
        const auto chip = log->Begin_Chip(start, &counter);
        ASSERT_TRUE(chip) << log->Error();
        at = at.addMSecs(1500);
        ASSERT_TRUE(log->End_Chip(chip->Id, end)) << log->Error();
        at = at.addSecs(60);
    };
    Chip_Start by_ana = Chip("COM1");
    by_ana.Operator = "ana";
    record(by_ana, *place, {true, {{"erase", "ok"}, {"write", "ok, 232 bytes, serial 100"}, {"verify", "ok, 232 bytes"}}, "", "", 0});
    record(Chip("COM2"), *place,
           {false, {{"write", "ok, 232 bytes, serial 101"}, {"verify", "FAILED at 0x0010: file 3C, chip FF"}}, "verify",
            "FAILED at 0x0010: file 3C, chip FF", 1});
    Chip_Start overridden = Chip("COM3", "AT89S52", "app-rc2.hex");
    overridden.Image_Override = true;
    record(overridden, *lot_b, {true, {{"write", "ok"}}, "", "", 0});
    ASSERT_TRUE(log->Begin_Chip(Chip("COM4"), &*place)); // its run ends without it
    log.reset();
    log = Open();
    ASSERT_TRUE(log);
    ASSERT_EQ(log->Unfinished_Marked(), 1);

    const auto passed = Find_Serial(*log, 100);
    ASSERT_TRUE(passed && passed->size() == 1) << log->Error();
    EXPECT_EQ(Chip_Text(passed->front()), "serial 100 (the log's counter): passed\n"
                                          "  station     bench-7\n"
                                          "  port        COM1\n"
                                          "  operator    ana\n"
                                          "  job         line.job\n"
                                          "  part        AT89S52\n"
                                          "  image       app.hex, CRC-32 1234ABCD\n"
                                          "  started     2026-03-01 11:45:00 +05:45\n"
                                          "  ended       2026-03-01 11:45:01 +05:45, 1.5 s\n"
                                          "  operations:\n"
                                          "    erase: ok\n"
                                          "    write: ok, 232 bytes, serial 100\n"
                                          "    verify: ok, 232 bytes\n");
    const QJsonObject json = Chip_Json(passed->front());
    EXPECT_EQ(json["schema"], "1.7");
    EXPECT_EQ(json["type"], "chip");
    EXPECT_EQ(json["time"], "2026-03-01T11:45:01.500+05:45");
    EXPECT_EQ(json["started"], "2026-03-01T11:45:00.000+05:45");
    EXPECT_EQ(json["ended"], "2026-03-01T11:45:01.500+05:45");
    EXPECT_EQ(json["seconds"], 1.5);
    EXPECT_EQ(json["serial"], 100);
    EXPECT_EQ(json["image_crc32"], "1234ABCD");
    EXPECT_EQ(json["result"], "passed");
    EXPECT_EQ(json["operator"], "ana");
    EXPECT_EQ(json["station"], "bench-7");
    EXPECT_EQ(json["operations"].toArray().size(), 3);
    EXPECT_EQ(json["operations"][2].toObject(), (QJsonObject{{"operation", "verify"}, {"result", "ok, 232 bytes"}}));
    EXPECT_FALSE(json.contains("reason"));

    // Two counters handed out 101: each chip, or the one of the counter named.
    const auto both = Find_Serial(*log, 101);
    ASSERT_TRUE(both && both->size() == 2) << log->Error();
    const Logged_Chip& failed = both->at(0);
    EXPECT_EQ(Chip_Heading(failed),
              "serial 101 (the log's counter): failed at verify; the number is spoiled, never handed out again");
    EXPECT_EQ(failed.Failure_Detail, "FAILED at 0x0010: file 3C, chip FF");
    EXPECT_EQ(Chip_Json(failed)["operation"], "verify");
    EXPECT_EQ(Chip_Json(failed)["reason"], "FAILED at 0x0010: file 3C, chip FF");
    EXPECT_EQ(Chip_Json(failed)["spoiled"], true);
    EXPECT_EQ(Chip_Heading(both->at(1)), "serial 101 (the counter \"lot-b\"): passed");
    EXPECT_EQ(Chip_Fields(both->at(1)).at(5).second, "app-rc2.hex, CRC-32 1234ABCD, in place of the job's image");
    EXPECT_EQ(Find_Serial(*log, 101, "lot-b").value().at(0).Port, "COM3");
    EXPECT_EQ(Find_Serial(*log, 101, "").value().at(0).Port, "COM2");

    const auto unfinished = Find_Serial(*log, 102);
    ASSERT_TRUE(unfinished && unfinished->size() == 1);
    EXPECT_EQ(Chip_Result_Text(unfinished->front()),
              "unfinished: its end did not reach the log; its run ended without it, or station bench-7 keeps the end in "
              "its journal until it next uses the log; the number is spoiled, never handed out again");
    EXPECT_FALSE(unfinished->front().Ended.isValid());
    EXPECT_FALSE(Chip_Json(unfinished->front()).contains("ended"));

    EXPECT_EQ(Find_Serial(*log, 103).value().size(), 0u);
    EXPECT_EQ(Find_Serial(*log, 100, "lot-b").value().size(), 0u);
    EXPECT_EQ(Never_Handed_Out(103, std::nullopt), "serial 103 was never handed out");
    EXPECT_EQ(Never_Handed_Out(100, "lot-b"), "serial 100 was never handed out by the counter \"lot-b\"");
}

// The API's latest chips: of every station or one, from a time on or the last few, oldest first.
TEST_P(Log_Contract, The_Latest_Chips_Come_Oldest_First_From_A_Time_Or_The_Last_Few_Of_A_Station)
{
    auto log = Open();
    ASSERT_TRUE(log);
    const QDateTime t0 = QDateTime::fromString("2026-03-01T06:00:00.000Z", Qt::ISODateWithMs);
    QDateTime at;
    const auto counter = Counter(*log, Key, 1);
    // Serial n begins at t0 + 30 s × (n - 1), on bench-1 when n is odd, on bench-2 when even.
    for (int n = 1; n <= 6; ++n) {
        at = t0.addSecs(30 * (n - 1));
        log->Record_As(n % 2 ? "bench-1" : "bench-2", [&at] { return at; });
        Take(*log, *counter);
    }
    struct Case {
        Chip_Query Query;
        std::vector<uint64_t> Serials;
    };
    const Case cases[] = {
        {{{}, "", 100}, {1, 2, 3, 4, 5, 6}},
        {{{}, "", 2}, {5, 6}},
        {{{}, "bench-1", 2}, {3, 5}},
        {{t0.addSecs(60), "", 100}, {3, 4, 5, 6}},
        {{t0.addSecs(59), "", 2}, {3, 4}},
        {{t0.addSecs(60).toOffsetFromUtc(3600), "bench-2", 100}, {4, 6}},
        {{t0.addSecs(151), "", 100}, {}},
        {{{}, "bench-9", 100}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Query.Since.toString(Qt::ISODate).toStdString() + " " + c.Query.Station + " " +
                     std::to_string(c.Query.Limit));
        const auto chips = Find_Chips(*log, c.Query);
        ASSERT_TRUE(chips) << log->Error();
        std::vector<uint64_t> serials;
        for (const Logged_Chip& chip : *chips)
            serials.push_back(chip.Serial.value_or(0));
        EXPECT_EQ(serials, c.Serials);
    }
}

// The line now: each site's last chip, a station that has said nothing for five minutes
// marked silent, one of the day before yesterday gone; the last hour's and today's counts,
// today's failures most frequent first, and an hour and a day for each slot of the charts.
TEST_P(Log_Contract, The_Line_Now_Shows_Each_Sites_Last_Chip_The_Counts_And_A_Silent_Station)
{
    const Time_Zone utc("UTC");
    auto log = Open();
    ASSERT_TRUE(log);
    const QDateTime now = QDateTime::fromString("2026-03-10T12:00:00.000Z", Qt::ISODateWithMs);
    QDateTime at;
    const auto counter = Counter(*log, Key, 1);
    struct Recorded {
        const char* Station;
        const char* Port;
        int Seconds_Before; // its start, before now
        const char* Failing; // "" for passed, nullptr for still running
        const char* Reason;
    };
    const Recorded chips[] = {
        {"bench-3", "COM1", 2 * 86400, "", ""},   {"bench-2", "COM2", 11 * 3600, "write", "B"},
        {"bench-1", "COM1", 1800, "verify", "A"}, {"bench-2", "COM1", 300, "", ""},
        {"bench-1", "COM2", 120, "verify", "A2"}, {"bench-1", "COM1", 30, "", ""},
        {"bench-1", "COM3", 10, nullptr, ""},
    };
    for (const Recorded& chip : chips) {
        at = now.addSecs(-chip.Seconds_Before);
        log->Record_As(chip.Station, [&at] { return at; });
        const auto begun = log->Begin_Chip(Chip(chip.Port), &*counter);
        ASSERT_TRUE(begun) << log->Error();
        at = at.addSecs(2);
        const bool passed = chip.Failing && !*chip.Failing;
        if (chip.Failing) {
            ASSERT_TRUE(log->End_Chip(begun->Id, {passed, {}, chip.Failing, chip.Reason, passed ? 0 : 1}));
        }
    }
    const auto summary = Summarise_Line(*log, now);
    ASSERT_TRUE(summary) << log->Error();
    std::vector<std::string> sites;
    for (const Station_Now& station : summary->Stations) {
        sites.push_back(station.Station + (station.Silent ? " silent" : ""));
        for (const Logged_Chip& site : station.Sites)
            sites.push_back(site.Port + " " + site.Status);
    }
    EXPECT_EQ(sites, (std::vector<std::string>{"bench-1", "COM1 passed", "COM2 failed", "COM3 running", "bench-2 silent",
                                               "COM1 passed", "COM2 failed"}));
    EXPECT_EQ(summary->Stations.at(1).Last, now.addSecs(-298));
    EXPECT_EQ(std::make_pair(summary->Last_Hour.Chips, summary->Last_Hour.Passed), std::make_pair(4, 2));
    EXPECT_EQ(std::make_pair(summary->Today.Chips, summary->Today.Passed), std::make_pair(5, 2));
    std::vector<std::string> failures;
    for (const Failure_Count& f : summary->Failures)
        failures.push_back(f.Operation + " " + std::to_string(f.Chips) + ", most at " + f.Station + " " + f.Port + " ("
                           + std::to_string(f.Site_Chips) + "), latest " + f.Latest_Reason);
    EXPECT_EQ(failures, (std::vector<std::string>{"verify 2, most at bench-1 COM1 (1), latest A2",
                                                  "write 1, most at bench-2 COM2 (1), latest B"}));
    ASSERT_EQ(summary->Hours.size(), 24u);
    EXPECT_EQ(summary->Hours.front().Day + " " + summary->Hours.front().Hour, "2026-03-09 13:00");
    EXPECT_EQ(summary->Hours.back().Hour + " " + std::to_string(summary->Hours.back().Counts.Chips), "12:00 0");
    EXPECT_EQ(summary->Hours[22].Hour + " " + std::to_string(summary->Hours[22].Counts.Chips), "11:00 4");
    EXPECT_EQ(summary->Hours[12].Hour + " " + std::to_string(summary->Hours[12].Counts.Chips), "01:00 1");
    ASSERT_EQ(summary->Days.size(), 30u);
    EXPECT_EQ(summary->Days.front().Day, "2026-02-09");
    EXPECT_EQ(summary->Days[27].Day + " " + std::to_string(summary->Days[27].Counts.Chips), "2026-03-08 1");
    EXPECT_EQ(summary->Days.back().Counts.Chips, 5);
    const QJsonObject json = Summary_Json(*summary);
    EXPECT_EQ(json["type"], "summary");
    EXPECT_EQ(json["stations"][1]["silent"], true);
    EXPECT_EQ(json["today"]["failed"], 3);
}

// A report by station, site, operator, hour or day: a line per each, a bad socket plain to see.
TEST_P(Log_Contract, A_Report_By_Station_Site_Operator_Hour_Or_Day_Has_A_Line_For_Each)
{
    const Time_Zone kathmandu("Asia/Kathmandu");
    auto log = Open();
    ASSERT_TRUE(log);
    QDateTime at;
    const auto counter = Counter(*log, Key, 1);
    // Two stations of two sites; bench-2's COM2 fails its chips; ana works until 18:15 UTC
    // (midnight at the station), then ben.
    for (int n = 0; n < 8; ++n) {
        at = QDateTime::fromString("2026-03-01T18:00:00.000Z", Qt::ISODateWithMs).addSecs(600 * n);
        log->Record_As(n % 4 < 2 ? "bench-1" : "bench-2", [&at] { return at; });
        Chip_Start start = Chip(n % 2 ? "COM2" : "COM1");
        start.Operator = n < 2 ? "ana" : n < 7 ? "ben" : "";
        const bool bad = n % 4 == 3;
        const auto chip = log->Begin_Chip(start, &*counter);
        ASSERT_TRUE(chip && log->End_Chip(chip->Id, {!bad, {}, bad ? "verify" : "", "", bad ? 1 : 0}));
    }
    const auto text = [&](Report_By by) {
        Report_Filter filter;
        filter.By = by;
        const auto lines = log->Report(filter);
        EXPECT_TRUE(lines) << log->Error();
        return lines ? Report_Text(*lines, by) : std::string();
    };
    EXPECT_EQ(text(Report_By::Site), "station  port  chips  passed  failed   yield  failed by cause  failed by operation\n"
                                     "bench-1  COM1      2       2       0  100.0%\n"
                                     "bench-1  COM2      2       2       0  100.0%\n"
                                     "bench-2  COM1      2       2       0  100.0%\n"
                                     "bench-2  COM2      2       0       2    0.0%  chip 2           verify 2\n"
                                     "total              8       6       2   75.0%  chip 2           verify 2\n");
    EXPECT_EQ(text(Report_By::Station), "station  chips  passed  failed   yield  failed by cause  failed by operation\n"
                                        "bench-1      4       4       0  100.0%\n"
                                        "bench-2      4       2       2   50.0%  chip 2           verify 2\n"
                                        "total        8       6       2   75.0%  chip 2           verify 2\n");
    EXPECT_EQ(text(Report_By::Operator), "operator  chips  passed  failed   yield  failed by cause  failed by operation\n"
                                         "(none)        1       0       1    0.0%  chip 1           verify 1\n"
                                         "ana           2       2       0  100.0%\n"
                                         "ben           5       4       1   80.0%  chip 1           verify 1\n"
                                         "total         8       6       2   75.0%  chip 2           verify 2\n");
    EXPECT_EQ(text(Report_By::Hour), "day         hour   chips  passed  failed   yield  failed by cause  failed by operation\n"
                                     "2026-03-01  23:00      2       2       0  100.0%\n"
                                     "2026-03-02  00:00      6       4       2   66.7%  chip 2           verify 2\n"
                                     "total                  8       6       2   75.0%  chip 2           verify 2\n");
    EXPECT_EQ(text(Report_By::Day), "day         chips  passed  failed   yield  failed by cause  failed by operation\n"
                                    "2026-03-01      2       2       0  100.0%\n"
                                    "2026-03-02      6       4       2   66.7%  chip 2           verify 2\n"
                                    "total           8       6       2   75.0%  chip 2           verify 2\n");
    Report_Filter by_site;
    by_site.By = Report_By::Site;
    const std::string csv = Report_Csv(log->Report(by_site).value(), {"verify"}, Report_By::Site);
    EXPECT_EQ(csv.substr(0, csv.find("bench-1,COM2")),
              "station,port,chips,passed,failed,yield,failed: verify,failed: unfinished,failed: other,cause: chip,"
              "cause: stopped,cause: board,cause: log\r\n"
              "bench-1,COM1,2,2,0,100.0,0,0,0,0,0,0,0\r\n");
}

// The report goes from day to day by the chips' starts: one written by hand that is no time
// ends it with the reason rather than leaving it going round.
TEST_P(Log_Contract, A_Start_That_Is_Not_A_Time_Fails_The_Report_Rather_Than_Hold_It)
{
    auto log = Open();
    ASSERT_TRUE(log);
    const auto counter = Counter(*log, Key, 1);
    Take(*log, *counter);
    Take(*log, *counter);
    ASSERT_TRUE(QSqlQuery(Raw()).exec("UPDATE chips SET started = '2026-02-30T10:00:00.000Z' WHERE serial = 2"));
    EXPECT_FALSE(log->Report({}));
    EXPECT_EQ(log->Error(), "production log " + Location + ": a chip's start \"2026-02-30T10:00:00.000Z\" is not a time");
}

// An SQLite log reached through a link to its file is the same log, SQLite's own files and
// all: a chip begun under one name still runs for a start under the other.
class Linked_Log : public test::File_Test {};

TEST_F(Linked_Log, A_Chip_Runs_Whichever_Name_Of_The_Log_Its_Run_And_The_Start_Use)
{
    const std::string file = Path("line.db"), link = Path("alias.db");
    std::string error;
    ASSERT_TRUE(Production_Log::Open(file, error)) << error;
    ASSERT_TRUE(QFile::link(QString::fromStdString(file), QString::fromStdString(link)));
    const std::pair<std::string, std::string> cases[] = {{link, file}, {file, link}};
    for (const auto& [run_name, start_name] : cases) {
        SCOPED_TRACE("begun through " + run_name + ", a start through " + start_name);
        const auto run = Production_Log::Open(run_name, error);
        ASSERT_TRUE(run) << error;
        const auto chip = run->Begin_Chip({"line.job", "COM1", "AT89S52", "app.hex", 0x1234ABCD}, nullptr);
        ASSERT_TRUE(chip) << run->Error();
        const auto start = Production_Log::Open(start_name, error);
        ASSERT_TRUE(start) << error;
        EXPECT_EQ(start->Unfinished_Marked(), 0);
        EXPECT_TRUE(run->End_Chip(chip->Id, {true, {{"id", "ok"}}, "", "", 0})) << run->Error();
    }
}

// A chip kept in the station's journal belongs to the log it was begun in. That log may
// have been moved away since (its disk full, its file archived) and a new one begun in its
// place, whose chip of the same number is another: the kept end neither writes over it
// nor is dropped as if written.
class Replaced_Log : public test::File_Test {};

TEST_F(Replaced_Log, A_Kept_Chip_Of_The_Log_Moved_Away_Leaves_The_New_Logs_Chip_Of_Its_Number_Alone)
{
    const std::string location = Path("line.db");
    const Chip_Start start{"line.job", "COM1", "AT89S52", "app.hex", 0x1234ABCD};
    // A column of the chip's row in the log at location now.
    const auto row = [&](const QString& column, int64_t id) {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "replaced");
        db.setDatabaseName(QString::fromStdString(location));
        std::string found;
        if (db.open()) {
            QSqlQuery query(db);
            if (query.exec(QString("SELECT %1 FROM chips WHERE id = %2").arg(column).arg(id)) && query.next())
                found = query.value(0).toString().toStdString();
        }
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase("replaced");
        return found;
    };
    const QString status = "status || ' ' || serial";
    // A station that began chip 1 and ended without the log taking its end, as End_Chip
    // keeps it then.
    std::unique_ptr<QProcess> station(Start_Worker(location, {"1", "0", "1"}));
    ASSERT_TRUE(Wait_Stalled(*station));
    station->kill();
    station->waitForFinished();
    const int64_t kept_id = 1;
    const Kept_Chip kept{kept_id, 1, row("run", kept_id), "2026-06-01T10:00:00.000Z", {true, {{"write", "ok"}}, "", "", 0}};
    std::string error;
    const std::string kept_file = Keep_Chip(location, kept, error);
    ASSERT_FALSE(kept_file.empty()) << error;
    for (const char* suffix : {"", "-wal", "-shm"}) // the log and SQLite's files beside it, when there
        QFile::rename(QString::fromStdString(location) + suffix, Dir.filePath(QString("archive.db") + suffix));
    ASSERT_FALSE(QFile::exists(QString::fromStdString(location)));

    auto fresh = Production_Log::Open(location, error);
    ASSERT_TRUE(fresh) << error;
    std::vector<std::string> notes;
    const auto counter = fresh->Open_Counter(Key, 500, Counter_Start::Seed, 1, notes);
    const auto other = fresh->Begin_Chip(start, &*counter);
    ASSERT_TRUE(other) << fresh->Error();
    ASSERT_EQ(other->Id, kept_id);
    const auto next_start = Production_Log::Open(location, error);
    ASSERT_TRUE(next_start) << error;
    EXPECT_EQ(row(status, other->Id), "running 500");
    ASSERT_EQ(next_start->Journal_Notes().size(), 1u);
    EXPECT_NE(next_start->Journal_Notes().front().find("is not in the log"), std::string::npos)
        << next_start->Journal_Notes().front();
    EXPECT_TRUE(QFile::exists(QString::fromStdString(kept_file)));
    ASSERT_TRUE(fresh->End_Chip(other->Id, {false, {{"write", "FAILED"}}, "write", "FAILED", 1})) << fresh->Error();
    EXPECT_EQ(row(status, other->Id), "failed 500");
}

// The line's page under a role that may only read, granted as the README says: SELECT on
// the tables there are, and by default on those the role that runs the stations makes
// later. A station's first run brings an old log up to date, and the page still reads
// every table of it, the upgrade's new ones too; a role granted the tables alone meets
// "permission denied" at the first of those. Neither reads the secret lists' values.
class Page_Role : public Log_Contract {};

TEST_P(Page_Role, Reads_Every_Table_Of_A_Log_That_A_Run_Brought_Up_To_Date)
{
    ASSERT_NO_FATAL_FAILURE(Run_Statements(Third_Schema("BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY")));
    const QString page = "page_" + Database, tables_only = "tables_only_" + Database;
    ASSERT_NO_FATAL_FAILURE(Run_Statements({
        "CREATE ROLE " + page + " LOGIN",
        "GRANT CONNECT ON DATABASE " + Database + " TO " + page,
        "GRANT SELECT ON ALL TABLES IN SCHEMA public TO " + page,
        "ALTER DEFAULT PRIVILEGES FOR ROLE " + QString(Postgres_Cluster::User) + " IN SCHEMA public GRANT SELECT ON TABLES TO " + page,
        "CREATE ROLE " + tables_only + " LOGIN",
        "GRANT CONNECT ON DATABASE " + Database + " TO " + tables_only,
        "GRANT SELECT ON ALL TABLES IN SCHEMA public TO " + tables_only,
    }));
    const std::vector<std::string> before = Column("SELECT table_name FROM information_schema.tables"
                                                   " WHERE table_schema = 'public' ORDER BY table_name");
    {
        auto station = Open(); // the station's run: the upgrade
        ASSERT_TRUE(station);
        const auto counter = Counter(*station, Key);
        Take(*station, *counter);
        ASSERT_TRUE(station->Record_Line_Event({"COM1", "site_out", "3 failures in a row", "ana", ""})) << station->Error();
    }
    const std::vector<std::string> after = Column("SELECT table_name FROM information_schema.tables"
                                                  " WHERE table_schema = 'public' ORDER BY table_name");
    ASSERT_GT(after.size(), before.size()) << "the upgrade makes tables";

    // Each table as the role reads it: "" when it may, else the server's refusal.
    const auto refusals = [&](const QString& role) {
        QSqlDatabase db = QSqlDatabase::addDatabase("QPSQL", role);
        db.setHostName(Cluster()->Socket_Folder());
        db.setPort(Postgres_Cluster::Port);
        db.setUserName(role);
        db.setDatabaseName(Database);
        std::map<std::string, std::string> refused;
        if (!db.open()) {
            refused["(connection)"] = db.lastError().text().toStdString();
        } else {
            QSqlQuery query(db);
            for (const std::string& table : after)
                if (!query.exec(QString("SELECT count(*) FROM \"%1\"").arg(QString::fromStdString(table))))
                    refused[table] = query.lastError().text().toStdString();
            if (query.exec("SELECT value FROM secret.list_values"))
                refused["(the secret values read)"] = "";
        }
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(role);
        return refused;
    };
    EXPECT_EQ(refusals(page), (std::map<std::string, std::string>{}));
    const std::map<std::string, std::string> refused = refusals(tables_only);
    ASSERT_FALSE(refused.empty());
    EXPECT_EQ(std::count(before.begin(), before.end(), refused.begin()->first), 0) << refused.begin()->first;
    EXPECT_NE(refused.begin()->second.find("permission denied"), std::string::npos) << refused.begin()->second;

    // What the page asks of the log, under its role.
    std::string error;
    auto reader = Production_Log::Open(QString::fromStdString(Location).section('@', 1).prepend("postgresql://" + page + "@").toStdString(),
                                       error, Production_Log::Access::Read_Only);
    ASSERT_TRUE(reader) << error;
    const auto summary = Summarise_Line(*reader, QDateTime::currentDateTimeUtc());
    ASSERT_TRUE(summary) << reader->Error();
    const auto chips = Find_Chips(*reader, {});
    ASSERT_TRUE(chips) << reader->Error();
    EXPECT_EQ(chips->size(), 3u);
    int rows = 0;
    EXPECT_TRUE(reader->Trail({}, [&](const Trail_Row&) { ++rows; })) << reader->Error();
    EXPECT_EQ(rows, 3) << "the upgrade, the chip and the line event";
}

INSTANTIATE_TEST_SUITE_P(Back_Ends, Page_Role, ::testing::Values(Back_End::Postgres), [](const auto&) { return "Postgres"; });

// A line event that the log cannot take is kept in the station's journal, never dropped,
// and the next start on the log writes it, once. The fault: another station holding an
// SQLite log's lock, which a stopped run does not wait out; a PostgreSQL server gone.
TEST_P(Log_Contract, A_Line_Event_The_Log_Cannot_Take_Is_Kept_And_Written_By_The_Next_Start)
{
    auto log = Open();
    ASSERT_TRUE(log);
    std::atomic<bool> stop{false};
    log->Stop_With(stop);
    const bool sqlite = GetParam() == Back_End::Sqlite;
    if (sqlite) {
        Run_Statements({"BEGIN IMMEDIATE"});
        stop = true;
    } else {
        Cluster()->Stop();
    }
    const Line_Event out{"COM1", "site_out", "Site 1 (COM1) is taken out after 3 failures", "Ann"};
    EXPECT_FALSE(log->Record_Line_Event(out));
    EXPECT_NE(log->Kept().find("the line's event \"Site 1 (COM1) is taken out after 3 failures\" is kept in "),
              std::string::npos)
        << log->Kept();
    log.reset();
    if (sqlite) {
        Run_Statements({"ROLLBACK"});
    } else {
        ASSERT_TRUE(Cluster()->Start()) << Cluster()->Error().toStdString();
        QSqlDatabase::database("raw", false).close(); // its session went with the server
    }

    const auto next = Open();
    ASSERT_TRUE(next);
    ASSERT_EQ(next->Journal_Notes().size(), 1u);
    EXPECT_NE(next->Journal_Notes().front().find("the line's event \"Site 1 (COM1) is taken out after 3 failures\", kept in "),
              std::string::npos)
        << next->Journal_Notes().front();
    EXPECT_EQ(Column("SELECT kind || '|' || port || '|' || \"operator\" FROM line_events"),
              std::vector<std::string>{"site_out|COM1|Ann"});
    EXPECT_EQ(Column("SELECT text FROM trail WHERE kind = 'site_out'"),
              std::vector<std::string>{"Site 1 (COM1) is taken out after 3 failures"});
    const auto again = Open();
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->Journal_Notes().empty());
    EXPECT_EQ(Column("SELECT count(*) FROM line_events"), std::vector<std::string>{"1"});
}

INSTANTIATE_TEST_SUITE_P(Back_Ends, Log_Contract, ::testing::Values(Back_End::Sqlite, Back_End::Postgres),
                         [](const auto& info) { return info.param == Back_End::Sqlite ? "Sqlite" : "Postgres"; });

} // namespace
} // namespace kvd
