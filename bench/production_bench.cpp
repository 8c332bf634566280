// Prints the median time the production log takes to hand a chip its serial number
// (with its row begun) and to record how the chip ended, and the same for a chip that also
// takes a list's record and a date code, taking turns, in an SQLite file and in a local
// PostgreSQL server of the bench's own, side by side; then how long list import takes to
// put a million MAC addresses into each; and what checking a signed job adds to its
// opening on a line of signed jobs.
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
constexpr int Million = 1000000;

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// A plain list of name from path, by the default rule.
kvd::List_Import Plain_List(const char* name, const QString& path)
{
    kvd::List_Import import;
    import.Name = name;
    import.File = path.toStdString();
    return import;
}

double Ms(const QElapsedTimer& clock) { return double(clock.nsecsElapsed()) / 1e6; }

// count MAC addresses, one a line, from first on.
bool Write_Macs(const QString& path, int count, int first = 0)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    std::string text;
    char line[32];
    for (int i = first; i < first + count; ++i)
        text.append(line, size_t(std::snprintf(line, sizeof line, "02:00:%02X:%02X:%02X:%02X\n", (i >> 24) & 255,
                                               (i >> 16) & 255, (i >> 8) & 255, i & 255)));
    return file.write(text.data(), qint64(text.size())) == qint64(text.size());
}

struct Chip_Times {
    std::vector<double> Take, Record, Both;
    void Print(const char* name) const
    {
        std::printf("  %-48s %6.2f ms  %6.2f ms  %6.2f ms\n", name, Median(Take), Median(Record), Median(Both));
    }
};

// A chip begun and ended, its times kept; false and why on standard error when the log failed.
bool Time_Chip(kvd::Production_Log& log, const kvd::Chip_Start& start, const kvd::Serial_Counter& counter,
               Chip_Times& times, const char* name)
{
    QElapsedTimer clock;
    clock.start();
    const auto chip = log.Begin_Chip(start, &counter);
    const double taken = Ms(clock);
    clock.start();
    const bool ended = chip && log.End_Chip(chip->Id, {true, {{"erase", "ok"}, {"write", "ok, 232 bytes"},
                                                              {"verify", "ok, 232 bytes"}}, "", "", 0});
    const double recorded = Ms(clock);
    if (!ended) {
        std::fprintf(stderr, "%s: %s\n", name, log.Error().c_str());
        return false;
    }
    times.Take.push_back(taken);
    times.Record.push_back(recorded);
    times.Both.push_back(taken + recorded);
    return true;
}

void Measure(const char* name, const std::string& location, const QTemporaryDir& folder)
{
    std::string error;
    std::vector<std::string> notes;
    auto log = kvd::Production_Log::Open(location, error);
    const kvd::Serial_Field place{0x7F0, 4, kvd::Serial_Form::Le};
    const kvd::Counter_Key key{"", place};
    const auto counter = log ? log->Open_Counter(key, 1, kvd::Counter_Start::Seed, 1, notes) : std::nullopt;
    const QString macs = folder.filePath(QString("chips-%1.txt").arg(name[0]));
    std::string field_error;
    const auto mac = kvd::Parse_Chip_Field("0x7E0:6:raw=list:bench_mac", field_error);
    const auto date = kvd::Parse_Chip_Field("0x7E8:2:bcd=date:YYWW", field_error);
    if (!counter || !Write_Macs(macs, 2 * Chips) || !log->Import_List(Plain_List("bench_mac", macs))
        || !log->Open_Lists({*mac}, notes)) {
        std::fprintf(stderr, "%s: %s\n", name, log ? log->Error().c_str() : error.c_str());
        return;
    }
    kvd::Chip_Start plain{"bench.job", "COM1", "AT89S52", "app.hex", 0x1234ABCD};
    plain.Fields = {kvd::Serial_Chip_Field(place)};
    kvd::Chip_Start fields = plain;
    fields.Fields.insert(fields.Fields.end(), {*mac, *date});
    Chip_Times serial_only, with_fields;
    for (int i = 0; i < Chips; ++i) // taking turns, so that the disk's and the server's moods fall on both
        if (!Time_Chip(*log, plain, *counter, serial_only, name) || !Time_Chip(*log, fields, *counter, with_fields, name))
            return;
    std::printf("  %s\n", name);
    serial_only.Print("the serial number");
    with_fields.Print("the serial number, a list's record, a date code");
    std::printf("  %-48s %+6.2f ms  %+6.2f ms  %+6.2f ms\n", "the record and the date add",
                Median(with_fields.Take) - Median(serial_only.Take), Median(with_fields.Record) - Median(serial_only.Record),
                Median(with_fields.Both) - Median(serial_only.Both));
}

void Import_Million(const char* name, const std::string& location, const QString& file)
{
    std::string error;
    auto log = kvd::Production_Log::Open(location, error);
    QElapsedTimer clock;
    clock.start();
    if (!log || !log->Import_List(Plain_List("million", file))) {
        std::fprintf(stderr, "%s: %s\n", name, log ? log->Error().c_str() : error.c_str());
        return;
    }
    std::printf("  %-28s %6.1f s\n", name, double(clock.elapsed()) / 1000.0);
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
    QTemporaryDir folder;
    kvd::test::Postgres_Cluster cluster;
    const QString server = cluster.Create_Database("bench");
    if (server.isEmpty()) {
        std::fprintf(stderr, "PostgreSQL: %s\n", qPrintable(cluster.Error()));
        return 1;
    }
    std::printf("production log, %d chips of each kind taking turns, median per chip:\n", Chips);
    std::printf("  %-48s %9s  %9s  %9s\n", "", "take", "record", "both");
    Measure("SQLite file", folder.filePath("bench.db").toStdString(), folder);
    Measure("PostgreSQL, local socket", server.toStdString(), folder);

    const QString million = folder.filePath("million.txt");
    if (!Write_Macs(million, Million, 1 << 20)) {
        std::fprintf(stderr, "%s cannot be written\n", qPrintable(million));
        return 1;
    }
    const QString import_server = cluster.Create_Database("import");
    std::printf("list import of %d MAC addresses (one transaction, values bound):\n", Million);
    Import_Million("SQLite file", folder.filePath("import.db").toStdString(), million);
    Import_Million("PostgreSQL, local socket", import_server.toStdString(), million);
    return Measure_Signature(folder) ? 0 : 1;
}
