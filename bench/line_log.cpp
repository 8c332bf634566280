/*
 * Records an invented line's chips into a production log through the log's own counter, begin and
 * end calls. Record_Line first opens one counter per product, then walks the chip indices in runs
 * of plan.Batch, each run wrapped in Begin_Batch and End_Batch. A chip's station and site come
 * from its index, its time from even spacing back from End, and its outcome from a random roll
 * with a fixed seed, so equal plans give the same pattern of failures. The lambda handed to
 * Record_As returns whatever the shared variable now holds when it is called.
 */
#include "line_log.h"

#include "checksums.h"

#include <QString>

#include <optional>
#include <random>
#include <vector>

namespace kvd::bench {

namespace {

// Two products: five stations program the controller, three the calibration EEPROM, whose
// numbers are a range of their own: a counter named for it.
struct Product {
    const char* Counter;
    const char* Job;
    const char* Part;
    const char* Image;
    uint32_t Crc;
    Serial_Field Field;
    uint64_t Start;
};
const Product Products[] = {
    {"", "line3.job", "AT89S52", "app.ihx", 0x0F84EBC7, {0x1FF0, 4, Serial_Form::Bcd}, First_Serial},
    {"cal", "cal.job", "AT24LC64", "cal.bin", 0x5A17C0DE, {0x0000, 4, Serial_Form::Le}, 5000000},
};
constexpr int Stations = 8, Sites = 4, Controller_Stations = 5; // the first five program the controller
// One socket wears out: a site that stands out in a report by site.
constexpr int Bad_Station = 5, Bad_Site = 3;
// One station's operator has gone on a break: it records nothing in the last quarter hour.
constexpr int Resting_Station = 8;
constexpr int Break_Seconds = 15 * 60;

const char* Operator_At(int hour) { return hour >= 6 && hour < 14 ? "ana" : hour >= 14 && hour < 22 ? "ben" : "chen"; }

} // namespace

std::string Record_Line(Production_Log& log, const Line_Plan& plan, const std::function<void(int)>& progress)
{
    std::vector<Serial_Counter> counters;
    for (const Product& product : Products) {
        // The left-out product still gets a default-built counter, so counters[which] keeps lining
        // up with Products.
        if (plan.Product && &product != &Products[*plan.Product]) {
            counters.emplace_back();
            continue;
        }
        std::vector<std::string> notes;
        const auto counter =
            log.Open_Counter({product.Counter, product.Field}, product.Start, Counter_Start::Seed, 1, notes);
        if (!counter)
            return log.Error();
        counters.push_back(*counter);
    }
    std::mt19937 random(738);
    std::uniform_real_distribution<double> chance(0, 1);
    const QDateTime end = plan.End.isValid() ? plan.End : QDateTime::currentDateTimeUtc();
    const double spacing = plan.Days * 86400.0 / plan.Chips;
    // The last chip, index Chips - 1, falls exactly on end; 1,000,000 chips over 100 days gives
    // 8.64 s between chips.
    const QDateTime start = end.addMSecs(-qint64(spacing * 1000 * (plan.Chips - 1)));
    QDateTime now;
    const auto clock = [&now] { return now; };
    for (int chip = 0; chip < plan.Chips;) {
        if (!log.Begin_Batch())
            return log.Error();
        for (const int last = std::min(plan.Chips, chip + plan.Batch); chip < last; ++chip) {
            // A station's four sites run as a gang: a round's chips begin together, one station after another.
            const int site = chip % Sites + 1, station = chip / Sites % Stations + 1;
            // Stations 1 to 5 take product 0 and stations 6 to 8 take product 1.
            const size_t which = station <= Controller_Stations ? 0 : 1;
            if (plan.Product && size_t(*plan.Product) != which)
                continue;
            const Product& product = Products[which];
            // A round's sites start 200 ms apart from the time of the round's first chip: chip 13
            // begins 200 ms after chip 12.
            now = start.addMSecs(qint64(spacing * 1000 * (chip - site + 1)) + 200 * (site - 1));
            // A skipped chip still uses up its index, so the log ends up with fewer rows than
            // plan.Chips.
            if (station == Resting_Station && now.secsTo(end) < Break_Seconds)
                continue;
            log.Record_As("bench-" + std::to_string(station), clock);
            const std::string port = "COM" + std::to_string(site);
            Chip_Start begin{product.Job, port, product.Part, product.Image, product.Crc, false,
                             Operator_At(now.toLocalTime().time().hour())};
            const std::optional<Begun_Chip> begun = log.Begin_Chip(begin, &counters[which]);
            if (!begun)
                return log.Error();
            const bool bad = station == Bad_Station && site == Bad_Site;
            const double roll = chance(random);
            Chip_End end_of;
            end_of.Operations = {{"erase", "ok"}};
            const std::string serial = std::to_string(*begun->Serial);
            const std::string wrote = std::string("ok, 8192 bytes (image 1536) from ") + product.Image + ", image CRC-32 "
                                      + Crc_Digits(product.Crc) + ", sum 790C, serial " + serial;
            // The worn socket fails verify on rolls below 0.18 and stops answering between 0.18
            // and 0.2; every other site uses 0.012 and 0.015.
            if (roll < (bad ? 0.18 : 0.012)) {
                // A second draw is taken only on a verify failure, giving a multiple of 8 below
                // 8192.
                const int address = int(chance(random) * 1024) * 8;
                end_of.Operations.push_back({"write", wrote});
                end_of.Operations.push_back(
                    {"verify", "FAILED at 0x" + QString::number(address, 16).toUpper().rightJustified(4, '0').toStdString()
                                   + ": file 3C, chip FF (differing bytes in its block: 1 of 8)"});
                end_of.Failing_Operation = "verify";
            } else if (roll < (bad ? 0.2 : 0.015)) {
                end_of.Operations.push_back({"write", "FAILED (the board stopped answering)"});
                end_of.Failing_Operation = "write";
            } else {
                end_of.Operations.push_back({"write", wrote});
                end_of.Operations.push_back({"verify", "ok, 8192 bytes"});
            }
            end_of.Passed = end_of.Failing_Operation.empty();
            end_of.Failure_Detail = end_of.Passed ? "" : end_of.Operations.back().Result;
            end_of.Exit_Code = end_of.Passed ? 0 : 1;
            // End_Chip sees a time 1.4 s after the chip's begin.
            now = now.addMSecs(1400);
            if (!log.End_Chip(begun->Id, end_of))
                return log.Error();
        }
        if (!log.End_Batch())
            return log.Error();
        // The count passed here includes skipped chips, since it is the loop index.
        if (progress)
            progress(chip);
    }
    return {};
}

} // namespace kvd::bench
