#include "board_model.h"

#include <gtest/gtest.h>

namespace kvd::sim {
namespace {

TEST(Board_Model, Every_Part_Of_The_Three_Tables_Can_Sit_In_The_Socket)
{
    EXPECT_EQ(All_Chips().size(), 27u);
    for (const Chip_Facts& chip : All_Chips()) {
        Board_Model board(chip);
        EXPECT_EQ(board.Handle_Line("90"), "KVD") << chip.Name;
        EXPECT_EQ(board.Chip().Memory.size(), size_t(chip.Size)) << chip.Name;
    }
    EXPECT_EQ(Find_Chip("AT24C1024")->Size, 131072);
    EXPECT_EQ(Find_Chip("NOPE"), nullptr);
}

TEST(Board_Model, Faults_Hit_Exactly_The_Command_They_Name)
{
    Board_Options options;
    options.No_Reply_At = 2;
    options.Bad_Reply_At = 3;
    options.Lower_Case = true;
    Board_Model board(*Find_Chip("ATTINY2313"), options);
    EXPECT_EQ(board.Handle_Line("23"), "1e910a");
    EXPECT_EQ(board.Handle_Line("90"), std::nullopt);
    EXPECT_EQ(board.Handle_Line("90"), "Er");
    EXPECT_EQ(board.Handle_Line("24"), "64dfffff");
}

TEST(Board_Model, Fuses_And_Lock_Bits_Share_The_AT90S2313_Byte)
{
    Board_Model board(*Find_Chip("AT90S2313"));
    EXPECT_EQ(board.Handle_Line("24"), "FE");
    EXPECT_EQ(board.Handle_Line("15DF"), "Ok"); // FSTRT programmed, SPIEN not
    EXPECT_EQ(board.Handle_Line("1403"), "Ok");
    EXPECT_EQ(board.Handle_Line("24"), "1F");
    EXPECT_EQ(board.Handle_Line("15FFFF"), "Er");
}

TEST(Board_Model, Lock_Bit_2_Hides_The_Code_And_Erase_Frees_It)
{
    Board_Model board(*Find_Chip("AT89S2051"));
    board.Chip().Memory[0] = 0x12;
    board.Handle_Line("1403");
    EXPECT_EQ(board.Handle_Line("24"), "FC");
    board.Handle_Line("160000");
    EXPECT_EQ(board.Handle_Line("22"), "FFFFFFFFFFFFFFFF");
    board.Handle_Line("10");
    board.Handle_Line("160000");
    EXPECT_EQ(board.Handle_Line("28"), "Ok");
}

TEST(Board_Model, The_AT24C1024_Second_Page_Starts_At_64_Kilobytes)
{
    Board_Model board(*Find_Chip("AT24C1024"));
    board.Handle_Line("17A2");
    board.Handle_Line("160000");
    board.Handle_Line("110102030405060708");
    EXPECT_EQ(board.Chip().Memory[65536], 0x01);
    EXPECT_EQ(board.Chip().Memory[0], 0xFF);
}

TEST(Board_Model, Lines_It_Does_Not_Know_Are_Refused)
{
    Board_Model board(*Find_Chip("AT89C2051"));
    for (const char* line : {"", "9", "99", "11ABC", "11GG000000000000GG", "1600", "0100", "22X"})
        EXPECT_EQ(board.Handle_Line(line), "Er") << '"' << line << '"';
}

} // namespace
} // namespace kvd::sim
