// Prints how long a round of four sites takes in Station's window next to kvd738 running
// the same job on the same four boards (kvd738-sim at 38400 baud, one SQLite log), with and
// without the signature's check, and next to kvd738 station driven over its control port,
// taking turns, and how late a timer of the window's thread fired while Station's rounds
// ran. --picture FILE saves the window mid-round, as the README shows it.
#include "cli_process.h"
#include "job_file.h"
#include "mcs51_table.h"
#include "saved_job.h"
#include "sim_process.h"
#include "station_window.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr int Turns = 3;
constexpr int Tick_Ms = 10;

// Waits in the event loop; a bench that never gets there says so and ends.
template <typename F> void Wait_For(const char* what, F done, int ms)
{
    if (QTest::qWaitFor(done, ms))
        return;
    std::fprintf(stderr, "station_bench: %s did not come\n", what);
    std::exit(1);
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// How late the window's thread let a timer fire: the worst gap over its interval.
class Tick_Watch {
public:
    Tick_Watch()
    {
        Timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&Timer, &QTimer::timeout, [this] {
            if (Clock.isValid())
                Worst = std::max(Worst, double(Clock.nsecsElapsed()) / 1e6 - Tick_Ms);
            Clock.start();
        });
    }
    void Start()
    {
        Clock.invalidate();
        Timer.start(Tick_Ms);
    }
    void Stop() { Timer.stop(); }
    double Worst = 0; // milliseconds

private:
    QTimer Timer;
    QElapsedTimer Clock;
};

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    const qsizetype picture_at = arguments.indexOf("--picture");
    const QString picture = picture_at > 0 && picture_at + 1 < arguments.size() ? arguments[picture_at + 1] : QString();
    using namespace kvd;
    const char* const part = "AT89C2051";
    QTemporaryDir dir;
    std::vector<std::unique_ptr<test::Sim_Process>> boards;
    Production_Job job;
    job.Part = part;
    for (int port = 1; port <= 4; ++port) {
        boards.push_back(std::make_unique<test::Sim_Process>(QStringList{"--chip", part, "--baud", "38400"}, port, dir.path()));
        job.Ports.push_back(QString("COM%1").arg(port).toStdString());
    }
    const QString image = dir.filePath("app.ihx");
    QFile::copy(QString(KVD_FIXTURES) + "/blink_51.ihx", image);
    job.Operations = {"erase", "write " + image.toStdString(), "verify " + image.toStdString()};
    job.Image = image.toStdString();
    job.Serial = Serial_Field{0x7F0, 4, Serial_Form::Bcd};
    job.Serial_Start = 100000;
    job.Log = dir.filePath("line3.db").toStdString();
    std::string error;
    job.Image_Crc = File_Crc({Job_Operation::Write, job.Image}, *Find_Device(Osprey_Family().Table, part), error);
    const QString job_file = dir.filePath("line3.job");
    if (!job.Image_Crc || !Write_Job(job_file.toStdString(), job, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    qputenv("KVD738_PORT_DIR", dir.path().toLocal8Bit());

    // Each takes its turn on the boards: a station holds them while its job is open, and
    // kvd738 while it runs. So Station's window and kvd738 station are made for their
    // rounds and go after them; their openings are not timed.
    Tick_Watch ticks;
    const auto station_round = [&](bool last) {
        Station_Window window;
        window.show();
        window.Open_Job(job_file);
        const Station& station = window.State();
        auto* field = window.findChild<QLineEdit*>("txtOperator");
        QTest::keyClicks(field, "bench");
        QTest::keyClick(field, Qt::Key_Return);
        Wait_For("Station's readiness", [&] { return station.Ready(); }, 30000);
        const auto idle = [&] { return !station.Working(); };
        const int before = station.Totals().Passed;
        QElapsedTimer clock;
        ticks.Start();
        clock.start();
        QTest::keyClick(&window, Qt::Key_Space);
        if (last && !picture.isEmpty()) {
            Wait_For("a third of every site's write", [&] {
                return std::all_of(station.Sites().begin(), station.Sites().end(), [](const Site& s) {
                    return s.Operation == "write" && s.Total && s.Done > s.Total / 3;
                });
            }, 60000);
            std::printf(window.grab().save(picture) ? "picture saved: %s\n" : "picture failed: %s\n", qPrintable(picture));
        }
        Wait_For("the round's end", [&] { return station.Totals().Passed == before + 4 && idle(); }, 120000);
        const double seconds = double(clock.nsecsElapsed()) / 1e9;
        ticks.Stop();
        return seconds;
    };
    const auto command = [&](const QStringList& options) {
        QElapsedTimer clock;
        clock.start();
        const test::Cli_Run run = test::Cli_Process(QStringList{"--quiet", "--job", job_file} + options, dir.path()).Finish(-1);
        const double seconds = double(clock.nsecsElapsed()) / 1e9;
        if (run.Code != 0)
            std::fprintf(stderr, "kvd738: exit %d\n%s", run.Code, qPrintable(run.Err));
        return seconds;
    };
    // The same job in kvd738 station, a round over its control port (start to round_ended).
    const QString control = dir.filePath("station.control");
    const auto controlled_round = [&] {
        QProcess headless;
        headless.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        headless.start(KVD738_CLI_PATH, {"station", job_file, "--control", "unix:" + control, "--operator", "bench"});
        Wait_For("kvd738 station's control port", [&] { return headless.canReadLine(); }, 30000);
        QLocalSocket client;
        client.connectToServer(control);
        Wait_For("the connection", [&] { return client.state() == QLocalSocket::ConnectedState; }, 10000);
        // Reads up to the first line of the type, in the event loop the window shares.
        const auto until = [&](const char* type) {
            QJsonObject line;
            Wait_For(type, [&] {
                while (client.canReadLine()) {
                    line = QJsonDocument::fromJson(client.readLine()).object();
                    if (line["type"] == type)
                        return true;
                }
                return false;
            }, 120000);
            return line;
        };
        int asked = 0;
        const auto ask = [&](const char* type) {
            client.write(QJsonDocument(QJsonObject{{"type", type}, {"id", ++asked}}).toJson(QJsonDocument::Compact) + '\n');
            client.flush();
        };
        ask("hello");
        if (!until("reply")["ready"].toBool())
            until("run_ready");
        QElapsedTimer clock;
        clock.start();
        ask("start");
        const QJsonObject ended = until("round_ended");
        const double seconds = double(clock.nsecsElapsed()) / 1e9;
        if (ended["passed"].toInt() != 4)
            std::fprintf(stderr, "kvd738 station: %s", QJsonDocument(ended).toJson().constData());
        headless.terminate();
        headless.waitForFinished(60000);
        return seconds;
    };

    std::vector<double> rounds, commands, unchecked, controlled;
    for (int turn = 0; turn < Turns; ++turn) {
        rounds.push_back(station_round(turn == Turns - 1));
        commands.push_back(command({}));
        unchecked.push_back(command({"--no-signature-check"}));
        controlled.push_back(controlled_round());
    }
    const double round = Median(rounds), checked = Median(commands), plain = Median(unchecked),
                 over_port = Median(controlled);
    std::printf("a round of four %s sites (erase, write with a serial number, verify; an SQLite log) at 38400 baud, "
                "median of %d taking turns: Station %.3f s, kvd738 %.3f s, Station / kvd738: %.3f\n",
                part, Turns, round, checked, round / checked);
    std::printf("the same with kvd738 --no-signature-check: %.3f s; the signature's check / without: %.3f\n", plain,
                checked / plain);
    std::printf("the same round over kvd738 station's control port (start to round_ended): %.3f s, control port / "
                "Station: %.3f\n",
                over_port, over_port / round);
    std::printf("the window's 10 ms timer during Station's rounds: at most %.1f ms late\n", ticks.Worst);
    return 0;
}
