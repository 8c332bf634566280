// Prints what a station's control port costs and holds: how soon a start request is
// answered by its site's busy event (median of 100 on four sites); a round of four sites
// driven over the control port of kvd738 station next to a round started by Space in
// Station's window, on the same boards (kvd738-sim at 38400 baud), taking turns; and a
// handler's 10,000 chips on eight sites, each checked against the log, none lost or
// doubled. --cycles N runs the handler's part with N chips.
#include "handler_sim.h"
#include "job_file.h"
#include "mcs51_table.h"
#include "saved_job.h"
#include "sim_process.h"
#include "station_window.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr int Turns = 3;
constexpr int Latency_Starts = 100;

template <typename F> void Wait_For(const char* what, F done, int ms)
{
    if (QTest::qWaitFor(done, ms))
        return;
    std::fprintf(stderr, "control_bench: %s did not come\n", what);
    std::exit(1);
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// A start request to each site's busy event, on a line of four fast boards.
double Busy_Latency()
{
    kvd::test::Handler_Line line(4);
    if (!line.Start_Station())
        std::exit(1);
    kvd::test::Handler_Sim handler(line.Control(), line.Boards(), "bench");
    if (!handler.Run(Latency_Starts, [](int) { return kvd::test::Handler_Fault::None; })) {
        std::fprintf(stderr, "control_bench: %s\n", handler.Error.c_str());
        std::exit(1);
    }
    return Median(handler.Busy_Latencies());
}

// The handler's cycles on eight sites, a wrong chip and a chip put back now and then.
void Handler_Cycles(int cycles)
{
    using kvd::test::Handler_Fault;
    kvd::test::Handler_Line line(8);
    if (!line.Start_Station())
        std::exit(1);
    kvd::test::Handler_Sim handler(line.Control(), line.Boards(), "bench");
    QElapsedTimer clock;
    clock.start();
    const bool ran = handler.Run(cycles, [](int cycle) {
        return cycle % 97 == 13 ? Handler_Fault::Wrong_Chip
               : cycle % 89 == 5 ? Handler_Fault::Verify_Fails
                                 : Handler_Fault::None;
    });
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    if (!ran) {
        std::fprintf(stderr, "control_bench: %s\n", handler.Error.c_str());
        std::exit(1);
    }
    const std::vector<std::string> differs = handler.Check_Against_Log(line.Log());
    int passed = 0, chips = 0;
    for (const kvd::test::Sorted_Chip& chip : handler.Bins()) {
        passed += chip.Pass_Bin;
        chips += !chip.End.isEmpty();
    }
    std::printf("a handler's %d cycles on eight sites over the control port: %zu sorted (%d passed, %zu failed), %d chips "
                "in the log, %.0f s, %.0f chips an hour; results that differ from the log's rows, lost or doubled: %zu\n",
                cycles, handler.Bins().size(), passed, handler.Bins().size() - size_t(passed), chips, seconds,
                double(handler.Bins().size()) * 3600 / seconds, differs.size());
    for (size_t i = 0; i < std::min<size_t>(differs.size(), 5); ++i)
        std::printf("  %s\n", differs[i].c_str());
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    const qsizetype cycles_at = arguments.indexOf("--cycles");
    const int cycles = cycles_at > 0 && cycles_at + 1 < arguments.size() ? arguments[cycles_at + 1].toInt() : 10000;
    using namespace kvd;

    std::printf("a start request to its site's busy event over the control port, median of %d on four sites: %.2f ms\n",
                Latency_Starts, Busy_Latency());
    std::fflush(stdout);

    // The same four boards and job for Station's window and for kvd738 station.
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

    Station_Window window;
    window.show();
    window.Open_Job(job_file);
    const Station& station = window.State();
    auto* field = window.findChild<QLineEdit*>("txtOperator");
    QTest::keyClicks(field, "bench");
    QTest::keyClick(field, Qt::Key_Return);
    Wait_For("Station's readiness", [&] { return station.Ready(); }, 30000);

    QProcess headless;
    headless.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const QString control = dir.filePath("station.control");
    headless.start(KVD738_CLI_PATH, {"station", job_file, "--control", "unix:" + control, "--operator", "bench"});
    Wait_For("kvd738 station's control port", [&] { return headless.canReadLine(); }, 30000);
    QLocalSocket client;
    client.connectToServer(control);
    Wait_For("the connection", [&] { return client.state() == QLocalSocket::ConnectedState; }, 10000);
    // Reads up to the first line of the type, in the event loop (Station's window shares it).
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
    int id = 0;
    const auto ask = [&](const QJsonObject& request) {
        client.write(QJsonDocument(request).toJson(QJsonDocument::Compact) + '\n');
        client.flush();
    };
    ask({{"type", "hello"}, {"id", ++id}});
    if (!until("reply")["ready"].toBool())
        until("run_ready");

    std::vector<double> window_rounds, port_rounds;
    for (int turn = 0; turn < Turns; ++turn) {
        const int before = station.Totals().Passed;
        QElapsedTimer clock;
        clock.start();
        QTest::keyClick(&window, Qt::Key_Space);
        Wait_For("the window's round", [&] {
            return station.Totals().Passed == before + 4
                   && std::none_of(station.Sites().begin(), station.Sites().end(), [](const Site& s) { return s.Busy; });
        }, 120000);
        window_rounds.push_back(double(clock.nsecsElapsed()) / 1e9);

        clock.start();
        ask({{"type", "start"}, {"id", ++id}});
        const QJsonObject ended = until("round_ended");
        port_rounds.push_back(double(clock.nsecsElapsed()) / 1e9);
        if (ended["passed"].toInt() != 4 * (turn + 1))
            std::fprintf(stderr, "control_bench: the control port's round: %s\n", QJsonDocument(ended).toJson().constData());
    }
    const double in_window = Median(window_rounds), over_port = Median(port_rounds);
    std::printf("a round of four %s sites (erase, write with a serial number, verify; an SQLite log) at 38400 baud, "
                "median of %d taking turns: Station's window %.3f s, kvd738 station over its control port %.3f s, "
                "control port / window: %.3f\n",
                part, Turns, in_window, over_port, over_port / in_window);
    std::fflush(stdout);
    headless.terminate();
    headless.waitForFinished(60000);

    Handler_Cycles(cycles);
    return 0;
}
