// The PostgreSQL log when the server is not there or goes away, and the address's rules.
#include "production_log.h"

#include "postgres_cluster.h"

#include <gtest/gtest.h>

namespace kvd {
namespace {

TEST(Log_Server, A_Password_In_The_Address_Is_Refused_Without_Showing_It)
{
    for (const std::string location : {"postgresql://line:secret@db.example/production", "postgres://:secret@db/production",
                                       "postgresql://line:s/e@c:r@et@db.example:5433/production"}) {
        std::string error;
        EXPECT_FALSE(Production_Log::Open(location, error));
        EXPECT_EQ(error, "the log's address carries a password: leave it out and put it in PGPASSWORD or ~/.pgpass");
    }
    std::string error;
    EXPECT_FALSE(Production_Log::Open("postgresql://line@db.example", error));
    EXPECT_EQ(error, "log \"postgresql://line@db.example\": postgresql://user@host[:port]/db expected");
}

// The password reaches the server from PGPASSWORD (or ~/.pgpass), never from the address.
TEST(Log_Server, The_Password_Comes_From_The_Environment)
{
    test::Postgres_Cluster cluster("line 3 secret");
    ASSERT_TRUE(cluster.Running()) << cluster.Error().toStdString();
    const std::string location = cluster.Create_Database("line").toStdString();
    ASSERT_FALSE(location.empty()) << cluster.Error().toStdString();
    qunsetenv("PGPASSWORD");
    qputenv("PGPASSFILE", "/nonexistent/pgpass");
    std::string error;
    EXPECT_FALSE(Production_Log::Open(location, error));
    const std::string refused = "fe_sendauth: no password supplied";
    EXPECT_EQ(error.substr(0, 16 + location.size()), "production log " + location + ":");
    EXPECT_EQ(error.substr(error.size() - refused.size()), refused);
    qputenv("PGPASSWORD", "line 3 secret");
    EXPECT_TRUE(Production_Log::Open(location, error)) << error;
    qunsetenv("PGPASSWORD");
    qunsetenv("PGPASSFILE");
}

TEST(Log_Server, A_Server_Lost_Mid_Run_Or_Not_There_Is_Named_With_The_Reason_And_Loses_No_Finished_Chip)
{
    test::Postgres_Cluster cluster;
    ASSERT_TRUE(cluster.Running()) << cluster.Error().toStdString();
    const std::string location = cluster.Create_Database("line").toStdString();
    std::string error;
    std::vector<std::string> notes;
    auto log = Production_Log::Open(location, error);
    ASSERT_TRUE(log) << error;
    const Counter_Key key{"", "AT89S52", {0x100, 4, Serial_Form::Le}};
    const auto counter = log->Open_Counter(key, 1, Counter_Start::Seed, 1, notes);
    const Chip_Start start{"line.job", "COM1", "AT89S52", "app.hex", 1};
    for (int finished = 0; finished < 3; ++finished) {
        const auto chip = log->Begin_Chip(start, &*counter);
        ASSERT_TRUE(chip && log->End_Chip(chip->Id, {true, {}, "", "", 0})) << log->Error();
    }
    const auto chip = log->Begin_Chip(start, &*counter);
    ASSERT_TRUE(chip);

    cluster.Stop();
    const std::string named = "production log " + location + ": ";
    EXPECT_FALSE(log->End_Chip(chip->Id, {true, {}, "", "", 0}));
    EXPECT_EQ(log->Error().substr(0, named.size()), named);
    EXPECT_GT(log->Error().size(), named.size() + 5) << log->Error();
    const std::string lost = log->Error();
    EXPECT_FALSE(log->Begin_Chip(start, &*counter));
    EXPECT_EQ(log->Error(), lost);

    EXPECT_FALSE(Production_Log::Open(location, error));
    EXPECT_EQ(error.substr(0, named.size()), named);
    EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;

    // Back again: every chip finished before is there, the one in progress unfinished.
    ASSERT_TRUE(cluster.Start()) << cluster.Error().toStdString();
    log = Production_Log::Open(location, error);
    ASSERT_TRUE(log) << error;
    EXPECT_EQ(log->Unfinished_Marked(), 1);
    const auto lines = log->Report({"", "line.job"});
    ASSERT_TRUE(lines && lines->size() == 1);
    EXPECT_EQ(lines->front().Chips, 4);
    EXPECT_EQ(lines->front().Passed, 3);
    EXPECT_EQ(lines->front().Failed_By_Operation, (std::map<std::string, int>{{"unfinished", 1}}));
    const auto next = log->Open_Counter(key, std::nullopt, Counter_Start::Seed, 1, notes);
    EXPECT_EQ(log->Begin_Chip(start, &*next)->Serial, 5u);
}

} // namespace
} // namespace kvd
