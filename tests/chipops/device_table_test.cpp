/*
 * Checks that applying a device row by its name updates the state's ID, top address and tail byte
 * count, and that the five labels come from that row. A name with no row returns null and leaves
 * the state as it was. Buffer-size labels are padded to four hex digits, a lock reply without
 * readable hex gives no reading, and the lock boxes set and clear one another in a cascade.
 */
#include "avr_table.h"
#include "board_bench.h"

#include <gtest/gtest.h>

namespace kvd {
namespace {

using test::Board_Bench;

TEST(Device_Table, Applying_A_Row_Sets_The_Globals_And_The_Five_Labels)
{
    Board_Bench b(Kestrel_Family(), "AT90S2313", "AT90S2313");
    EXPECT_EQ(b.State.Device_ID, "1E9101");
    EXPECT_EQ(b.State.Max_Address, 2047);
    EXPECT_EQ(b.State.Tail_Bytes, 32);
    // The returned row is dereferenced without a check, so this name must be in the table.
    const Device_Labels labels = Labels_Of(*Apply_Device(b.State, Kestrel_Family().Table, "AT90S2313"));
    EXPECT_EQ(labels.Type, "AVR");
    EXPECT_EQ(labels.Memory, "2 KB");
    EXPECT_EQ(labels.Buffer_Size, "0000H-07FFH");
    EXPECT_EQ(labels.Adapter, "Non");
    EXPECT_EQ(labels.Note, "Atmel Manufacture , 20 Pin AVR Microcontroller.There are 15 I/O pin.");
    // Applying a second row replaces the first row's ID.
    const Device_Record* tiny = Apply_Device(b.State, Kestrel_Family().Table, "ATTINY2313");
    EXPECT_EQ(b.State.Device_ID, "1E910A");
    EXPECT_EQ(Labels_Of(*tiny).Note, "Atmel Manufacture , 20 Pin AVR Microcontroller.There are 18 I/O pin.");
}

TEST(Device_Table, A_Text_With_No_Row_Changes_Nothing_And_Selects_Nothing)
{
    Board_Bench b(Kestrel_Family(), "AT90S2313", "ATTINY2313");
    b.Panel.Device_List_Text = "AT90S2343";
    EXPECT_EQ(Apply_Device(b.State, Kestrel_Family().Table, "AT90S2343"), nullptr);
    EXPECT_EQ(b.State.Device_ID, "1E910A");
    // The simulated chip has a lock bit set, yet the reading after this select comes back all
    // false.
    b.Model.Chip().Lock[0] = true;
    Select_Device(b.Context());
    EXPECT_EQ(Read_Lock_Bits(b.Context()), (Lock_Bits{false, false, false}));
    EXPECT_EQ(b.Wire(), (test::Lines{"24"}));
}

TEST(Device_Table, Buffer_Size_Labels_Have_At_Least_Four_Digits)
{
    EXPECT_EQ(Buffer_Size_Label(2047), "0000H-07FFH");
    EXPECT_EQ(Buffer_Size_Label(1023), "0000H-03FFH");
    EXPECT_EQ(Buffer_Size_Label(32767), "0000H-7FFFH");
    // 131071 is 1FFFF, five digits: the padding sets a minimum width and does not cut longer
    // values.
    EXPECT_EQ(Buffer_Size_Label(131071), "0000H-1FFFFH");
}

TEST(Device_Table, A_Lock_Reply_Without_Its_Hex_Digits_Is_No_Reading)
{
    // The ATTINY2313's lock byte stands at characters 7 and 8 of the reply.
    for (const char* reply : {"", "Er", "ZZ", "FFFFFF", "FFFFFFF", "FFFFFFZZ"}) {
        sim::Board_Options options;
        options.Bad_Reply_At = 1;
        options.Bad_Reply = reply;
        Board_Bench b(Kestrel_Family(), "ATTINY2313", "ATTINY2313", options);
        EXPECT_EQ(Read_Lock_Bits(b.Context()), std::nullopt) << reply;
    }
}

TEST(Lock_Box_Rules, Boxes_Keep_Bit3_Implies_Bit2_Implies_Bit1)
{
    test::Recording_Panel p;
    p.Set_Lock_Box(3, true);
    EXPECT_TRUE(p.Lock[1] && p.Lock[2] && p.Lock[3]);
    p.Set_Lock_Box(1, false);
    EXPECT_FALSE(p.Lock[1] || p.Lock[2] || p.Lock[3]);
    p.Set_Lock_Box(2, true);
    EXPECT_TRUE(p.Lock[1] && p.Lock[2] && !p.Lock[3]);
    p.Set_Lock_Box(3, true);
    // Clearing box 2 also clears box 3 but keeps box 1.
    p.Set_Lock_Box(2, false);
    EXPECT_TRUE(p.Lock[1] && !p.Lock[2] && !p.Lock[3]);
    p.Set_Lock_Box(3, false);
    // Setting box 1 leaves boxes 2 and 3 clear: the rule only works downward from a higher box.
    p.Set_Lock_Box(1, true);
    EXPECT_TRUE(p.Lock[1] && !p.Lock[2] && !p.Lock[3]);
}

} // namespace
} // namespace kvd
