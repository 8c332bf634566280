/*
 * Exercises the AVR fuse read and write routines against a simulated board. Each test builds a
 * Board_Bench for one chip and sets either its fuse bytes or its queued confirmation answers. It
 * then calls a Read_Fuse_* or Write_Fuse_* routine with a box struct through the bench context.
 * Afterwards it checks the boxes, the fuse bytes kept in b.State, the prompts shown and the lines
 * on the wire. A programmed fuse bit is a 0 in the byte and a ticked box, so the byte is the
 * complement of the boxes.
 */
#include "avr_table.h"
#include "board_bench.h"
#include "fuse_logic.h"

#include <gtest/gtest.h>

namespace kvd {
namespace {

using test::Board_Bench;
using test::Lines;

TEST(Avr_Fuses, The_AT90S2313_Byte_Ticks_Its_Two_Boxes_For_Programmed_Bits)
{
    struct Case {
        uint8_t Byte;
        bool SPIEN, FSTRT;
    };
    // 0xDE clears bits 0 and 5 and ticks both boxes, while 0xFE clears only bit 0 and ticks only
    // SPIEN. So bit 0 is SPIEN and bit 5 is FSTRT, and 0xDF shows the same from the other side.
    for (const Case& c : {Case{0xDE, true, true}, Case{0xFF, false, false}, Case{0xFE, true, false},
                          Case{0xDF, false, true}}) {
        Board_Bench b(Kestrel_Family(), "AT90S2313", "AT90S2313");
        b.Model.Chip().Fuse[0] = c.Byte;
        // The boxes start opposite to the expected result, so a read that left them alone would
        // fail these checks.
        Fuses_AT90S2313 boxes{!c.SPIEN, !c.FSTRT};
        EXPECT_EQ(Read_Fuse_AVR(b.Context(), boxes), "Fuse bit reading complete");
        EXPECT_EQ(boxes.SPIEN, c.SPIEN) << int(c.Byte);
        EXPECT_EQ(boxes.FSTRT, c.FSTRT) << int(c.Byte);
        EXPECT_EQ(b.State.Fuse_Low, c.Byte);
        EXPECT_EQ(b.Wire(), (Lines{"03", "24", "04"}));
    }
}

TEST(Avr_Fuses, The_AT90S2313_Write_Builds_One_Of_Four_Bytes)
{
    struct Case {
        bool SPIEN, FSTRT;
        std::string Line;
    };
    // The write line is 15 followed by the byte. Both boxes ticked clear bits 0 and 5 of FF, which
    // gives DE.
    for (const Case& c : {Case{true, true, "15DE"}, Case{false, false, "15FF"}, Case{true, false, "15FE"},
                          Case{false, true, "15DF"}}) {
        Board_Bench b(Kestrel_Family(), "AT90S2313", "AT90S2313");
        b.Panel.Confirm_Answers.push_back(true); // SPIEN unticked ends serial programming
        EXPECT_EQ(Write_Fuse_AVR(b.Context(), {c.SPIEN, c.FSTRT}), Fuse_Write_Result::Complete);
        EXPECT_EQ(b.Wire(), (Lines{"03", c.Line, "04"}));
        // Only an unticked SPIEN asks for confirmation, and the queued true answer lets that write
        // go through.
        EXPECT_EQ(b.Panel.Prompts.size(), c.SPIEN ? 0u : 1u);
    }
}

TEST(Avr_Fuses, The_ATTINY2313_Low_Byte_64_Ticks_The_Programmed_Bits)
{
    Board_Bench b(Kestrel_Family(), "ATTINY2313", "ATTINY2313");
    Fuses_ATTINY2313 boxes;
    EXPECT_EQ(Read_Fuse_ATTINY2313(b.Context(), boxes), "Fuse bit reading complete");
    // 64 hex: CKDIV8 (7), SUT0 (4), CKSEL3 (3), CKSEL1 (1), CKSEL0 (0) programmed.
    EXPECT_EQ(boxes.Low, (std::array<bool, 8>{true, true, false, true, true, false, false, true}));
    EXPECT_EQ(b.State.Fuse_High, 0xDF);
    EXPECT_TRUE(boxes.High[5]); // SPIEN
}

TEST(Avr_Fuses, The_ATTINY2313_Write_Sends_Three_Bytes_Low_First)
{
    Board_Bench b(Kestrel_Family(), "ATTINY2313", "ATTINY2313");
    // Both writes below leave SPIEN unticked, so each asks once and uses one queued answer.
    b.Panel.Confirm_Answers = {true, true};
    Fuses_ATTINY2313 boxes;
    EXPECT_EQ(Write_Fuse_ATTINY2313(b.Context(), boxes), Fuse_Write_Result::Complete);
    boxes.Extend[0] = true; // SELFPRGEN alone
    EXPECT_EQ(Write_Fuse_ATTINY2313(b.Context(), boxes), Fuse_Write_Result::Complete);
    // The three bytes go out in one line as low, high, then extended. Ticking extended bit 0 turns
    // its FF into FE.
    EXPECT_EQ(b.Wire(), (Lines{"03", "15FFFFFF", "04", "03", "15FFFFFE", "04"}));
    EXPECT_EQ(b.Model.Chip().Fuse[2], 0xFE);
    EXPECT_EQ(Hex_Code(5), "05");
    EXPECT_EQ(Hex_Code(171), "AB");
}

TEST(Avr_Fuses, Settings_That_End_Serial_Programming_Are_Sent_Only_When_Confirmed)
{
    Board_Bench b(Kestrel_Family(), "ATTINY2313", "ATTINY2313");
    Fuses_ATTINY2313 boxes;
    boxes.High[5] = true; // SPIEN kept
    boxes.High[0] = true; // RSTDISBL
    // RSTDISBL needs a confirmation and none is queued, so the write is cancelled before anything
    // reaches the wire.
    EXPECT_EQ(Write_Fuse_ATTINY2313(b.Context(), boxes), Fuse_Write_Result::Cancelled);
    EXPECT_EQ(Write_Status(Fuse_Write_Result::Cancelled), "");
    EXPECT_TRUE(b.Wire().empty());
    boxes.High[0] = false;
    EXPECT_EQ(Write_Fuse_ATTINY2313(b.Context(), boxes), Fuse_Write_Result::Complete);
    // With RSTDISBL cleared and SPIEN kept, the second write needs no question, so both writes
    // together showed one prompt.
    EXPECT_EQ(b.Panel.Prompts.size(), 1u);
}

TEST(Avr_Fuses, A_Read_Without_The_Bytes_Leaves_Boxes_And_Globals_And_Says_So)
{
    sim::Board_Options options;
    // Counted over the lines sent, the second line is the 24 read, and it gets no reply. The boxes
    // and Fuse_Low must keep their earlier values.
    options.No_Reply_At = 2;
    Board_Bench b(Kestrel_Family(), "ATTINY2313", "ATTINY2313", options);
    b.State.Fuse_Low = 0x12;
    Fuses_ATTINY2313 boxes;
    boxes.Low[3] = true;
    EXPECT_EQ(Read_Fuse_ATTINY2313(b.Context(), boxes), "Fuse bit reading fail!!!");
    EXPECT_EQ(b.State.Fuse_Low, 0x12);
    EXPECT_TRUE(boxes.Low[3]);
    EXPECT_EQ(b.Wire(), (Lines{"03", "24", "04"}));
}

TEST(Avr_Fuses, A_Refused_Write_Is_A_Failure)
{
    sim::Board_Options options;
    // The second line sent is the 15FE write, and it gets a bad reply. The write line still went
    // out, as the wire shows.
    options.Bad_Reply_At = 2;
    Board_Bench b(Kestrel_Family(), "AT90S2313", "AT90S2313", options);
    EXPECT_EQ(Write_Status(Write_Fuse_AVR(b.Context(), {true, false})), "Write fuse bit fail!!!");
    EXPECT_EQ(b.Wire(), (Lines{"03", "15FE", "04"}));
}

} // namespace
} // namespace kvd
