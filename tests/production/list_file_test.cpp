// A customer's list file as import reads it: one value a line or a CSV's column, each value
// with its line, the file's SHA-256, and a value given twice refused with both lines.
#include "list_file.h"

#include "disk_files.h"

#include <QCryptographicHash>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace kvd {
namespace {

using Records = std::vector<std::pair<int64_t, std::string>>;

// Each Read writes the bytes under the name, reads them as a list and keeps any refusal in Error
// for the test to compare.
class List_File_Test : public test::File_Test {
protected:
    // The file's records as (line, value), or nothing and the refusal in error.
    std::optional<Records> Read(const std::string& name, const QByteArray& bytes, const std::string& column = {},
                                bool secret = false)
    {
        const std::string path = Write(name, bytes.toStdString());
        const std::optional<List_File> file = Read_List_File(path, column, secret, Error);
        if (!file)
            return std::nullopt;
        // Name is the bare name, not the path, and the SHA-256 covers the exact bytes, byte-order
        // mark and line ends included.
        EXPECT_EQ(file->Name, name);
        EXPECT_EQ(file->Sha256, QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().toStdString());
        Records records;
        for (const List_Record& record : file->Records)
            records.emplace_back(record.Line, record.Value);
        return records;
    }
    std::string Error;
};

TEST_F(List_File_Test, A_Plain_File_Gives_A_Value_A_Line_Blank_Lines_Left_Out)
{
    EXPECT_EQ(Read("macs.txt", "00:1B:2C:A3:44:F5\r\n\n  00:1B:2C:A3:44:F6  \n00:1B:2C:A3:44:F7"),
              (Records{{1, "00:1B:2C:A3:44:F5"}, {3, "00:1B:2C:A3:44:F6"}, {4, "00:1B:2C:A3:44:F7"}}));
}

TEST_F(List_File_Test, A_Csv_Gives_Its_Column_By_The_Header_Quoted_Values_And_All)
{
    const QByteArray csv = "\xEF\xBB\xBFserial,mac,note\r\n"
                           "1,00:1B:2C:A3:44:F5,plain\r\n"
                           "2,\"00:1B:2C:A3:44:F6\",\"a, comma\"\r\n"
                           "3,00:1B:2C:A3:44:F7,\"two\nlines\"\r\n"
                           "4,00:1B:2C:A3:44:F8,\"a \"\"quote\"\"\"\r\n";
    EXPECT_EQ(Read("macs.csv", csv, "mac"), (Records{{2, "00:1B:2C:A3:44:F5"},
                                                     {3, "00:1B:2C:A3:44:F6"},
                                                     {4, "00:1B:2C:A3:44:F7"},
                                                     {6, "00:1B:2C:A3:44:F8"}}));
    EXPECT_EQ(Read("notes.csv", csv, "note"), (Records{{2, "plain"}, {3, "a, comma"}, {4, "two\nlines"}, {6, "a \"quote\""}}));
    EXPECT_EQ(Read("one.csv", "key\nk1\nk2\n"), (Records{{2, "k1"}, {3, "k2"}}));
}

TEST_F(List_File_Test, A_File_That_Cannot_Be_A_List_Is_Refused_Saying_Why)
{
    struct Case {
        std::string Name;
        QByteArray Bytes;
        std::string Column;
        std::string Error;
    };
    // An empty or missing cell is refused at its line, an unclosed quote at the line it opens on,
    // and a file of blank lines or of only a header holds no values.
    const std::vector<Case> cases{
        {"two.csv", "serial,mac\n1,00:01\n", "", "list file two.csv has the columns serial, mac: name one with --column"},
        {"two.csv", "serial,mac\n1,00:01\n", "key", "list file two.csv has no column \"key\"; its columns: serial, mac"},
        {"gap.csv", "serial,mac\n1,00:01\n2,\n", "mac", "list file gap.csv, line 3: no value in the column \"mac\""},
        {"short.csv", "serial,mac\n1,00:01\n2\n", "mac", "list file short.csv, line 3: no value in the column \"mac\""},
        {"open.csv", "mac\n\"00:01\n00:02\n", "mac", "list file open.csv, line 2: a quoted value is not closed"},
        {"empty.txt", "\n \n", "", "list file empty.txt holds no values"},
        {"head.csv", "mac\n", "", "list file head.csv holds no values"},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(Read(c.Name, c.Bytes, c.Column)) << c.Name;
        EXPECT_EQ(Error, c.Error);
    }
    // A file that cannot be read is named by its whole path.
    EXPECT_FALSE(Read_List_File(Path("missing.txt"), "", false, Error));
    EXPECT_EQ(Error, "list file " + Path("missing.txt") + " cannot be read");
}

TEST_F(List_File_Test, A_Value_Given_Twice_Is_Refused_With_Both_Lines_And_Named_Unless_Secret)
{
    const QByteArray bytes = "AA01\nBB02\nCC03\nBB02\nDD04\nAA01\nBB02\n";
    EXPECT_FALSE(Read("keys.txt", bytes));
    EXPECT_EQ(Error, "list file keys.txt, line 4 repeats the value of line 2: \"BB02\"");
    EXPECT_FALSE(Read("keys.txt", bytes, "", true));
    EXPECT_EQ(Error, "list file keys.txt, line 4 repeats the value of line 2");
    EXPECT_FALSE(Read("keys.csv", "key\nAA01\nBB02\nAA01\n", "key"));
    EXPECT_EQ(Error, "list file keys.csv, line 4 repeats the value of line 2: \"AA01\"");
}

} // namespace
} // namespace kvd
