// Osprey's table and its dispatcher's own ways, against the board model.
#include "board_bench.h"
#include "mcs51_table.h"

#include <gtest/gtest.h>

namespace kvd {
namespace {

using test::Board_Bench;
using test::Lines;

// Board_Bench for the Osprey family, with one chip name given twice; the detect-id test below
// builds a Board_Bench directly when the two names must differ.
struct Osprey_Bench : Board_Bench {
    Osprey_Bench(const std::string& chip, sim::Board_Options options = {})
        : Board_Bench(Osprey_Family(), chip, chip, options)
    {
    }
};

TEST(Osprey_Table, Every_Row_Stands_As_Tabled)
{
    // One expected row per part. Each field is compared with the Device_Record at the same index,
    // so the rows must stay in Mcs51_Table's order.
    struct Row {
        const char *Name, *Id;
        int32_t Max;
        const char *Memory, *Pins, *Select;
        int Tail;
        const char* Rules; // per lock bit: K keep, Cn clear bit n, Sn set bit n, N never
    };
    // Package notes: the first seven rows take p20 and the rest take p40, chosen by index at the
    // check below.
    const char* p20 = "Atmel Manufacture , 20 Pin MCS-51 Microcontroller.";
    const char* p40 = "Atmel Manufacture , 40 Pin MCS-51 Microcontroller.";
    const Row table[] = {
        {"AT89C1051", "1E11", 1023, "1 KB", "There are 15 I/O pin and 1 timer.", "010102000000", 0, "K K K"},
        {"AT89C2051", "1E21", 2047, "2 KB", "There are 15 I/O pin and 2 timer.", "010102000000", 0, "K K K"},
        {"AT89C4051", "1E41", 4095, "4 KB", "There are 15 I/O pin and 2 timer.", "010102000000", 0, "K K K"},
        {"AT89S2051", "1E23FF", 2047, "2 KB", "There are 15 I/O pin and 2 timer.", "010104000000", 32, "C0 C1 N"},
        {"AT89S4051", "1E43FF", 4095, "4 KB", "There are 15 I/O pin and 2 timer.", "010104000000", 32, "C0 C1 N"},
        {"AT89LP2052", "1E25FF", 2047, "2 KB", "There are 15 I/O pin and 2 timer.", "010106000000", 32, "C0 C1 N"},
        {"AT89LP4052", "1E45FF", 4095, "4 KB", "There are 15 I/O pin and 2 timer.", "010106000000", 32, "C0 C1 N"},
        {"AT89C51", "1E51FF", 4095, "4 KB", "There are 32 I/O pin and 2 timer.", "010110000000", 0, "K K K"},
        {"AT89C52", "1E52FF", 8191, "8 KB", "There are 32 I/O pin and 3 timer.", "010110000000", 0, "K K K"},
        {"AT89C55", "1E55FF", 20479, "20 KB", "There are 32 I/O pin and 2 timer.", "010110000000", 0, "K K K"},
        {"AT89C55WD", "1E5506", 20479, "20 KB", "There are 32 I/O pin and 3 timer.", "010113000000", 0, "S2 S3 S4"},
        {"AT89C51RC", "1E5107", 32767, "32 KB", "There are 32 I/O pin and 3 timer.", "010113000000", 0, "S2 S3 S4"},
        {"AT89S51", "1E5106", 4095, "4 KB", "There are 32 I/O pin and 3 timer.", "010121000000", 0, "S2 S3 S4"},
        {"AT89S52", "1E5206", 8191, "8 KB", "There are 32 I/O pin and 3 timer.", "010121000000", 0, "S2 S3 S4"},
        {"AT89S53", "1E53", 12287, "12 KB", "There are 32 I/O pin and 3 timer.", "010123000000", 0, "C2 C1 C0"},
        {"AT89S8252", "1E72", 8191, "8 KB", "There are 32 I/O pin and 3 timer.", "010123000000", 0, "C2 C1 C0"},
        {"AT89S8253", "1E73", 12287, "12 KB", "There are 32 I/O pin and 3 timer.", "010124000000", 0, "C0 C1 C2"},
    };
    const Device_Table rows = Mcs51_Table();
    // The count is checked first, so the indexed loop cannot run past either array.
    ASSERT_EQ(rows.Count, std::size(table));
    for (size_t i = 0; i < rows.Count; ++i) {
        const Device_Record& r = rows.Rows[i];
        const Row& t = table[i];
        SCOPED_TRACE(t.Name);
        EXPECT_STREQ(r.Part_Name, t.Name);
        EXPECT_STREQ(r.Device_ID, t.Id);
        EXPECT_EQ(r.Max_Address, t.Max);
        EXPECT_STREQ(r.Memory_Label, t.Memory);
        // `i < 7` holds only while the seven 20-pin parts lead the table; adding a row among them
        // moves this boundary.
        EXPECT_STREQ(r.Package_Note, i < 7 ? p20 : p40);
        EXPECT_STREQ(r.Pin_Note, t.Pins);
        EXPECT_STREQ(r.Select_Code, t.Select);
        EXPECT_EQ(r.Tail_Bytes, t.Tail);
        EXPECT_STREQ(r.Type_Label, "MCS-51");
        EXPECT_STREQ(r.Adapter_Label, "Non");
        EXPECT_EQ(r.Lock_Position, 1);
        EXPECT_EQ(r.Fuse_Window, Fuse_Window::None);
        // Rebuilds the lock rules as the letters in Row's comment, joined by spaces. For example,
        // Bit_Clear 0, Bit_Clear 1, Never_Set gives "C0 C1 N".
        std::string rules;
        for (const Lock_Rule& rule : r.Lock_Rules) {
            if (!rules.empty())
                rules += ' ';
            switch (rule.Kind) {
            case Lock_Rule_Kind::Keep_Box: rules += "K"; break;
            case Lock_Rule_Kind::Never_Set: rules += "N"; break;
            case Lock_Rule_Kind::Bit_Clear: rules += "C" + std::to_string(rule.Bit); break;
            case Lock_Rule_Kind::Bit_Set: rules += "S" + std::to_string(rule.Bit); break;
            }
        }
        EXPECT_EQ(rules, t.Rules);
    }
}

TEST(Osprey_Dispatcher, Read_Lock_Shows_The_Bits_From_Bit3_Down)
{
    struct Case {
        uint8_t Lock_Byte;
        bool Bit1, Bit2, Bit3;
    };
    // AT89S52: lock bits 1, 2, 3 are bits 2, 3, 4 of the byte, set when 1.
    for (const Case& c : {Case{0x1C, true, true, true}, Case{0x18, false, false, false}, Case{0x14, true, false, false}}) {
        Osprey_Bench b("AT89S52");
        for (int k = 0; k < 3; ++k)
            b.Model.Chip().Lock[k] = (c.Lock_Byte >> (k + 2)) & 1;
        // Starts box 1 at the opposite of the expected value, so a read that left the boxes alone
        // would fail.
        b.Panel.Lock[1] = !c.Bit1; // whatever the boxes showed before
        b.Dispatch.Run_Mode(Mode::Read_Lock);
        EXPECT_EQ(b.Wire(), (Lines{"010121000000", "03", "24", "04"}));
        EXPECT_EQ(b.Panel.Lock[1], c.Bit1) << int(c.Lock_Byte);
        EXPECT_EQ(b.Panel.Lock[2], c.Bit2) << int(c.Lock_Byte);
        EXPECT_EQ(b.Panel.Lock[3], c.Bit3) << int(c.Lock_Byte);
        EXPECT_EQ(b.Panel.Status[2], "Read Lock Bit Complete.");
    }
    // With the port closed, the read raises one alert (0) and nothing reaches the wire.
    Osprey_Bench closed("AT89S52");
    closed.Link.Set_Port_Open(false);
    closed.Dispatch.Run_Mode(Mode::Read_Lock);
    EXPECT_EQ(closed.Panel.Alerts, std::vector<int>{0});
    EXPECT_TRUE(closed.Wire().empty());
}

TEST(Osprey_Dispatcher, Lock_Reads_Back_And_Succeeds_At_Once_Where_The_Part_Keeps_The_Boxes)
{
    // AT89C2051's rules are all "K". The wire shows a single 1403 write and one read-back, with no
    // retry loop.
    Osprey_Bench b("AT89C2051");
    b.Panel.Set_Lock_Box(2, true);
    EXPECT_EQ(b.Dispatch.Program_Control("LOCK"), "OK");
    EXPECT_EQ(b.Wire(), (Lines{"010102000000", "03", "1403", "24", "07", "04"}));
    EXPECT_EQ(b.Panel.Status[2], "Lock bit Complete.");
}

TEST(Osprey_Dispatcher, Lock_Bit3_On_A_Part_That_Cannot_Show_It_Fails_After_Ten_Tries)
{
    // AT89S2051's third rule is "N", so box 3 can never read back as set. The 1407 / 24 / 23 round
    // repeats until the limit of ten, then 04 ends it.
    Osprey_Bench b("AT89S2051");
    b.Panel.Set_Lock_Box(3, true);
    EXPECT_EQ(b.Dispatch.Program_Control("LOCK"), "ERR");
    Lines expected{"010104000000", "03"};
    // Builds the ten identical tries the dispatcher is expected to send.
    for (int i = 0; i < 10; ++i)
        expected.insert(expected.end(), {"1407", "24", "23"});
    expected.push_back("04");
    EXPECT_EQ(b.Wire(), expected);
    EXPECT_EQ(b.Panel.Status[2], "Lock bit Fail!!!.");
}

TEST(Osprey_Dispatcher, Detect_Id_Compares_Four_Or_Six_Characters_And_Signals_Only_A_Match)
{
    // AT89S53's id is four characters (1E53), and AT89S51's is six (1E5106). Both must match in
    // full.
    Osprey_Bench four("AT89S53");
    EXPECT_EQ(four.Dispatch.Program_Control("DETECT_ID"), "OK");
    EXPECT_EQ(four.Panel.Status[2], "Device ID = 1E53");
    Osprey_Bench six("AT89S51");
    EXPECT_EQ(six.Dispatch.Program_Control("DETECT_ID"), "OK");
    EXPECT_EQ(six.Panel.Status[2], "Device ID = 1E5106");
    // On a match, 07 follows the 23 read. The mismatch at the end lacks it, so 07 goes out only
    // when the id agrees.
    EXPECT_EQ(six.Wire(), (Lines{"010121000000", "03", "23", "07", "04"}));

    // The two chip names differ. The status shows 1E5206, AT89S52's id in the table, as the id
    // that was not correct.
    Board_Bench wrong(Osprey_Family(), "AT89S52", "AT89S51");
    EXPECT_EQ(wrong.Dispatch.Program_Control("DETECT_ID"), "ERR");
    EXPECT_EQ(wrong.Panel.Status[2], "Device ID = Not Correct Device. [1E5206]");
    EXPECT_EQ(wrong.Wire(), (Lines{"010121000000", "03", "23", "04"}));
}

TEST(Osprey_Dispatcher, Only_The_Four_Small_Flash_Parts_Program_A_Tail)
{
    // AT89S4051 has Tail 32, so Last_Address goes 100 → 132. Each summarised line carries eight FF
    // bytes, so 32 extra bytes show as four more lines: x17 against x13.
    Osprey_Bench tail("AT89S4051");
    tail.Load_Blank();
    tail.State.Last_Address = 100;
    tail.Panel.File_Name_Box = "code.hex";
    EXPECT_EQ(tail.Dispatch.Program_Control("PROGRAM"), "OK");
    EXPECT_EQ(tail.State.Last_Address, 132);
    EXPECT_EQ(tail.Wire_Summary()[3], "11FFFFFFFFFFFFFFFF x17");

    // AT89C52 has Tail 0, so Last_Address stays at 100.
    Osprey_Bench none("AT89C52");
    none.Load_Blank();
    none.State.Last_Address = 100;
    none.Panel.File_Name_Box = "code.hex";
    EXPECT_EQ(none.Dispatch.Program_Control("PROGRAM"), "OK");
    EXPECT_EQ(none.State.Last_Address, 100);
    EXPECT_EQ(none.Wire_Summary()[3], "11FFFFFFFFFFFFFFFF x13");
}

TEST(Osprey_Dispatcher, A_Typed_Name_That_Matches_No_Row_Keeps_The_Last_Part_And_Selects_Nothing)
{
    Osprey_Bench b("AT89S52");
    b.Panel.Device_List_Text = "AT89S99";
    // An unknown name gives nullptr, and the state keeps AT89S52's id and range.
    EXPECT_EQ(Apply_Device(b.State, Osprey_Family().Table, "AT89S99"), nullptr);
    EXPECT_EQ(b.State.Device_ID, "1E5206");
    EXPECT_EQ(b.State.Max_Address, 8191);
    b.Model.Chip().Lock[0] = true;
    b.Dispatch.Run_Mode(Mode::Read_Lock);
    // No select line goes out (the 010121000000 is missing). Although model lock bit 0 is set, no
    // box comes back checked.
    EXPECT_EQ(b.Wire(), (Lines{"03", "24", "04"}));
    EXPECT_FALSE(b.Panel.Lock[1] || b.Panel.Lock[2] || b.Panel.Lock[3]);
}

TEST(Osprey_Dispatcher, Read_Shows_Lock_Bits_From_Bit3_Down_And_Config_Does_Nothing)
{
    Osprey_Bench b("AT89S8253");
    // Box 3 is checked beforehand, so READ must clear it as well as set box 1.
    b.Model.Chip().Lock[0] = true; // lock bit 1 only: bit 0 of the byte clear
    b.Panel.Set_Lock_Box(3, true);
    EXPECT_EQ(b.Dispatch.Program_Control("READ"), "OK");
    EXPECT_TRUE(b.Panel.Lock[1]);
    EXPECT_FALSE(b.Panel.Lock[2] || b.Panel.Lock[3]);
    // Clears the wire, so the empty check below sees only what the toolbar click sends.
    b.Link.Clear_Wire();
    b.Dispatch.Toolbar_Click("tbrConfig");
    // The family has no operation for the config key's mode. The click therefore sends nothing and
    // opens no fuse window.
    EXPECT_FALSE(Osprey_Family().Operations.Find(*Mode_Of_Key("tbrConfig")));
    EXPECT_TRUE(b.Wire().empty());
    EXPECT_TRUE(b.Panel.Fuse_Windows.empty());
}

} // namespace
} // namespace kvd
