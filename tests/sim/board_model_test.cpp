/*
 * Tests Board_Model, the simulated programmer board, by feeding it one command line at a time
 * through Handle_Line and checking each reply string, or the absence of a reply, against what a
 * chip from All_Chips or an empty socket would give. A board is built from a Chip_Facts entry,
 * from Board_Options alone, from both, or from nothing; Insert and Remove change the socket
 * between lines, and Apply_Socket_Command turns an operator's text command into one of those two
 * calls. Several tests read or seed Chip().Memory directly so they can check what the commands did
 * to the chip's bytes.
 */
#include "board_model.h"
#include "socket_command.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace kvd::sim {
namespace {

TEST(Board_Model, Every_Part_Of_The_Three_Tables_Can_Sit_In_The_Socket)
{
    // The 27 entries are every part the tables hold; each one must build a board that still
    // identifies itself and whose memory is exactly the chip's Size bytes long.
    EXPECT_EQ(All_Chips().size(), 27u);
    for (const Chip_Facts& chip : All_Chips()) {
        Board_Model board(chip);
        EXPECT_EQ(board.Handle_Line("90"), "KVD") << chip.Name;
        EXPECT_EQ(board.Chip().Memory.size(), size_t(chip.Size)) << chip.Name;
    }
    EXPECT_EQ(Find_Chip("AT24C1024")->Size, 131072);
    // An unknown name gives nullptr rather than a default part, so callers must check the result
    // before dereferencing it.
    EXPECT_EQ(Find_Chip("NOPE"), nullptr);
}

TEST(Board_Model, Faults_Hit_Exactly_The_Command_They_Name)
{
    Board_Options options;
    // Faults count commands from 1: the first command, 23, answers normally, the second gets no
    // reply at all (nullopt, not an empty string), the third gets Er, and from the fourth on every
    // command answers normally again.
    options.No_Reply_At = 2;
    options.Bad_Reply_At = 3;
    options.Lower_Case = true;
    Board_Model board(*Find_Chip("ATTINY2313"), options);
    // Lower_Case changes only the hex digits of a reply; the injected Er below keeps its capital.
    EXPECT_EQ(board.Handle_Line("23"), "1e910a");
    EXPECT_EQ(board.Handle_Line("90"), std::nullopt);
    EXPECT_EQ(board.Handle_Line("90"), "Er");
    EXPECT_EQ(board.Handle_Line("24"), "64dfffff");
}

TEST(Board_Model, Fuses_And_Lock_Bits_Share_The_AT90S2313_Byte)
{
    Board_Model board(*Find_Chip("AT90S2313"));
    // A single read reports fuses and lock bits together, so writing either kind of bit changes
    // what the next 24 returns.
    EXPECT_EQ(board.Handle_Line("24"), "FE");
    EXPECT_EQ(board.Handle_Line("15DF"), "Ok"); // FSTRT programmed, SPIEN not
    EXPECT_EQ(board.Handle_Line("1403"), "Ok");
    EXPECT_EQ(board.Handle_Line("24"), "1F");
    // This part takes a one-byte fuse write only, so a two-byte payload is refused.
    EXPECT_EQ(board.Handle_Line("15FFFF"), "Er");
}

TEST(Board_Model, Lock_Bit_2_Hides_The_Code_And_Erase_Frees_It)
{
    Board_Model board(*Find_Chip("AT89S2051"));
    // The code byte is seeded directly so the read after locking has something it could reveal.
    board.Chip().Memory[0] = 0x12;
    board.Handle_Line("1403");
    EXPECT_EQ(board.Handle_Line("24"), "FC");
    board.Handle_Line("160000");
    // With lock bits 03 written, reading from address 0 gives all FF instead of the seeded 12.
    EXPECT_EQ(board.Handle_Line("22"), "FFFFFFFFFFFFFFFF");
    // After 10 and a return to address 0, 28 answers Ok, which the test name takes as the erase
    // having freed the chip.
    board.Handle_Line("10");
    board.Handle_Line("160000");
    EXPECT_EQ(board.Handle_Line("28"), "Ok");
}

TEST(Board_Model, The_AT24C1024_Second_Page_Starts_At_64_Kilobytes)
{
    Board_Model board(*Find_Chip("AT24C1024"));
    // Once 17A2 is selected, a block written at address 0 lands 65536 bytes (64 × 1024) into
    // memory, and byte 0 keeps its erased FF.
    board.Handle_Line("17A2");
    board.Handle_Line("160000");
    board.Handle_Line("110102030405060708");
    EXPECT_EQ(board.Chip().Memory[65536], 0x01);
    EXPECT_EQ(board.Chip().Memory[0], 0xFF);
}

TEST(Board_Model, Lines_It_Does_Not_Know_Are_Refused)
{
    Board_Model board(*Find_Chip("AT89C2051"));
    // The refused lines are: empty, odd length, an unknown code, an odd-length payload, non-hex
    // digits, an address too short, a payload too short, and a valid command with a trailing
    // character.
    for (const char* line : {"", "9", "99", "11ABC", "11GG000000000000GG", "1600", "0100", "22X"})
        EXPECT_EQ(board.Handle_Line(line), "Er") << '"' << line << '"';
}

using Exchanges = std::vector<std::pair<std::string, std::string>>;

void Expect_Replies(Board_Model& board, const Exchanges& exchanges)
{
    // Each failure is tagged with the line that caused it, so a mismatch deep inside a long
    // exchange can be found.
    for (const auto& [line, reply] : exchanges)
        EXPECT_EQ(board.Handle_Line(line), reply) << line;
}

// An empty socket's data lines float high: the board still answers for itself, takes
// every chip command as it would for a chip, and reads FF wherever it reads.
const Exchanges Empty_Socket_Conversation{
    {"90", "KVD"},
    {"91", "KVD-738 firmware 2.1"},
    {"010201000000", "Ok"},
    {"03", "Ok"},
    {"23", "FFFFFF"},
    {"24", "FFFFFFFF"},
    {"10", "Ok"},
    {"160000", "Ok"},
    {"28", "Ok"},
    {"1403", "Ok"}, // lock bits that go nowhere: the write below is still taken
    {"15DF", "Ok"},
    {"15FFDFFF", "Ok"},
    {"15FFDF", "Er"}, // fuse bytes in neither layout
    {"17A2", "Ok"},
    {"160000", "Ok"},
    {"11DEADBEEF01234567", "Ok"},
    {"11DEADBEEF01234567", "Ok"},
    {"160000", "Ok"},
    {"22", "FFFFFFFFFFFFFFFF"}, // nothing stuck, so a verify of what was written fails
    {"22", "FFFFFFFFFFFFFFFF"},
    {"28", "Ok"},
    {"22X", "Er"},
    {"04", "Ok"},
};

TEST(Board_Model, An_Empty_Socket_Reads_FF_Everywhere_And_Keeps_Nothing)
{
    Board_Model board;
    // A board built with no chip reports nullptr for its socket, and the conversation below runs
    // against that empty socket.
    EXPECT_EQ(board.In_Socket(), nullptr);
    Expect_Replies(board, Empty_Socket_Conversation);
    Board_Options lower;
    lower.Lower_Case = true;
    // The options-only constructor leaves the socket empty too; lower case still applies to the FF
    // it reads.
    Board_Model lower_board(lower);
    Expect_Replies(lower_board, {{"23", "ffffff"}, {"22", "ffffffffffffffff"}});
}

TEST(Board_Model, A_Chip_Put_In_Comes_Fresh_And_Taking_It_Out_Empties_The_Socket)
{
    Board_Model board(*Find_Chip("AT89S52"));
    Expect_Replies(board, {{"160000", "Ok"}, {"1112345678FFFFFFFF", "Ok"}, {"1403", "Ok"}});
    board.Remove();
    EXPECT_EQ(board.In_Socket(), nullptr);
    // The write and lock sent before Remove must leave no trace, so the empty-socket conversation
    // passes unchanged.
    Expect_Replies(board, Empty_Socket_Conversation);
    // Another part than before: a chip of its own, erased, unlocked, with its own signature.
    board.Insert(*Find_Chip("AT89C2051"));
    ASSERT_NE(board.In_Socket(), nullptr);
    EXPECT_STREQ(board.In_Socket()->Name, "AT89C2051");
    // Reading FF at first shows the inserted part is erased and unlocked; the block written
    // afterwards reads back in place.
    Expect_Replies(board, {{"23", "1E21"},
                           {"160000", "Ok"},
                           {"22", "FFFFFFFFFFFFFFFF"},
                           {"160000", "Ok"},
                           {"1112345678FFFFFFFF", "Ok"},
                           {"160000", "Ok"},
                           {"22", "12345678FFFFFFFF"}});
    board.Remove();
    board.Insert(*Find_Chip("ATTINY2313"));
    // The ATTINY2313 fuse read matches the value a freshly built board gives, so removing a chip
    // and inserting another resets its state.
    Expect_Replies(board, {{"23", "1E910A"}, {"24", "64DFFFFF"}, {"160000", "Ok"}, {"28", "Ok"}});
}

TEST(Board_Model, The_Socket_Takes_A_Known_Part_When_Empty_And_Gives_A_Chip_When_Full)
{
    struct Step {
        const char* Line;
        const char* Answer;
        const char* In_Socket; // afterwards; nullptr: empty
    };
    // Each step's answer is the exact text the operator sees; refused commands leave the socket as
    // it was.
    const Step steps[] = {
        {"remove", "error: the socket is already empty", nullptr},
        {"insert NOPE", "error: unknown part NOPE", nullptr},
        {"insert", "error: unknown command (insert PART or remove): insert", nullptr},
        {"insert AT89S52 AT89S51", "error: unknown command (insert PART or remove): insert AT89S52 AT89S51", nullptr},
        {"eject", "error: unknown command (insert PART or remove): eject", nullptr},
        {"", "error: unknown command (insert PART or remove): ", nullptr},
        {"insert AT89S52", "ok", "AT89S52"},
        {"insert AT24LC64", "error: remove the chip in the socket first: AT89S52", "AT89S52"},
        {"remove now", "error: unknown command (insert PART or remove): remove now", "AT89S52"},
        {"remove", "ok", nullptr},
        {" insert  AT24LC64 ", "ok", "AT24LC64"},
    };
    Board_Model board;
    for (const Step& step : steps) {
        EXPECT_EQ(Apply_Socket_Command(board, step.Line), step.Answer) << step.Line;
        // An empty socket is compared as an empty name so both cases fit one check.
        EXPECT_EQ(board.In_Socket() ? std::string(board.In_Socket()->Name) : "", step.In_Socket ? step.In_Socket : "")
            << step.Line;
    }
}

} // namespace
} // namespace kvd::sim
