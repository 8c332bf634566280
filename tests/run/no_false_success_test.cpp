// Faults that must never pass for success, in every program, against the board model:
// garbage where a reading should be, a read that breaks off, nothing to program, a
// board that says nothing.
#include "avr_table.h"
#include "board_bench.h"
#include "eeprom_table.h"
#include "fuse_logic.h"
#include "mcs51_table.h"

#include <gtest/gtest.h>

namespace kvd {
namespace {

using test::Board_Bench;
using test::Lines;

// What a spoilt reply can look like: nothing, the board's refusal, no hex, too short.
sim::Board_Options Spoilt(int at, const std::string& reply)
{
    sim::Board_Options options;
    if (reply.empty())
        options.No_Reply_At = at;
    else {
        options.Bad_Reply_At = at;
        options.Bad_Reply = reply;
    }
    return options;
}

// A board that answers "Er" to an operation's own command, every time: the operation
// fails and the board gets no success signal. (The erase's reply is not examined: the
// board's answer to it is not defined.)
TEST(No_False_Success, A_Board_That_Refuses_An_Operations_Command_Fails_It)
{
    struct Case {
        const Device_Family& Family;
        const char* Part;
        const char* Mode;
        const char* Refused; // the command's first digits
        int Lock_Level;      // the boxes ticked, for LOCK
        std::string Failure;
    };
    const Case cases[] = {
        {Kestrel_Family(), "AT90S2313", "BLANK", "28", 0, "Not Blank Chip!!!."},
        {Kestrel_Family(), "AT90S2313", "PROGRAM", "11", 0, "Program Chip Fail!!!"},
        {Kestrel_Family(), "AT90S2313", "READ", "22", 0, "Read Data Error!!!"},
        {Kestrel_Family(), "AT90S2313", "LOCK", "14", 2, "Lock bit Fail!!!."},
        {Osprey_Family(), "AT89S52", "VERIFY", "22", 0, "Verify Fail!!!."},
        {Osprey_Family(), "AT89S52", "DETECT_ID", "23", 0, "Device ID = Not Correct Device. [Er]"},
        {Osprey_Family(), "AT89S52", "READ_LOCK", "24", 0, "Read Lock Bit Fail!!!."},
        {Osprey_Family(), "AT89S52", "LOCK", "14", 3, "Lock bit Fail!!!."},
        // Lock bits that cannot be read back: the board's "Ok" is the only proof.
        {Osprey_Family(), "AT89C2051", "LOCK", "14", 2, "Lock bit Fail!!!."},
        {Osprey_Family(), "AT89C55", "LOCK", "14", 3, "Lock bit Fail!!!."},
        {Harrier_Family(), "AT24LC64", "PROGRAM", "11", 0, "Program Chip Fail!!!"},
        {Harrier_Family(), "AT24LC64", "VERIFY", "22", 0, "Verify Fail!!!."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Part) + " " + c.Mode);
        sim::Board_Options options;
        options.Refused = c.Refused;
        Board_Bench b(c.Family, c.Part, c.Part, options);
        b.Load_Blank();
        b.Panel.File_Name_Box = "code.hex";
        b.Panel.Auto_Reload_Ticked = false;
        b.State.Last_Address = 255;
        for (int k = 1; k <= 3; ++k)
            b.Panel.Lock[size_t(k)] = k <= c.Lock_Level;
        EXPECT_EQ(b.Dispatch.Program_Control(c.Mode), "ERR");
        EXPECT_EQ(b.Panel.Status[2].substr(0, c.Failure.size()), c.Failure);
        EXPECT_EQ(std::count(b.Wire().begin(), b.Wire().end(), "07"), 0);
        ASSERT_FALSE(b.Wire().empty());
        EXPECT_EQ(b.Wire().back(), "04");
    }
    // Where the board takes the lock, the wire is as it always was.
    Board_Bench taken(Osprey_Family(), "AT89C2051", "AT89C2051");
    taken.Panel.Lock = {false, true, true, false};
    EXPECT_EQ(taken.Dispatch.Program_Control("LOCK"), "OK");
    EXPECT_EQ(taken.Wire(), (Lines{"010102000000", "03", "1403", "24", "07", "04"}));
}

TEST(No_False_Success, Read_Lock_Of_Garbage_Fails_And_Leaves_The_Boxes)
{
    for (const char* reply : {"", "Er", "ZZ", "F", "Z6"}) {
        SCOPED_TRACE(reply);
        Board_Bench b(Osprey_Family(), "AT89S52", "AT89S52", Spoilt(3, reply)); // select, 03, 24
        b.Panel.Lock = {false, true, false, false};
        b.Dispatch.Run_Mode(Mode::Read_Lock);
        EXPECT_EQ(b.Panel.Lock, (std::array<bool, 4>{false, true, false, false}));
        EXPECT_EQ(b.Panel.Status[2], "Read Lock Bit Fail!!!.");
        EXPECT_EQ(b.Wire(), (Lines{"010121000000", "03", "24", "04"}));
    }
}

TEST(No_False_Success, A_Read_Whose_Lock_Reply_Is_Garbage_Fails_And_Leaves_The_Boxes)
{
    for (const char* reply : {"", "Er", "ZZ", "F"}) {
        SCOPED_TRACE(reply);
        // select, 03, 160000, 256 blocks, then 24.
        Board_Bench b(Kestrel_Family(), "AT90S2313", "AT90S2313", Spoilt(3 + 256 + 1, reply));
        EXPECT_EQ(b.Dispatch.Program_Control("READ"), "ERR");
        EXPECT_FALSE(b.Panel.Lock[1] || b.Panel.Lock[2] || b.Panel.Lock[3]);
        EXPECT_EQ(b.Panel.Status[2], "Read Lock Bit Fail!!!.");
        EXPECT_EQ(std::count(b.Wire().begin(), b.Wire().end(), "07"), 0);
    }
}

TEST(No_False_Success, Fuse_Reads_Of_Garbage_Fail_And_Leave_The_Boxes)
{
    for (const char* reply : {"", "Er", "ZZ", "F"}) {
        SCOPED_TRACE(reply);
        Board_Bench b(Kestrel_Family(), "AT90S2313", "AT90S2313", Spoilt(2, reply)); // 03, 24
        Fuses_AT90S2313 boxes{false, true};
        EXPECT_EQ(Read_Fuse_AVR(b.Context(), boxes), "Fuse bit reading fail!!!");
        EXPECT_FALSE(boxes.SPIEN);
        EXPECT_TRUE(boxes.FSTRT);
    }
    for (const char* reply : {"", "Er", "ZZZZZZ", "FFFF", "FFFFFZ"}) {
        SCOPED_TRACE(reply);
        Board_Bench b(Kestrel_Family(), "ATTINY2313", "ATTINY2313", Spoilt(2, reply));
        Fuses_ATTINY2313 boxes;
        boxes.High[5] = true;
        const Fuses_ATTINY2313 before = boxes;
        EXPECT_EQ(Read_Fuse_ATTINY2313(b.Context(), boxes), "Fuse bit reading fail!!!");
        EXPECT_EQ(boxes.Low, before.Low);
        EXPECT_EQ(boxes.High, before.High);
        EXPECT_EQ(boxes.Extend, before.Extend);
    }
}

TEST(No_False_Success, A_Fuse_Window_Whose_Port_Has_Gone_Says_So_Once_And_Writes_Nothing)
{
    Board_Bench b(Kestrel_Family(), "ATTINY2313", "ATTINY2313");
    b.Link.Set_Port_Open(false);
    Fuses_ATTINY2313 boxes;
    boxes.High[5] = true; // SPIEN kept: nothing to confirm
    EXPECT_EQ(Write_Status(Write_Fuse_ATTINY2313(b.Context(), boxes)), "Write fuse bit fail!!!");
    EXPECT_EQ(Read_Fuse_ATTINY2313(b.Context(), boxes), "Fuse bit reading fail!!!");
    EXPECT_EQ(b.Panel.Alerts, (std::vector<int>{0, 0})); // one for each press, none per line
    EXPECT_TRUE(b.Wire().empty());
}

TEST(No_False_Success, A_Read_That_Breaks_Off_Midway_Leaves_Every_Cell_As_It_Was)
{
    // The AT24C1024 fills all 131072 cells; the board falls silent in its second page:
    // select, 03, 160000, 17A0, 8192 blocks, 17A2, then the 101st block.
    Board_Bench b(Harrier_Family(), "AT24C1024", "AT24C1024", Spoilt(4 + 8192 + 1 + 101, ""));
    for (int32_t a = 0; a < Buffer_Cells; a += 3)
        b.State.Code_Buffer.Set_Cell(a, uint8_t(a * 7));
    const Code_Buffer before = b.State.Code_Buffer;
    b.Dispatch.Toolbar_Click("tbrRead");
    EXPECT_TRUE(b.State.Code_Buffer == before);
    EXPECT_EQ(b.Panel.Status[2], "Read Data Error!!!");
    EXPECT_EQ(std::count(b.Wire().begin(), b.Wire().end(), "07"), 0);
}

TEST(No_False_Success, Program_With_Nothing_Loaded_Sends_Nothing_In_Any_Program)
{
    struct Case {
        const Device_Family& Family;
        const char* Part;
    };
    for (const Case& c : {Case{Kestrel_Family(), "AT90S2313"}, Case{Osprey_Family(), "AT89S52"},
                          Case{Harrier_Family(), "AT24LC02B"}}) {
        SCOPED_TRACE(c.Part);
        Board_Bench b(c.Family, c.Part, c.Part);
        b.Dispatch.Toolbar_Click("tbrProgram");
        EXPECT_TRUE(b.Wire().empty());
        EXPECT_EQ(b.Panel.Status[2], "Program Chip Fail!!! Nothing to program: load a file or read a chip first.");
        // Verifying that buffer still means "is the chip blank".
        b.Dispatch.Toolbar_Click("tbrVerify");
        EXPECT_EQ(b.Panel.Status[2], "Verify Complete.");
    }
    Board_Bench b(Kestrel_Family(), "AT90S2313", "AT90S2313");
    b.Panel.Steps[Auto_Step::Erase_Chip] = true;
    b.Panel.Steps[Auto_Step::Program_Code] = true;
    b.Panel.Steps[Auto_Step::Verify_Code] = true;
    EXPECT_EQ(b.Dispatch.Auto_Program(), Run_Result::Failed);
    EXPECT_EQ(b.Wire(), (Lines{"010201000000", "03", "10", "07", "04"})); // the erase, and no more
}

TEST(No_False_Success, A_Silent_Board_Ends_An_Operation_At_Its_First_Line)
{
    struct Case {
        const Device_Family& Family;
        const char* Part;
        const char* Key;
        std::string Failure;
    };
    const Case cases[] = {
        {Kestrel_Family(), "AT90S2313", "tbrRead", "Read Data Error!!!"},
        {Kestrel_Family(), "AT90S2313", "tbrBlank", "Not Blank Chip!!!."},
        {Osprey_Family(), "AT89S52", "tbrProgram", "Program Chip Fail!!!"},
        {Osprey_Family(), "AT89S52", "tbrDetect_ID", "Device ID = Not Correct Device. []"},
        {Harrier_Family(), "AT24LC256", "tbrVerify", "Verify Fail!!!."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Key);
        Board_Bench b(c.Family, c.Part, c.Part, Spoilt(1, ""));
        b.Load_Blank();
        b.Dispatch.Toolbar_Click(c.Key);
        EXPECT_EQ(b.Wire().size(), 1u); // the part's select line, unanswered
        EXPECT_EQ(b.Panel.Status[2],
                  c.Failure + " The board did not answer: check that it is powered and on this port.");
    }
}

} // namespace
} // namespace kvd
