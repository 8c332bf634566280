// kvd738 serve over real HTTP, on an SQLite log and on a PostgreSQL server under a role
// that may only read: the API's answers against the log's rows, refusals with a plain
// reason, every text from the log shown as text, and 503 in time from a server that hangs.
#include "log_rows.h"
#include "process_cluster.h"
#include "production_log.h"
#include "qt_print.h"
#include "serve_process.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace kvd {
namespace {

using test::Http_Answer;
using test::Serve_Process;

// Where the production log lives for each parameterised test: an SQLite file, or a database on the
// test PostgreSQL cluster.
enum class Back_End { Sqlite, Postgres };

// The chips the tests record, oldest first: a station at work, one silent for five minutes,
// texts that would be markup on a page if they were not escaped, or a formula in a spreadsheet.
struct Recorded {
    const char* Station;
    const char* Port;
    // How long before SetUp's current time the chip began. Its end is logged 2 s later.
    int Seconds_Ago;
    const char* Job;
    const char* Operator;
    const char* Failing; // "" for a chip that passed
    // Failure text. For a failed chip it is also the verify step's note.
    const char* Reason;
};
// Order matters: tests index Chips and Serials together. Chips[3] is the only failing chip,
// bench-2's chips are 300 and 290 s old, and bench-1's are 40 and 30 s old.
const Recorded Chips[] = {
    {"bench-2", "COM1", 300, "<script>alert(\"job\")</script>", "", "", ""},
    {"bench-2", "COM1", 290, "line3.job", "ana", "", ""},
    {"bench-1", "COM1", 40, "line3.job", "=HYPERLINK(\"http://x.invalid\")", "", ""},
    {"bench-1", "COM2", 30, "line3.job", "<b>bold</b>", "verify", "FAILED at 0x0010: <script>alert(\"reason\")</script>"},
};

// Each TEST_P runs once per back end. SetUp fills a new log with Chips and keeps their serials.
class Serve_Test : public ::testing::TestWithParam<Back_End> {
protected:
    void SetUp() override
    {
        if (GetParam() == Back_End::Sqlite) {
            // SQLite: a new file inside this test's temporary directory.
            Location = Dir.filePath("line.db");
        } else {
            test::Postgres_Cluster& cluster = test::Process_Cluster();
            ASSERT_TRUE(cluster.Running()) << cluster.Error().toStdString();
            // The static count gives every PostgreSQL test its own database, serve1, serve2 and so
            // on, so no test sees another's chips.
            static int databases = 0;
            Database = QString("serve%1").arg(++databases);
            Location = cluster.Create_Database(Database);
            ASSERT_FALSE(Location.isEmpty()) << cluster.Error().toStdString();
        }
        std::string error;
        auto log = Production_Log::Open(Location.toStdString(), error);
        ASSERT_TRUE(log) << error;
        std::vector<std::string> notes;
        // One counter serves all four chips, and each Begin_Chip takes its serial against it.
        const auto counter = log->Open_Counter({"", {0x1FF0, 4, Serial_Form::Bcd}}, 100, Counter_Start::Seed, 1, notes);
        ASSERT_TRUE(counter) << log->Error();
        const QDateTime now = QDateTime::currentDateTimeUtc();
        QDateTime at;
        for (const Recorded& chip : Chips) {
            at = now.addSecs(-chip.Seconds_Ago);
            // Record_As gets a clock that reads at by reference. Moving at after Begin_Chip
            // therefore makes the clock report 2 s later for End_Chip, with no second call.
            log->Record_As(chip.Station, [&at] { return at; });
            const auto begun = log->Begin_Chip({chip.Job, chip.Port, "AT89S52", "app.ihx", 0x0F84EBC7, false, chip.Operator},
                                               &*counter);
            ASSERT_TRUE(begun) << log->Error();
            Serials.push_back(*begun->Serial);
            at = at.addSecs(2);
            // A chip passes when Failing is empty. A failed one carries its reason both as the
            // verify step's note and as the chip's reason.
            const bool passed = !*chip.Failing;
            ASSERT_TRUE(log->End_Chip(begun->Id, {passed, {{"write", "ok"}, {"verify", passed ? "ok" : chip.Reason}},
                                                  chip.Failing, chip.Reason, passed ? 0 : 1}));
        }
    }

    // Reads the log's tables directly, not through the server, so the API's answers can be checked
    // against the stored rows. SQLite is read by file, PostgreSQL over the cluster's socket
    // folder.
    std::unique_ptr<test::Log_Rows> Rows()
    {
        return GetParam() == Back_End::Sqlite
                   ? std::make_unique<test::Log_Rows>(Location)
                   : std::make_unique<test::Log_Rows>(test::Process_Cluster().Socket_Folder(), test::Postgres_Cluster::Port,
                                                      test::Postgres_Cluster::User, Database);
    }

    QTemporaryDir Dir;
    QString Location, Database;
    std::vector<uint64_t> Serials; // of Chips, in order
};

TEST_P(Serve_Test, The_Api_Answers_With_The_Logs_Rows)
{
    Serve_Process serve(Location);
    // 1000 is the largest limit accepted, which is enough to return every chip.
    const Http_Answer all = serve.Get("/api/v1/chips?limit=1000");
    ASSERT_EQ(all.Status, 200) << all;
    EXPECT_EQ(all.Type, "application/json");
    const QJsonArray chips = Json_Of(all)["chips"].toArray();
    const std::vector<test::Chip_Row> rows = Rows()->Chips();
    ASSERT_EQ(chips.size(), qsizetype(rows.size())) << all;
    // Answers come oldest first, in the order of both the log's rows and Chips, so one index
    // serves all three.
    for (size_t i = 0; i < rows.size(); ++i) {
        const QJsonObject chip = chips[qsizetype(i)].toObject();
        EXPECT_EQ(chip["port"].toString(), rows[i].Port) << i;
        EXPECT_EQ(chip["result"].toString(), rows[i].Status) << i;
        EXPECT_EQ(chip["operation"].toString(), rows[i].Failing_Operation) << i;
        EXPECT_EQ(chip["serial"].toInteger(), rows[i].Serial) << i;
        EXPECT_EQ(chip["station"].toString(), Chips[i].Station) << i;
    }

    // Serials[3] is the failed chip. Its reason, operation and operator come back in JSON
    // unchanged, and the image CRC 0x0F84EBC7 comes back as the eight hex digits "0F84EBC7".
    const Http_Answer failed = serve.Get(QString("/api/v1/chips?serial=%1").arg(Serials[3]));
    ASSERT_EQ(failed.Status, 200) << failed;
    const QJsonObject chip = Json_Of(failed)["chips"][0].toObject();
    EXPECT_EQ(chip["schema"], "1.7");
    EXPECT_EQ(chip["reason"], Chips[3].Reason);
    EXPECT_EQ(chip["operation"], "verify");
    EXPECT_EQ(chip["operator"], "<b>bold</b>");
    EXPECT_EQ(chip["spoiled"], true);
    EXPECT_EQ(chip["image_crc32"], "0F84EBC7");
    // An unknown serial yields an empty array.
    EXPECT_EQ(Json_Of(serve.Get("/api/v1/chips?serial=9999"))["chips"].toArray().size(), 0);

    // bench-2 has two chips, and limit=1 returns the later one, Serials[1], 290 s old rather than
    // 300.
    const QJsonArray last_of_bench_2 = Json_Of(serve.Get("/api/v1/chips?station=bench-2&limit=1"))["chips"].toArray();
    ASSERT_EQ(last_of_bench_2.size(), 1);
    EXPECT_EQ(last_of_bench_2[0]["serial"].toInteger(), qint64(Serials[1]));
    // The bound is 100 s ago written with a +01:00 offset, so the server must convert it. Only the
    // chips 40 and 30 s old fall after it, and the older comes first.
    const QString since = QDateTime::currentDateTimeUtc().addSecs(-100).toOffsetFromUtc(3600).toString(Qt::ISODate);
    const QJsonArray recent = Json_Of(serve.Get("/api/v1/chips?since=" + QUrl::toPercentEncoding(since)))["chips"].toArray();
    ASSERT_EQ(recent.size(), 2) << since.toStdString();
    EXPECT_EQ(recent[0]["serial"].toInteger(), qint64(Serials[2]));

    // CSV for bench-1 holds Serials[2] and Serials[3].
    const Http_Answer csv = serve.Get("/api/v1/chips?station=bench-1&format=csv");
    ASSERT_EQ(csv.Status, 200) << csv;
    EXPECT_EQ(csv.Type, "text/csv; charset=utf-8");
    const QList<QByteArray> lines = csv.Body.split('\n');
    ASSERT_EQ(lines.size(), 4) << csv; // the header, two chips, and the end of the last line
    EXPECT_TRUE(lines[0].startsWith("serial,counter,result,operation,reason,station,port,operator,")) << csv;
    // The formula operator gets a leading apostrophe and is quoted, with its inner quotes doubled.
    // The counter column stays empty.
    EXPECT_TRUE(lines[1].startsWith(
        QString("%1,,passed,,,bench-1,COM1,\"'=HYPERLINK(\"\"http://x.invalid\"\")\",line3.job,").arg(Serials[2]).toUtf8()))
        << csv;
    // The reason is quoted because it holds quotes but is otherwise unchanged, and <b>bold</b>
    // appears unescaped, since CSV has no markup.
    EXPECT_TRUE(lines[2].startsWith(QString("%1,,failed,verify,\"FAILED at 0x0010: <script>alert(\"\"reason\"\")</script>\","
                                            "bench-1,COM2,<b>bold</b>,")
                                        .arg(Serials[3])
                                        .toUtf8()))
        << csv;

    const Http_Answer summary = serve.Get("/api/v1/summary");
    ASSERT_EQ(summary.Status, 200) << summary;
    const QJsonObject line = Json_Of(summary);
    EXPECT_EQ(line["type"], "summary");
    const QJsonArray stations = line["stations"].toArray();
    // Stations come sorted by name. bench-2, whose last chip is 290 s old, counts as silent;
    // bench-1, with a chip 30 s ago, does not.
    ASSERT_EQ(stations.size(), 2) << summary;
    EXPECT_EQ(stations[0]["station"], "bench-1");
    EXPECT_EQ(stations[0]["silent"], false);
    // bench-1 used two ports, COM1 and COM2, so it shows two sites.
    EXPECT_EQ(stations[0]["sites"].toArray().size(), 2);
    EXPECT_EQ(stations[1]["station"], "bench-2");
    EXPECT_EQ(stations[1]["silent"], true);
    EXPECT_EQ(stations[1]["sites"][0]["serial"].toInteger(), qint64(Serials[1]));
    // All four chips fall within the last hour, and one of them failed.
    EXPECT_EQ(line["last_hour"]["chips"], 4);
    EXPECT_EQ(line["last_hour"]["failed"], 1);
    EXPECT_EQ(line["failures"][0]["reason"], Chips[3].Reason);
}

// Job names, operators and reasons are the log's texts, not the page's markup; the page
// runs no script but its own.
TEST_P(Serve_Test, Every_Text_From_The_Log_Shows_As_Text_On_The_Page)
{
    Serve_Process serve(Location);
    const Http_Answer page = serve.Get(QString("/?serial=%1").arg(Serials[0]));
    ASSERT_EQ(page.Status, 200) << page;
    EXPECT_EQ(page.Type, "text/html; charset=utf-8");
    EXPECT_TRUE(page.Policy.startsWith("default-src 'self'")) << page.Policy.toStdString();
    // Serials[0] is the chip whose job is a script tag. The page may hold only its own script tag,
    // and the job must show escaped inside a dd.
    EXPECT_EQ(page.Body.count("<script"), 1) << page; // the page's own, from this server
    EXPECT_TRUE(page.Body.contains("<script src=\"/page.js\" defer></script>")) << page;
    EXPECT_TRUE(page.Body.contains("<dd>&lt;script&gt;alert(&quot;job&quot;)&lt;/script&gt;</dd>")) << page;
    const Http_Answer line = serve.Get("/line");
    ASSERT_EQ(line.Status, 200) << line;
    // /line may hold neither a raw script tag nor a b tag, and the failing reason must appear
    // escaped.
    EXPECT_FALSE(line.Body.contains("<script")) << line;
    EXPECT_FALSE(line.Body.contains("<b>")) << line;
    EXPECT_TRUE(line.Body.contains("FAILED at 0x0010: &lt;script&gt;alert(&quot;reason&quot;)&lt;/script&gt;")) << line;
    const Http_Answer chip = serve.Get(QString("/chip?serial=%1").arg(Serials[3]));
    EXPECT_TRUE(chip.Body.contains("<dd>&lt;b&gt;bold&lt;/b&gt;</dd>")) << chip;
    // The page's script is served from this server and schedules its refresh with setTimeout.
    EXPECT_TRUE(serve.Get("/page.js").Body.contains("setTimeout(refresh"));
}

TEST(Serve, A_Bad_Query_Gets_400_With_A_Plain_Reason_And_Nothing_But_Get_Is_Answered)
{
    QTemporaryDir dir;
    const QString log = dir.filePath("line.db");
    {
        std::string error;
        ASSERT_TRUE(Production_Log::Open(log.toStdString(), error)) << error;
    }
    Serve_Process serve(log);
    struct Case {
        const char* Path;
        int Status;
        const char* Reason;
    };
    // Each refusal names the parameter and the value as given. Negatives and values past 64 bits
    // are not whole numbers, an impossible day is refused, and limit takes only 1 to 1000. Serial
    // excludes since, station and limit, and repeated or unknown parameters are refused too.
    const Case cases[] = {
        {"/api/v1/chips?serial=abc", 400, "serial \"abc\": a whole number expected"},
        {"/api/v1/chips?serial=-1", 400, "serial \"-1\": a whole number expected"},
        {"/api/v1/chips?serial=99999999999999999999", 400, "serial \"99999999999999999999\": a whole number expected"},
        {"/api/v1/chips?since=yesterday", 400,
         "since \"yesterday\": a time in ISO 8601 (2026-06-01T08:00:00+02:00) or a day (2026-06-01) expected"},
        {"/api/v1/chips?since=2026-02-30", 400,
         "since \"2026-02-30\": a time in ISO 8601 (2026-06-01T08:00:00+02:00) or a day (2026-06-01) expected"},
        {"/api/v1/chips?limit=0", 400, "limit \"0\": a whole number from 1 to 1000 expected"},
        {"/api/v1/chips?limit=1001", 400, "limit \"1001\": a whole number from 1 to 1000 expected"},
        {"/api/v1/chips?limit=ten", 400, "limit \"ten\": a whole number from 1 to 1000 expected"},
        {"/api/v1/chips?format=xml", 400, "format \"xml\": json or csv expected"},
        {"/api/v1/chips?serial=1&limit=5", 400,
         "serial goes alone (with counter): since, station and limit are for the latest chips"},
        {"/api/v1/chips?counter=lot-b", 400, "counter needs serial"},
        {"/api/v1/chips?serial=1&serial=2", 400, "parameter \"serial\" given twice"},
        {"/api/v1/summary?station=bench-1", 400, "unknown parameter \"station\"; this address takes none"},
        {"/?serial=12a", 400, "serial \"12a\": a whole number expected"},
        {"/?job=x", 400, "unknown parameter \"job\"; this address takes serial, counter"},
        {"/chip", 400, "serial missing: /chip?serial=N"},
        {"/admin", 404, "not found: the page is at /, the API at /api/v1/summary and /api/v1/chips"},
    };
    for (const Case& c : cases) {
        const Http_Answer answer = serve.Get(c.Path);
        EXPECT_EQ(answer.Status, c.Status) << c.Path;
        EXPECT_EQ(answer.Type, "text/plain; charset=utf-8") << c.Path;
        // Every refusal is plain text ending in exactly one newline.
        EXPECT_EQ(answer.Body, QByteArray(c.Reason) + '\n') << c.Path;
    }
    // Get with a verb argument sends that method, and POST, PUT and DELETE all get 405.
    for (const QByteArray verb : {"POST", "PUT", "DELETE"}) {
        const Http_Answer answer = serve.Get("/api/v1/chips", verb);
        EXPECT_EQ(answer.Status, 405) << verb.toStdString();
        EXPECT_EQ(answer.Body, "this server only answers GET: it changes nothing\n");
    }
    // The server still answers after all these refusals.
    EXPECT_EQ(serve.Get("/api/v1/summary").Status, 200);
}

// A role that may only read, granted as the README shows; a server that stops answering
// gets a 503 in time while the page's own files still come, and the page is back once
// the server is.
TEST(Serve, A_Server_That_Does_Not_Answer_Gets_503_In_Time_And_The_Page_Comes_Back)
{
    // Only the PostgreSQL cluster can be frozen, so this test needs it.
    test::Postgres_Cluster& cluster = test::Process_Cluster();
    ASSERT_TRUE(cluster.Running()) << cluster.Error().toStdString();
    const QString location = cluster.Create_Database("frozen");
    ASSERT_FALSE(location.isEmpty()) << cluster.Error().toStdString();
    {
        std::string error;
        // The log is opened as the owner first so that its tables exist: GRANT SELECT ON ALL
        // TABLES covers only tables already there.
        ASSERT_TRUE(Production_Log::Open(location.toStdString(), error)) << error;
    }
    {
        QSqlDatabase owner = QSqlDatabase::addDatabase("QPSQL", "frozen_owner");
        owner.setHostName(cluster.Socket_Folder());
        owner.setPort(test::Postgres_Cluster::Port);
        owner.setUserName(test::Postgres_Cluster::User);
        owner.setDatabaseName("frozen");
        ASSERT_TRUE(owner.open()) << owner.lastError().text().toStdString();
        QSqlQuery grant(owner);
        // The role may connect and select, and PUBLIC loses its rights on the database, so the
        // server can read the log and change nothing.
        for (const char* statement :
             {"CREATE ROLE line_page LOGIN", "REVOKE ALL ON DATABASE frozen FROM PUBLIC",
              "GRANT CONNECT ON DATABASE frozen TO line_page", "GRANT SELECT ON ALL TABLES IN SCHEMA public TO line_page"})
            ASSERT_TRUE(grant.exec(statement)) << statement << ": " << grant.lastError().text().toStdString();
    }
    // removeDatabase runs after the scope has destroyed owner and grant, so no handle to that
    // connection is still alive.
    QSqlDatabase::removeDatabase("frozen_owner");
    // The same location with the owner name kvd swapped for line_page.
    Serve_Process serve(QString(location).replace("postgresql://kvd@", "postgresql://line_page@"));
    ASSERT_EQ(serve.Get("/api/v1/summary").Status, 200);

    // Once frozen, the cluster stops answering. The summary must come back as 503 after the 5 s
    // limit: no sooner than 4.5 s and well under 30 s.
    ASSERT_TRUE(cluster.Freeze()) << cluster.Error().toStdString();
    QElapsedTimer waited;
    waited.start();
    const Http_Answer frozen = serve.Get("/api/v1/summary");
    const qint64 ms = waited.elapsed();
    EXPECT_EQ(frozen.Status, 503) << frozen;
    EXPECT_EQ(frozen.Body, "the production log did not answer within 5 s\n");
    EXPECT_GE(ms, 4500);
    EXPECT_LT(ms, 30000) << "the request was held past its time";
    EXPECT_EQ(serve.Get("/page.css").Status, 200) << "the server itself answers while the log does not";
    cluster.Thaw();

    int status = 0;
    // since_thaw starts on the first pass, so the loop always runs once. It then polls every 500
    // ms until it gets a 200 or 60 s have passed since the thaw.
    for (QElapsedTimer since_thaw; status != 200 && (!since_thaw.isValid() || since_thaw.elapsed() < 60000);) {
        if (!since_thaw.isValid())
            since_thaw.start();
        status = serve.Get("/api/v1/summary").Status;
        if (status != 200)
            QThread::msleep(500);
    }
    EXPECT_EQ(status, 200);
}

// Names each instance Sqlite or Postgres in the test output.
INSTANTIATE_TEST_SUITE_P(Back_Ends, Serve_Test, ::testing::Values(Back_End::Sqlite, Back_End::Postgres),
                         [](const auto& info) { return info.param == Back_End::Sqlite ? "Sqlite" : "Postgres"; });

} // namespace
} // namespace kvd
