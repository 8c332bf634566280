// The fixture files and srecord's independent reading of what the programs write.
#pragma once
#include <QProcess>
#include <QString>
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

} // namespace kvd::test
