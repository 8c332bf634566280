// A line's traceability from the command line, on an SQLite log and on a PostgreSQL
// server: kvd738 programs trays on three boards, one of them a bad socket, then report
// --serial tells each chip's story (text and JSON) and report --by site shows the socket.
#include "cli_process.h"
#include "process_cluster.h"
#include "qt_print.h"
#include "sim_process.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

namespace kvd {
namespace {

using test::Fixture;

enum class Back_End { Sqlite, Postgres };

const char* const Part = "AT24LC02B";

class Cli_Trace : public ::testing::TestWithParam<Back_End> {
protected:
    void SetUp() override
    {
        // COM3's socket holds no chip: whatever is written there does not stay, so its verify fails.
        for (int port = 1; port <= 3; ++port)
            Sims.push_back(std::make_unique<test::Sim_Process>(
                port == 3 ? QStringList{"--socket", "empty"} : QStringList{"--chip", Part}, port, Dir.path()));
        if (GetParam() == Back_End::Sqlite) {
            Log = Dir.filePath("line.db");
            return;
        }
        test::Postgres_Cluster& cluster = test::Process_Cluster();
        ASSERT_TRUE(cluster.Running()) << cluster.Error().toStdString();
        static int databases = 0;
        Log = cluster.Create_Database(QString("trace%1").arg(++databases));
        ASSERT_FALSE(Log.isEmpty()) << cluster.Error().toStdString();
    }

    test::Cli_Run Run(const QStringList& arguments) const { return test::Run_Cli(arguments, Dir.path()); }

    QTemporaryDir Dir;
    std::vector<std::unique_ptr<test::Sim_Process>> Sims;
    QString Log;
};

// Each port's write lines' serial numbers, in the order the rounds ran, and each port's
// verify line (the last one).
struct Shown {
    std::map<QString, std::vector<QString>> Serials;
    std::map<QString, QString> Verify;
};

Shown Read_Run(const QString& out)
{
    Shown shown;
    static const QRegularExpression write("^(COM\\d): write: ok, .*, serial (\\d+)$", QRegularExpression::MultilineOption);
    static const QRegularExpression verify("^(COM\\d): verify: (.*)$", QRegularExpression::MultilineOption);
    for (auto match = write.globalMatch(out); match.hasNext();) {
        const QRegularExpressionMatch m = match.next();
        shown.Serials[m.captured(1)].push_back(m.captured(2));
    }
    for (auto match = verify.globalMatch(out); match.hasNext();) {
        const QRegularExpressionMatch m = match.next();
        shown.Verify[m.captured(1)] = m.captured(2);
    }
    return shown;
}

TEST_P(Cli_Trace, Report_Serial_Tells_Each_Chips_Story_And_Report_By_Site_Shows_The_Bad_Socket)
{
    const QString image = Fixture("blink_avr.hex");
    test::Cli_Process trays({"-p", Part, "-P", "COM1", "-P", "COM2", "-P", "COM3", "--repeat", "--serial", "0xF0:4",
                             "--serial-start", "500", "--log", Log, "write", image, "verify", image},
                            Dir.path());
    trays.Process.write("\n"); // a second round, then the end of input
    trays.Process.waitForBytesWritten(10000);
    trays.Process.closeWriteChannel();
    const test::Cli_Run run = trays.Finish();
    ASSERT_EQ(run.Code, 1) << run;
    const Shown shown = Read_Run(run.Out);
    ASSERT_EQ(shown.Serials.at("COM1").size(), 2u) << run;
    ASSERT_EQ(shown.Serials.at("COM3").size(), 2u) << run;
    const QString passed = shown.Serials.at("COM1").front(), failed = shown.Serials.at("COM3").back();
    const QString reason = shown.Verify.at("COM3");
    ASSERT_TRUE(reason.startsWith("FAILED")) << run;

    const test::Cli_Run good = Run({"report", "--log", Log, "--serial", passed});
    EXPECT_EQ(good.Code, 0) << good;
    EXPECT_TRUE(good.Out.startsWith("serial " + passed + " (the log's counter): passed\n")) << good;
    for (const QString& line : {QString("\n  port        COM1\n"), QString("\n  operator    (none)\n"),
                                QString("\n  part        AT24LC02B\n"), QString("\n  image       blink_avr.hex, CRC-32 "),
                                QString("\n  operations:\n    write: ok, "), QString("\n    verify: ok")})
        EXPECT_TRUE(good.Out.contains(line)) << line.toStdString() << "\n" << good;

    // The failed chip: the operation it failed at, the verify line as the run showed it, its
    // number spoiled; the same as a line of JSON.
    const test::Cli_Run bad = Run({"report", "--log", Log, "--serial", failed});
    EXPECT_EQ(bad.Code, 0) << bad;
    EXPECT_TRUE(bad.Out.startsWith("serial " + failed + " (the log's counter): failed at verify; the "
                                   "number is spoiled, never handed out again\n"))
        << bad;
    EXPECT_TRUE(bad.Out.contains("\n  port        COM3\n")) << bad;
    EXPECT_TRUE(bad.Out.contains("\n  reason      " + reason + "\n")) << bad;
    EXPECT_TRUE(bad.Out.endsWith("\n    verify: " + reason + "\n")) << bad;
    const test::Cli_Run json = Run({"report", "--log", Log, "--serial", failed, "--json"});
    EXPECT_EQ(json.Code, 0) << json;
    ASSERT_EQ(json.Out.count('\n'), 1) << json;
    const QJsonObject chip = QJsonDocument::fromJson(json.Out.toUtf8()).object();
    EXPECT_EQ(chip["type"], "chip");
    EXPECT_EQ(chip["serial"].toInteger(), failed.toLongLong());
    EXPECT_EQ(chip["port"], "COM3");
    EXPECT_EQ(chip["result"], "failed");
    EXPECT_EQ(chip["operation"], "verify");
    EXPECT_EQ(chip["reason"], reason);
    EXPECT_EQ(chip["spoiled"], true);

    // Numbers never handed out: above the counter, and of a counter not named so.
    const test::Cli_Run none = Run({"report", "--log", Log, "--serial", "9999"});
    EXPECT_EQ(none.Code, 1) << none;
    EXPECT_EQ(none.Out, "");
    EXPECT_EQ(none.Err, "kvd738: serial 9999 was never handed out\n");
    const test::Cli_Run other = Run({"report", "--log", Log, "--serial", passed, "--serial-counter", "lot-b"});
    EXPECT_EQ(other.Code, 1) << other;
    EXPECT_EQ(other.Err, "kvd738: serial " + passed + " was never handed out by the counter \"lot-b\"\n");

    const test::Cli_Run sites = Run({"report", "--log", Log, "--by", "site"});
    EXPECT_EQ(sites.Code, 0) << sites;
    static const QRegularExpression row("^\\S+ +(COM\\d) +(\\d+) +(\\d+) +(\\d+) +(\\S+%)(.*)$",
                                        QRegularExpression::MultilineOption);
    std::vector<QString> rows;
    for (auto match = row.globalMatch(sites.Out); match.hasNext();) {
        const QRegularExpressionMatch m = match.next();
        rows.push_back(m.captured(1) + " " + m.captured(2) + " " + m.captured(5) + m.captured(6));
    }
    EXPECT_EQ(rows, (std::vector<QString>{"COM1 2 100.0%", "COM2 2 100.0%", "COM3 2 0.0%  chip 2           verify 2"})) << sites;
}

INSTANTIATE_TEST_SUITE_P(Back_Ends, Cli_Trace, ::testing::Values(Back_End::Sqlite, Back_End::Postgres),
                         [](const auto& info) { return info.param == Back_End::Sqlite ? "Sqlite" : "Postgres"; });

} // namespace
} // namespace kvd
