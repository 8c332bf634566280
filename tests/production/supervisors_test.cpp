// A line's supervisors: their file keeps badges, names and PIN hashes and never a PIN, and
// the check approves the right PIN, refuses a wrong one and locks a badge for a minute after
// five wrong PINs in a row, on a clock the test moves.
#include "supervisors.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kvd {
namespace {

using Kind = Supervisor_Answer::Kind;

struct Supervisors_File {
    Supervisors_File()
    {
        for (const auto& [badge, name, pin] : {std::tuple{"4711", "Eve Supervisor", "246813"},
                                               std::tuple{"0815", "Sam Shift", "975310"}}) {
            std::string secret = pin;
            EXPECT_EQ(Add_Supervisor(Path, badge, name, secret), "");
            EXPECT_TRUE(secret.empty()) << "the PIN is wiped once hashed";
        }
    }
    Supervisor_Answer Check(const std::string& badge, const std::string& pin)
    {
        std::string secret = pin;
        return Checker.Check(badge, secret);
    }

    QTemporaryDir Dir;
    std::string Path = Dir.filePath("supervisors").toStdString();
    Supervisor_Check::Clock::time_point Now{};
    Supervisor_Check Checker{Path, [this] { return Now; }};
};

TEST(Supervisors, The_File_Keeps_Each_Badge_With_A_Hash_And_Never_A_Pin)
{
    Supervisors_File file;
    QFile read(QString::fromStdString(file.Path));
    ASSERT_TRUE(read.open(QIODevice::ReadOnly));
    const QByteArray text = read.readAll();
    EXPECT_FALSE(text.contains("246813"));
    EXPECT_FALSE(text.contains("975310"));
    std::string error;
    const auto supervisors = Read_Supervisors(file.Path, error);
    ASSERT_TRUE(supervisors) << error;
    ASSERT_EQ(supervisors->size(), 2u);
    EXPECT_EQ((*supervisors)[0].Name, "Eve Supervisor");
    EXPECT_EQ((*supervisors)[0].Pin_Hash.rfind("$argon2id$", 0), 0u) << (*supervisors)[0].Pin_Hash;

    // A badge added again gets its new name and PIN; the old PIN no longer opens it.
    std::string pin = "111222333";
    EXPECT_EQ(Add_Supervisor(file.Path, "4711", "Eve Supervisor-Smith", pin), "");
    EXPECT_EQ(file.Check("4711", "246813").What, Kind::Wrong_Pin);
    EXPECT_EQ(file.Check("4711", "111222333").Name, "Eve Supervisor-Smith");

    for (const auto& [badge, name, short_pin, why] :
         {std::tuple{"47 11", "Eve", "123456", "a badge is one word"}, std::tuple{"4712", "", "123456", "name"},
          std::tuple{"4712", "Eve", "12345", "at least 6"}}) {
        std::string secret = short_pin;
        EXPECT_NE(Add_Supervisor(file.Path, badge, name, secret).find(why), std::string::npos) << badge << name;
    }
}

TEST(Supervisors, Five_Wrong_Pins_In_A_Row_Lock_The_Badge_For_A_Minute)
{
    Supervisors_File file;
    const Supervisor_Answer right = file.Check("4711", "246813");
    EXPECT_TRUE(right.Approved()) << right.Text;
    EXPECT_EQ(right.Name, "Eve Supervisor");
    EXPECT_EQ(file.Check("9999", "246813").What, Kind::Unknown_Badge);

    // Four wrong PINs, then the right one: the count starts again.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(file.Check("4711", "000000").What, Kind::Wrong_Pin);
    EXPECT_TRUE(file.Check("4711", "246813").Approved());

    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(file.Check("4711", "000000").Text, "wrong PIN for badge 4711");
    const Supervisor_Answer fifth = file.Check("4711", "000000");
    EXPECT_EQ(fifth.What, Kind::Locked);
    EXPECT_EQ(fifth.Text, "badge 4711 is locked for 60 s after 5 wrong PINs in a row");
    // Locked, the right PIN is refused too; another badge is not.
    file.Now += std::chrono::seconds(59);
    EXPECT_EQ(file.Check("4711", "246813").Text, "badge 4711 is locked for 1 s after 5 wrong PINs in a row");
    EXPECT_TRUE(file.Check("0815", "975310").Approved());
    file.Now += std::chrono::seconds(1);
    EXPECT_TRUE(file.Check("4711", "246813").Approved());
}

TEST(Supervisors, A_Line_Without_The_File_Names_None_And_A_Damaged_File_Approves_Nobody)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath("supervisors").toStdString();
    Supervisor_Check check(path);
    EXPECT_FALSE(check.Named());
    QFile damaged(QString::fromStdString(path));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write("4711\tEve\t246813\n");
    damaged.close();
    EXPECT_TRUE(check.Named());
    std::string pin = "246813";
    const Supervisor_Answer answer = check.Check("4711", pin);
    EXPECT_EQ(answer.What, Kind::Unreadable);
    EXPECT_NE(answer.Text.find("line 1 is not badge, name and hash"), std::string::npos) << answer.Text;
}

} // namespace
} // namespace kvd
