// The fixture files and srecord's independent reading of what the programs write.
#pragma once
#include <QProcess>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

namespace kvd::test {

inline QString Fixture(const char* name) { return QString(KVD_FIXTURES) + "/" + name; }

// srecord's own reading of two files, HEX unless their srec_cat formats are given: 0
// when they agree over the first one's data. A disagreement is reported with srec_cmp's
// own words.
inline int Srec_Compare(const QString& original, const QString& copy, const QString& original_format = "-intel",
                        const QString& copy_format = "-intel")
{
    QProcess compare;
    compare.start("srec_cmp",
                  {original, original_format, copy, copy_format, "-crop", "-within", original, original_format});
    if (!compare.waitForFinished(30000))
        ADD_FAILURE() << "srec_cmp did not finish";
    if (compare.exitCode() != 0)
        ADD_FAILURE() << compare.readAllStandardError().toStdString();
    return compare.exitCode();
}

// srecord's own CRC-32 and 16-bit sum of a file over 0 to size - 1, unwritten bytes as
// FF: each figure written big-endian just past that range, cut out and read back.
struct Srecord_Figures {
    uint32_t Crc_32 = 0;
    uint16_t Sum = 0;
    // "CRC-32 1A2B3C4D, sum 7E21"
    QString Text() const
    {
        const auto hex = [](uint32_t value, int digits) { return QString::number(value, 16).rightJustified(digits, '0').toUpper(); };
        return "CRC-32 " + hex(Crc_32, 8) + ", sum " + hex(Sum, 4);
    }
};

inline Srecord_Figures Srecord_Figures_Of(const QString& file, const QString& format, int32_t size)
{
    const auto srec_cat = [](const QStringList& arguments) {
        QProcess srec;
        srec.start("srec_cat", arguments);
        if (!srec.waitForFinished(30000) || srec.exitCode() != 0)
            ADD_FAILURE() << "srec_cat " << arguments.join(' ').toStdString() << ": "
                          << srec.readAllStandardError().toStdString();
        return srec.readAllStandardOutput();
    };
    const QString end = "0x" + QString::number(size, 16);
    const QStringList padded{file, format, "-fill", "0xFF", "0", end};
    const QStringList cut{"-crop", end, "-offset", "-" + end, "-o", "-", "-binary"};
    const QByteArray crc = srec_cat(padded + QStringList{"-crc32-b-e", end} + cut);
    const QByteArray sum = srec_cat(padded + QStringList{"-checksum-positive-b-e", end, "2", "1"} + cut);
    Srecord_Figures figures;
    if (crc.size() != 4 || sum.size() != 2) {
        ADD_FAILURE() << file.toStdString() << ": srec_cat gave " << crc.size() << " and " << sum.size() << " bytes";
        return figures;
    }
    for (char byte : crc)
        figures.Crc_32 = figures.Crc_32 << 8 | uint8_t(byte);
    figures.Sum = uint16_t(uint8_t(sum[0]) << 8 | uint8_t(sum[1]));
    return figures;
}

} // namespace kvd::test
