// Prints the median time the production log takes to hand a chip its serial number
// (with its row begun) and to record how the chip ended (its trail's row among it), in an
// SQLite file and in a local PostgreSQL server of the bench's own, side by side; and what
// checking a signed job adds to its opening on a line of signed jobs.
#include "job_file.h"
#include "job_signature.h"
#include "postgres_cluster.h"
#include "production_log.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int Chips = 300;

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void Measure(const char* name, const std::string& location)
{
    std::string error;
    std::vector<std::string> notes;
    auto log = kvd::Production_Log::Open(location, error);
    const kvd::Counter_Key key{"", "AT89S52", {0x7F0, 4, kvd::Serial_Form::Le}};
    const auto counter = log ? log->Open_Counter(key, 1, kvd::Counter_Start::Seed, 1, notes) : std::nullopt;
    if (!counter) {
        std::fprintf(stderr, "%s: %s\n", name, log ? log->Error().c_str() : error.c_str());
        return;
    }
    std::vector<double> take, record, both;
    QElapsedTimer clock;
    for (int i = 0; i < Chips; ++i) {
        clock.start();
        const auto chip = log->Begin_Chip({"bench.job", "COM1", "AT89S52", "app.hex", 0x1234ABCD}, &*counter);
        const double taken = double(clock.nsecsElapsed()) / 1e6;
        clock.start();
        const bool ended = chip && log->End_Chip(chip->Id, {true, {{"erase", "ok"}, {"write", "ok, 232 bytes"},
                                                                   {"verify", "ok, 232 bytes"}}, "", "", 0});
        const double recorded = double(clock.nsecsElapsed()) / 1e6;
        if (!ended) {
            std::fprintf(stderr, "%s: %s\n", name, log->Error().c_str());
            return;
        }
        take.push_back(taken);
        record.push_back(recorded);
        both.push_back(taken + recorded);
    }
    std::printf("  %-28s %6.2f ms  %6.2f ms  %6.2f ms\n", name, Median(take), Median(record), Median(both));
}

// A job signed by a trusted key, its image 256 KB of random bytes: the check a line of
// signed jobs makes before a port opens (the trusted keys read, the signature over the
// text, the image's SHA-256), and that SHA-256 on its own.
bool Measure_Signature(const QTemporaryDir& folder)
{
    constexpr int Image_Bytes = 256 * 1024, Checks = 51;
    const QString image = folder.filePath("app.bin"), job = folder.filePath("line.job"), keys = folder.filePath("trusted");
    QFile file(image);
    QByteArray bytes(Image_Bytes, '\0');
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(bytes.data()), Image_Bytes / 4);
    std::string error, key_id;
    kvd::Production_Job saved;
    saved.Part = "AT89S52";
    saved.Ports = {"COM1"};
    saved.Operations = {"write " + image.toStdString()};
    saved.Image = image.toStdString();
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != Image_Bytes || !(file.close(), QDir().mkpath(keys))
        || !(error = kvd::Make_Key_Pair(folder.filePath("eng.key").toStdString(), "Bench Engineer", key_id)).empty()
        || !QFile::copy(folder.filePath("eng.key.pub"), keys + "/eng.pub") || !kvd::Write_Job(job.toStdString(), saved, error)
        || !kvd::Sign_Job(job.toStdString(), folder.filePath("eng.key").toStdString(), error)) {
        std::fprintf(stderr, "signed job: %s\n", error.c_str());
        return false;
    }
    std::vector<double> check, sha;
    QElapsedTimer clock;
    for (int i = 0; i < Checks; ++i) {
        clock.start();
        const auto trusted = kvd::Read_Trusted_Keys(keys.toStdString(), error);
        const kvd::Job_Signature_Check checked =
            kvd::Check_Job_Signature(job.toStdString(), trusted ? &*trusted : nullptr, keys.toStdString());
        check.push_back(double(clock.nsecsElapsed()) / 1e6);
        if (checked.What != kvd::Job_Signature_Check::Verdict::Good) {
            std::fprintf(stderr, "signed job: %s\n", checked.Reason.c_str());
            return false;
        }
        clock.start();
        QFile read(image);
        QCryptographicHash hash(QCryptographicHash::Sha256);
        if (!read.open(QIODevice::ReadOnly) || !hash.addData(&read))
            return false;
        sha.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    std::printf("a signed job's check on a line of signed jobs, %d KB image, median of %d:\n", Image_Bytes / 1024, Checks);
    std::printf("  the whole check %6.2f ms, of which the image's SHA-256 %6.2f ms\n", Median(check), Median(sha));
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::printf("production log, %d chips each, median per chip:\n", Chips);
    std::printf("  %-28s %9s  %9s  %9s\n", "", "number", "record", "both");
    QTemporaryDir folder;
    Measure("SQLite file", folder.filePath("bench.db").toStdString());
    kvd::test::Postgres_Cluster cluster;
    const QString location = cluster.Create_Database("bench");
    if (location.isEmpty()) {
        std::fprintf(stderr, "PostgreSQL: %s\n", qPrintable(cluster.Error()));
        return 1;
    }
    Measure("PostgreSQL, local socket", location.toStdString());
    return Measure_Signature(folder) ? 0 : 1;
}
