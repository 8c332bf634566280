// The pseudo-terminal endpoint between the board's side and a program's raw terminal.
#include "pty_endpoint.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <poll.h>
#include <string>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

namespace kvd::sim {
namespace {

std::string Folder_Of(const QTemporaryDir& dir) { return dir.path().toStdString(); }

// Reads what the program's end has been sent, waiting at most timeout_ms for it to begin.
std::string Read_Some(int fd, int timeout_ms = 2000)
{
    // poll returns 0 on timeout and a negative value on error; both give an empty string, which
    // the callers' loops treat as the end of the data.
    pollfd ready{fd, POLLIN, 0};
    if (::poll(&ready, 1, timeout_ms) <= 0)
        return {};
    char chunk[256];
    // A single read takes at most 256 bytes, so a longer reply needs several calls.
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    return n > 0 ? std::string(chunk, size_t(n)) : std::string();
}

// Waits for the board's end to become readable, then takes its complete lines.
std::vector<std::string> Lines_At_Board(Pty_Endpoint& pty, int timeout_ms = 2000)
{
    std::vector<std::string> lines;
    pollfd ready{pty.Master(), POLLIN, 0};
    if (::poll(&ready, 1, timeout_ms) > 0)
        pty.Read_Lines([&](const std::string& line) { lines.push_back(line); });
    return lines;
}

TEST(Pty_Endpoint, Links_Its_Terminal_As_Com_N_In_Place_Of_A_Stale_Link_And_Takes_It_Away)
{
    QTemporaryDir dir;
    const QString link = dir.filePath("COM4");
    // The link is left dangling, and the endpoint must replace it instead of failing because the
    // name is taken.
    ASSERT_TRUE(QFile::link("/nonexistent/pts", link)); // left by a simulator that was killed
    {
        Pty_Endpoint pty(Folder_Of(dir), 4);
        EXPECT_EQ(pty.Link_Path(), link.toStdString());
        EXPECT_EQ(QFileInfo(link).symLinkTarget().toStdString(), pty.Slave_Path());
        // Opening through the link reaches the same terminal as Slave_Path.
        EXPECT_NE(Raw_Terminal(pty.Link_Path()).Fd(), -1);
    }
    // Destroying the endpoint at the end of the inner scope removes the link it made.
    EXPECT_FALSE(QFileInfo(link).isSymLink());
}

TEST(Pty_Endpoint, Without_A_Folder_Links_Nothing)
{
    // An empty folder means no link is made; the terminal is reached only through Slave_Path.
    Pty_Endpoint pty({}, 1);
    EXPECT_TRUE(pty.Link_Path().empty());
    EXPECT_NE(Raw_Terminal(pty.Slave_Path()).Fd(), -1);
}

TEST(Pty_Endpoint, A_Link_That_Cannot_Be_Made_Is_An_Error_Naming_It)
{
    QTemporaryDir dir;
    const std::string missing = Folder_Of(dir) + "/gone";
    try {
        Pty_Endpoint pty(missing, 2);
        FAIL() << "linked into a missing folder";
    } catch (const std::system_error& failure) {
        // The error text must name the full link path, folder plus COM2, so the operator can see
        // which link failed.
        EXPECT_NE(std::string(failure.what()).find("cannot link " + missing + "/COM2"), std::string::npos)
            << failure.what();
    }
}

TEST(Pty_Endpoint, Every_Byte_Crosses_Untouched_Both_Ways_And_Nothing_Echoes)
{
    QTemporaryDir dir;
    Pty_Endpoint pty(Folder_Of(dir), 1);
    const Raw_Terminal program(pty.Link_Path());
    // A cooked terminal would turn carriage returns into line feeds, take 03 as an
    // interrupt, 7F as an erase and 04 as the end of the file.
    const std::string awkward{"A\nB\x03\x04\x7f\x11\x13\x00\xff", 11};

    ASSERT_EQ(::write(program.Fd(), (awkward + "\r").data(), awkward.size() + 1), ssize_t(awkward.size() + 1));
    // The board splits lines on the carriage return only, so the line feed inside stays part of
    // one line.
    EXPECT_EQ(Lines_At_Board(pty), std::vector<std::string>{awkward});

    pty.Write_All(awkward + "\r");
    std::string got;
    // The reply can arrive in several reads; an empty read means nothing came within the timeout,
    // which ends the loop so the comparison below reports the shortfall.
    while (got.size() < awkward.size() + 1) {
        const std::string more = Read_Some(program.Fd());
        if (more.empty())
            break;
        got += more;
    }
    EXPECT_EQ(got, awkward + "\r");
    // The short 100 ms wait is enough here because the check expects nothing to arrive.
    EXPECT_TRUE(Lines_At_Board(pty, 100).empty()); // the reply did not come back to the board
}

TEST(Pty_Endpoint, A_Line_Cut_Between_Two_Writes_Arrives_Whole)
{
    Pty_Endpoint pty({}, 1);
    const Raw_Terminal program(pty.Slave_Path());
    ASSERT_EQ(::write(program.Fd(), "16", 2), 2);
    // Without a carriage return, 16 is held as a begun line and nothing is delivered.
    EXPECT_TRUE(Lines_At_Board(pty).empty());
    EXPECT_TRUE(pty.Line_Begun());
    ASSERT_EQ(::write(program.Fd(), "0000\r22\r9", 9), 9);
    // 0000 completes 160000 and 22 ends on its own return; the trailing 9 begins a new line, so
    // Line_Begun stays true.
    EXPECT_EQ(Lines_At_Board(pty), (std::vector<std::string>{"160000", "22"}));
    EXPECT_TRUE(pty.Line_Begun());
}

TEST(Pty_Endpoint, A_Reply_Longer_Than_The_Terminal_Holds_Waits_For_Room_And_Arrives_Whole)
{
    Pty_Endpoint pty({}, 1);
    const Raw_Terminal program(pty.Slave_Path());
    std::string big(256 * 1024, 'x');
    // Letters every 97 bytes mean a dropped or repeated chunk changes the content, not only the
    // size.
    for (size_t i = 0; i < big.size(); i += 97)
        big[i] = char('A' + i % 26);
    std::string got;
    // Write_All blocks until the program's side drains the terminal, so the reader must run on its
    // own thread or the write would never finish.
    std::thread reader([&] {
        while (got.size() < big.size()) {
            const std::string more = Read_Some(program.Fd());
            if (more.empty())
                return;
            got += more;
        }
    });
    pty.Write_All(big);
    reader.join();
    EXPECT_EQ(got.size(), big.size());
    // The strings are compared as a bool so a failure does not print two 256 KiB strings.
    EXPECT_TRUE(got == big);
}

TEST(Pty_Endpoint, When_It_Goes_The_Program_Sees_The_Line_Hang_Up)
{
    auto pty = std::make_unique<Pty_Endpoint>(std::string(), 1);
    const Raw_Terminal program(pty->Slave_Path());
    // Destroying the endpoint closes its end of the terminal while the program's end is still
    // open.
    pty.reset();
    pollfd ready{program.Fd(), POLLIN, 0};
    ASSERT_EQ(::poll(&ready, 1, 2000), 1);
    EXPECT_TRUE(ready.revents & POLLHUP);
}

} // namespace
} // namespace kvd::sim
