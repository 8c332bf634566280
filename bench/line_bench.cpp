// Prints how fast a line's log of 1,000,000 chips answers, in an SQLite file and in a local
// PostgreSQL server of the bench's own: the median time of kvd738 report --serial (the
// whole command, and its look-up alone), of /api/v1/chips?serial= and / from kvd738
// serve, and of the whole report. The SQLite log is kept beside the bench and made again
// only when it is not whole; the server's is made in each run.
#include "chip_lookup.h"
#include "cli_process.h"
#include "line_log.h"
#include "postgres_cluster.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>
#include <thread>
#include <vector>

namespace {

using namespace kvd;

constexpr int Chips = 1000000;

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The median of runs of work, in milliseconds.
double Median_Ms(int runs, const std::function<void(int)>& work)
{
    std::vector<double> times;
    QElapsedTimer clock;
    for (int run = 0; run < runs; ++run) {
        clock.start();
        work(run);
        times.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    return Median(times);
}

int Chips_In(const std::string& location)
{
    std::string error;
    auto log = Production_Log::Open(location, error, Production_Log::Access::Read_Only);
    int chips = 0;
    if (log)
        log->Select("SELECT count(*) FROM chips", {}, [&](const QSqlQuery& row) { chips = row.value(0).toInt(); });
    return chips;
}

// Records the line's chips; "" or why not. A server takes each product from a connection of
// its own at once; an SQLite file takes one writer at a time.
std::string Make_Log(const std::string& location)
{
    const bool server = Is_Server_Log(location);
    std::string errors[2];
    std::vector<std::thread> products;
    for (int product = 0; product < (server ? 2 : 1); ++product)
        products.emplace_back([&, product] {
            auto log = Production_Log::Open(location, errors[product]);
            bench::Line_Plan plan;
            plan.Chips = Chips;
            if (server)
                plan.Product = product;
            if (log)
                errors[product] = bench::Record_Line(*log, plan);
        });
    for (std::thread& thread : products)
        thread.join();
    return errors[0].empty() ? errors[1] : errors[0];
}

// A GET over one kept-alive connection; the status code.
int Get(QNetworkAccessManager& manager, const QString& url, QByteArray* body = nullptr)
{
    QNetworkReply* reply = manager.get(QNetworkRequest(QUrl(url)));
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    if (body)
        *body = reply->readAll();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    reply->deleteLater();
    return status;
}

void Measure(const char* name, const std::string& location)
{
    // Serial numbers the line handed out, picked across the whole log.
    std::mt19937 random(24);
    std::uniform_int_distribution<uint64_t> pick(bench::First_Serial, bench::First_Serial + Chips * 5 / 8 - 1);
    std::vector<uint64_t> serials(101);
    for (uint64_t& serial : serials)
        serial = pick(random);

    std::string error;
    auto log = Production_Log::Open(location, error, Production_Log::Access::Read_Only);
    if (!log) {
        std::fprintf(stderr, "%s: %s\n", name, error.c_str());
        return;
    }
    const double lookup = Median_Ms(101, [&](int run) {
        if (Find_Serial(*log, serials[size_t(run)]).value_or(std::vector<Logged_Chip>()).size() != 1)
            std::fprintf(stderr, "%s: serial %llu: %s\n", name, (unsigned long long)serials[size_t(run)], log->Error().c_str());
    });
    log.reset();
    const QString log_text = QString::fromStdString(location);
    const double command = Median_Ms(21, [&](int run) {
        const test::Cli_Run answer =
            test::Cli_Process({"report", "--log", log_text, "--serial", QString::number(serials[size_t(run)])}, {}).Finish();
        if (answer.Code != 0)
            std::fprintf(stderr, "%s: report --serial: %s", name, qPrintable(answer.Err));
    });
    const double report = Median_Ms(5, [&](int) {
        const test::Cli_Run answer = test::Cli_Process({"report", "--log", log_text}, {}).Finish(-1);
        if (answer.Code != 0)
            std::fprintf(stderr, "%s: report: %s", name, qPrintable(answer.Err));
    });

    QProcess serve;
    serve.start(KVD738_CLI_PATH, {"serve", "--log", log_text, "--listen", "127.0.0.1:0"});
    static const QRegularExpression address("http://127\\.0\\.0\\.1:\\d+/");
    QByteArray said;
    while (!address.match(QString::fromUtf8(said)).hasMatch() && serve.waitForReadyRead(30000))
        said += serve.readAllStandardOutput();
    const QString url = address.match(QString::fromUtf8(said)).captured(0);
    QNetworkAccessManager manager;
    manager.setProxy(QNetworkProxy::NoProxy);
    Get(manager, url + "page.css"); // the connection made before the clock starts
    const double api = Median_Ms(101, [&](int run) {
        QByteArray body;
        if (Get(manager, url + "api/v1/chips?serial=" + QString::number(serials[size_t(run)]), &body) != 200)
            std::fprintf(stderr, "%s: /api/v1/chips: %s\n", name, body.constData());
    });
    const double page = Median_Ms(21, [&](int) {
        QByteArray body;
        if (Get(manager, url, &body) != 200)
            std::fprintf(stderr, "%s: /: %s\n", name, body.constData());
    });
    serve.kill();
    serve.waitForFinished();
    std::printf("  %-26s %9.1f ms %9.2f ms %14.2f ms %8.0f ms %8.2f s\n", name, command, lookup, api, page, report / 1000);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const std::string sqlite = (QCoreApplication::applicationDirPath() + "/line_1m.db").toStdString();
    QElapsedTimer clock;
    if (Chips_In(sqlite) != Chips) {
        for (const char* beside : {"", "-wal", "-shm", "-running"})
            QFile::remove(QString::fromStdString(sqlite + beside));
        clock.start();
        if (const std::string error = Make_Log(sqlite); !error.empty()) {
            std::fprintf(stderr, "SQLite: %s\n", error.c_str());
            return 1;
        }
        std::printf("SQLite log of %d chips made in %.0f s\n", Chips, clock.elapsed() / 1000.0);
    }
    test::Postgres_Cluster cluster;
    const std::string server = cluster.Create_Database("line").toStdString();
    if (server.empty()) {
        std::fprintf(stderr, "PostgreSQL: %s\n", qPrintable(cluster.Error()));
        return 1;
    }
    clock.start();
    if (const std::string error = Make_Log(server); !error.empty()) {
        std::fprintf(stderr, "PostgreSQL: %s\n", error.c_str());
        return 1;
    }
    std::printf("PostgreSQL log of %d chips made in %.0f s\n", Chips, clock.elapsed() / 1000.0);
    std::printf("a line's log of %d chips (100 days, 8 stations of 4 sites), median:\n", Chips);
    std::printf("  %-26s %12s %12s %17s %11s %10s\n", "", "report", "look-up", "/api/v1/chips", "/", "whole");
    std::printf("  %-26s %12s %12s %17s %11s %10s\n", "", "--serial", "alone", "?serial=", "", "report");
    Measure("SQLite file", sqlite);
    Measure("PostgreSQL, local socket", server);
    return 0;
}
