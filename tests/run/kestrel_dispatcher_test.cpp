// Kestrel's operations against the board model: the wire lines in order, the status
// texts and the results.
#include "avr_table.h"
#include "board_bench.h"
#include "dispatcher_texts.h"
#include "fuse_logic.h"
#include "image_file.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kvd {
namespace {

using test::Board_Bench;
using test::Lines;

// Board bench for the Kestrel family. The first name is the chip the board model holds and the
// second is the part selected, so two different names stage a wrong part. The options make the
// board give no reply, or a bad one, at a counted wire line.
struct Kestrel_Bench : Board_Bench {
    explicit Kestrel_Bench(const std::string& chip = "AT90S2313", const std::string& part = "AT90S2313",
                           sim::Board_Options options = {})
        : Board_Bench(Kestrel_Family(), chip, part, options)
    {
    }
};

TEST(Kestrel_Dispatcher, A_Blank_Chip_Passes_Block_By_Block)
{
    Kestrel_Bench b;
    EXPECT_EQ(b.Dispatch.Program_Control("BLANK"), "OK");
    // Wire_Summary folds repeated lines into "x N". Here 256 blank checks of "28" cover the part's
    // 2048 bytes in 8-byte blocks, and the run ends in "07" then "04", the pair that closes an
    // operation that succeeded.
    EXPECT_EQ(b.Wire_Summary(), (Lines{"010201000000", "03", "160000", "28 x256", "07", "04"}));
    EXPECT_EQ(b.Panel.Status[2], "Blank Chip.");
    EXPECT_EQ(b.Panel.Progress_Value, 2040);
}

TEST(Kestrel_Dispatcher, Blank_Check_Stops_At_The_First_Block_That_Is_Not_Blank)
{
    Kestrel_Bench b;
    b.Model.Chip().Memory[33] = 0x00; // in the fifth block
    EXPECT_EQ(b.Dispatch.Program_Control("BLANK"), "ERR");
    // Address 33 lies in block 33 / 8 = 4, counting from zero. So the fifth "28" fails, no later
    // block is checked, and "07" is left out before "04".
    EXPECT_EQ(b.Wire_Summary(), (Lines{"010201000000", "03", "160000", "28 x5", "04"}));
    EXPECT_EQ(b.Panel.Status[2], "Not Blank Chip!!!.");
}

TEST(Kestrel_Dispatcher, Programming_Stops_At_A_Block_The_Board_Refuses_And_Leaves_Without_Success)
{
    sim::Board_Options options;
    options.Bad_Reply_At = 6; // select, 03, 160000, then the third Write_Block
    Kestrel_Bench b("AT90S2313", "AT90S2313", options);
    b.Load_Blank();
    EXPECT_EQ(b.Dispatch.Program_Control("PROGRAM"), "ERR");
    const Lines wire = b.Wire_Summary();
    // Five entries: select, "03", "160000", the three writes folded into one, and the closing "04"
    // with no "07" before it.
    EXPECT_EQ(wire.size(), 5u);
    EXPECT_EQ(wire[3], "11FFFFFFFFFFFFFFFF x3");
    EXPECT_EQ(wire.back(), "04");
    EXPECT_EQ(b.Panel.Status[2], "Program Chip Fail!!!");
}

TEST(Kestrel_Dispatcher, Lock_Writes_The_Highest_Ticked_Level_Or_Nothing)
{
    struct Case {
        bool Bit1, Bit2, Bit3;
        Lines Wire;
        std::string Status;
    };
    // Only the highest ticked box decides the byte after "14": box 1 gives 01, box 2 gives 03, and
    // box 3 gives 07 whatever box 2 holds. With no box ticked no "14" or "07" is sent, yet the
    // mode still answers OK.
    const Case cases[] = {
        {false, false, false, {"010201000000", "03", "04"}, "Non lock bit setting."},
        {true, false, false, {"010201000000", "03", "1401", "07", "04"}, "Lock bit Complete."},
        {true, true, false, {"010201000000", "03", "1403", "07", "04"}, "Lock bit Complete."},
        {true, false, true, {"010201000000", "03", "1407", "07", "04"}, "Lock bit Complete."},
    };
    for (const Case& c : cases) {
        Kestrel_Bench b;
        b.Panel.Lock[1] = c.Bit1;
        b.Panel.Lock[2] = c.Bit2;
        b.Panel.Lock[3] = c.Bit3;
        EXPECT_EQ(b.Dispatch.Program_Control("LOCK"), "OK");
        EXPECT_EQ(b.Wire(), c.Wire);
        EXPECT_EQ(b.Panel.Status[2], c.Status);
    }
}

TEST(Kestrel_Dispatcher, Detect_Id_Signals_Success_Only_For_The_Expected_Part)
{
    Kestrel_Bench right("ATTINY2313", "ATTINY2313");
    EXPECT_EQ(right.Dispatch.Program_Control("DETECT_ID"), "OK");
    EXPECT_EQ(right.Wire(), (Lines{"010214000000", "03", "23", "07", "04"}));
    EXPECT_EQ(right.Panel.Status[2], "Device ID = 1E910A");

    // A blank signature makes the dispatcher send "23" a second time before it gives up. The
    // status shows the text that was read, and the wire closes without "07".
    Kestrel_Bench blank("ATTINY2313", "ATTINY2313");
    blank.Model.Chip().Signature = "FFFFFF";
    EXPECT_EQ(blank.Dispatch.Program_Control("DETECT_ID"), "ERR");
    EXPECT_EQ(blank.Wire(), (Lines{"010214000000", "03", "23", "23", "04"}));
    EXPECT_EQ(blank.Panel.Status[2], "Device ID = Not Correct Device. [FFFFFF]");
}

TEST(Kestrel_Dispatcher, Read_Fills_The_Buffer_And_Shows_The_Lock_Bits_Through_The_Box_Rules)
{
    Kestrel_Bench b;
    b.Model.Chip().Lock[0] = b.Model.Chip().Lock[1] = true; // bits 7 and 6 of the byte clear
    // Box 3 is ticked beforehand and must be cleared by the read, which shows that READ sets all
    // three boxes from the chip instead of only ticking some.
    b.Panel.Lock[3] = true;
    EXPECT_EQ(b.Dispatch.Program_Control("READ"), "OK");
    EXPECT_EQ(b.Wire_Summary(), (Lines{"010201000000", "03", "160000", "22 x256", "24", "07", "04"}));
    EXPECT_EQ(b.Panel.Status[2], "Reading Complete.");
    EXPECT_TRUE(b.Panel.Lock[1]);
    EXPECT_TRUE(b.Panel.Lock[2]);
    EXPECT_FALSE(b.Panel.Lock[3]);
    EXPECT_EQ(b.State.Code_Buffer.Cell_Text(2047), "FF"); // lock bit 2 hides the code
    // After a full read Last_Address is the part's last byte: 256 blocks × 8 − 1 = 2047.
    EXPECT_EQ(b.State.Last_Address, 2047);

    // Sending "10", the line ERASE puts on the wire, straight to the model clears the lock bits.
    // The next read then sees the real byte and leaves every box unticked.
    b.Model.Handle_Line("10");
    b.Model.Chip().Memory[2047] = 0x5A;
    EXPECT_EQ(b.Dispatch.Program_Control("READ"), "OK");
    EXPECT_EQ(b.State.Code_Buffer.Cell_Text(2047), "5A");
    EXPECT_FALSE(b.Panel.Lock[1] || b.Panel.Lock[2] || b.Panel.Lock[3]);
}

TEST(Kestrel_Dispatcher, A_Read_Error_Is_Reported_As_One_And_Leaves_The_Buffer_As_It_Was)
{
    for (const bool silent : {true, false}) {
        sim::Board_Options options;
        (silent ? options.No_Reply_At : options.Bad_Reply_At) = 5; // the second Read_Block
        Kestrel_Bench b("AT90S2313", "AT90S2313", options);
        b.State.Code_Buffer.Set_Cell(8, 0x42);
        EXPECT_EQ(b.Dispatch.Program_Control("READ"), "ERR");
        EXPECT_EQ(b.Wire_Summary(), (Lines{"010201000000", "03", "160000", "22 x2", "04"}));
        // Exactly one message, so the failure is not reported again for each block.
        EXPECT_EQ(b.Panel.Messages, Lines{"Read Data Error!!!"});
        EXPECT_EQ(b.Panel.Status[2], "Read Data Error!!!");
        EXPECT_EQ(b.State.Code_Buffer.Cell_Text(0), ""); // the first block, read, is not taken either
        EXPECT_EQ(b.State.Code_Buffer.Cell_Text(8), "42");
    }
}

TEST(Kestrel_Dispatcher, Erase_That_Gets_No_Reply_Fails)
{
    sim::Board_Options options;
    options.No_Reply_At = 3;
    Kestrel_Bench silent("AT90S2313", "AT90S2313", options);
    EXPECT_EQ(silent.Dispatch.Program_Control("ERASE"), "ERR");
    EXPECT_EQ(silent.Wire(), (Lines{"010201000000", "03", "10", "04"}));
    EXPECT_EQ(silent.Panel.Status[2], "Erase Device Fail!!!.");

    // The same bench without faults shows that the OK path adds only "07" before "04".
    Kestrel_Bench answered;
    EXPECT_EQ(answered.Dispatch.Program_Control("ERASE"), "OK");
    EXPECT_EQ(answered.Wire(), (Lines{"010201000000", "03", "10", "07", "04"}));
    EXPECT_EQ(answered.Panel.Status[2], "Erase Device Complete.");
}

TEST(Kestrel_Dispatcher, Every_Board_Mode_Without_A_Port_Alerts_And_Sends_Nothing)
{
    for (const char* mode : {"READ", "ERASE", "BLANK", "PROGRAM", "VERIFY", "LOCK", "CONFIG", "DETECT_ID"}) {
        Kestrel_Bench b;
        // With the port closed, every board mode must fail before its select line: one alert with
        // code 0 and an empty wire.
        b.Link.Set_Port_Open(false);
        EXPECT_EQ(b.Dispatch.Program_Control(mode), "ERR") << mode;
        EXPECT_EQ(b.Panel.Alerts, std::vector<int>{0}) << mode;
        EXPECT_TRUE(b.Wire().empty()) << mode;
    }
}

TEST(Kestrel_Dispatcher, Load_And_Save_Need_No_Port)
{
    // Save and load touch only the temporary file and the buffer, so both succeed with the port
    // closed.
    QTemporaryDir dir;
    Kestrel_Bench b;
    b.Link.Set_Port_Open(false);
    const std::string file = dir.filePath("out.hex").toStdString();
    // Save_Names and Open_Names queue the names the dialogs return. With the queue empty, the
    // dialog counts as cancelled.
    b.Panel.Save_Names.push_back(file);
    EXPECT_EQ(b.Dispatch.Program_Control("SAVE"), "OK");
    EXPECT_EQ(b.Panel.Status[2], "Save file complete");
    b.Panel.Open_Names.push_back(file);
    EXPECT_EQ(b.Dispatch.Program_Control("LOAD"), "OK");
    EXPECT_EQ(b.Panel.File_Name_Box, file);
    EXPECT_EQ(b.State.Last_Address, 2047);
    // Status is cleared so the check below sees only what the cancelled save writes: its opening
    // text stays, and no completion follows.
    b.Panel.Status[2] = "";
    EXPECT_EQ(b.Dispatch.Program_Control("SAVE"), "OK"); // the dialog cancelled
    EXPECT_EQ(b.Panel.Status[2], "Saving File .....");
    EXPECT_TRUE(b.Wire().empty());
    EXPECT_TRUE(b.Panel.Alerts.empty());
}

TEST(Kestrel_Dispatcher, Program_Extends_By_The_Tail_But_Never_Past_The_Part)
{
    struct Case {
        // Last is Last_Address before programming, Then is its value afterwards, and Blocks is the
        // count of 8-byte writes.
        int32_t Last, Then, Blocks;
    };
    // The tail adds 32 bytes. 100 becomes 132, and bytes 0..132 take ceil(133 / 8) = 17 blocks;
    // 132 becomes 164, so 165 bytes take 21 blocks. 2030 + 32 and 3000 are both clamped to 2047,
    // which takes 256 blocks.
    for (const Case& c : {Case{100, 132, 17}, Case{132, 164, 21}, Case{2030, 2047, 256}, Case{3000, 2047, 256}}) {
        Kestrel_Bench b;
        b.State.Last_Address = c.Last;
        // Program_Chip is called on the context directly, so the wire holds only its own lines,
        // with no select, "03", "07" or "04".
        EXPECT_TRUE(Program_Chip(b.Context())) << c.Last;
        EXPECT_EQ(b.State.Last_Address, c.Then) << c.Last;
        EXPECT_EQ(b.Wire_Summary().back(), "11FFFFFFFFFFFFFFFF x" + std::to_string(c.Blocks)) << c.Last;
    }
    // Without a tail a file larger than the part is cut at the part's end, and so is verify.
    Kestrel_Bench b;
    // With Tail_Bytes at 0 and a last address past the part, program and verify both still stop
    // after block 256.
    b.State.Tail_Bytes = 0;
    b.State.Last_Address = 5000;
    EXPECT_TRUE(Program_Chip(b.Context()));
    EXPECT_TRUE(Verify_Chip(b.Context()));
    EXPECT_EQ(b.Wire_Summary(), (Lines{"160000", "11FFFFFFFFFFFFFFFF x256", "160000", "22 x256"}));
}

TEST(Kestrel_Dispatcher, Nothing_Is_Sent_While_Another_Operation_Runs)
{
    Kestrel_Bench b;
    // With Busy set, the dispatcher, Auto_Program and a fuse read all refuse without sending a
    // line. The fuse read's refusal is an empty string, not its failure text.
    b.State.Busy = true;
    EXPECT_EQ(b.Dispatch.Program_Control("ERASE"), "ERR");
    EXPECT_EQ(b.Dispatch.Auto_Program(), Run_Result::Failed);
    Fuses_AT90S2313 boxes;
    EXPECT_EQ(Read_Fuse_AVR(b.Context(), boxes), "");
    EXPECT_TRUE(b.Wire().empty());
}

TEST(Kestrel_Dispatcher, Auto_Program_With_A_Wrong_Part_Stops_After_Detect_Id_With_Nothing_Erased)
{
    // The board holds an ATTINY2313 while an AT90S2313 is selected, so the signature that "23"
    // reads is the ATTINY2313's.
    Kestrel_Bench b("ATTINY2313", "AT90S2313");
    b.Model.Chip().Memory[0] = 0x12;
    for (Auto_Step step : {Auto_Step::Detect_ID, Auto_Step::Erase_Chip, Auto_Step::Program_Code, Auto_Step::Verify_Code})
        b.Panel.Steps[step] = true;
    EXPECT_EQ(b.Dispatch.Auto_Program(), Run_Result::Failed);
    // Auto_Program stops after a single "23" and closes with "04" and no "07". Unlike DETECT_ID
    // run alone, it does not send "23" a second time.
    EXPECT_EQ(b.Wire(), (Lines{"010201000000", "03", "23", "04"}));
    EXPECT_EQ(b.Panel.Status[2], "Device ID = Not Correct Device. [1E910A]");
    // Memory[0] keeps its 0x12, which shows that the ticked erase never ran.
    EXPECT_EQ(b.Model.Chip().Memory[0], 0x12);
}

TEST(Kestrel_Dispatcher, Auto_Program_Leaves_The_Chip_Equal_To_The_File_And_Locked)
{
    QTemporaryDir dir;
    Kestrel_Bench b;
    b.Model.Chip().Memory.assign(2048, 0x00); // programmed before: only an erase clears it
    const std::string file = std::string(KVD_FIXTURES) + "/blink_avr.hex";
    b.Panel.File_Name_Box = file;
    // The fixture is loaded before the run and File_Name_Box names the same file, so any reload
    // during the run reads it again.
    ASSERT_TRUE(Load_Image_File(b.State, b.Panel, b.Panel, file));
    for (Auto_Step step : {Auto_Step::Detect_ID, Auto_Step::Erase_Chip, Auto_Step::Blank_Check,
                           Auto_Step::Program_Code, Auto_Step::Verify_Code, Auto_Step::Lock_Bit})
        b.Panel.Steps[step] = true;
    // Ticking box 2 through Set_Lock_Box leads to both chip lock bits 0 and 1 being set once the
    // run has finished.
    b.Panel.Set_Lock_Box(2, true);
    EXPECT_EQ(b.Dispatch.Auto_Program(), Run_Result::Done);
    EXPECT_EQ(b.Panel.Status[2], "Lock bit Complete.");
    // All 2048 chip bytes must equal the buffer, so the erase has undone the zeros written before.
    for (int32_t a = 0; a < 2048; ++a)
        ASSERT_EQ(b.Model.Chip().Memory[size_t(a)], b.State.Code_Buffer.Cell_Byte(a)) << a;
    EXPECT_TRUE(b.Model.Chip().Lock[0]);
    EXPECT_TRUE(b.Model.Chip().Lock[1]);
    // Six brackets, each closed with "07" and "04".
    EXPECT_EQ(std::count(b.Wire().begin(), b.Wire().end(), "07"), 6);
    EXPECT_EQ(std::count(b.Wire().begin(), b.Wire().end(), "04"), 6);
}

TEST(Kestrel_Dispatcher, Programming_Over_Code_Without_An_Erase_Fails_Its_Verify)
{
    Kestrel_Bench b;
    for (int32_t a = 0; a < 2048; ++a)
        b.State.Code_Buffer.Set_Cell(a, uint8_t(a));
    b.Model.Chip().Memory.assign(2048, 0x0F);
    b.Panel.File_Name_Box = "loaded.hex";
    b.State.Last_Address = 2047;
    EXPECT_EQ(b.Dispatch.Program_Control("PROGRAM"), "OK");
    // PROGRAM still answers OK. VERIFY reports the first differing address, 0x0010, where 0x10 &
    // 0x0F = 0x00. In the block 0x10..0x17 every byte keeps only its low bits, 0x00..0x07, so all
    // 8 differ.
    EXPECT_EQ(b.Dispatch.Program_Control("VERIFY"), "ERR");
    // Flash only loses ones: 0F under the counting bytes; the first 16 bytes fit in it.
    EXPECT_EQ(b.Panel.Status[2], "Verify Fail!!!. at 0x0010: file 10, chip 00 (differing bytes in its block: 8 of 8)");
}

TEST(Kestrel_Dispatcher, A_Failed_Reload_Stops_Auto_Program_Before_Anything_Is_Written)
{
    Kestrel_Bench b;
    // The file name points nowhere, so the reload before programming fails. The run stops with one
    // message before any select line.
    b.Panel.File_Name_Box = "/no/such/file.hex";
    b.Panel.Steps[Auto_Step::Program_Code] = true;
    EXPECT_EQ(b.Dispatch.Auto_Program(), Run_Result::Failed);
    EXPECT_EQ(b.Panel.Messages, Lines{"Error to open file."});
    EXPECT_TRUE(b.Wire().empty());
}

TEST(Kestrel_Dispatcher, Config_Opens_The_Parts_Fuse_Window_Inside_Program_Mode)
{
    Kestrel_Bench b("ATTINY2313", "ATTINY2313");
    Fuses_ATTINY2313 boxes;
    // The callback runs when the fuse window opens and reads the fuses while CONFIG's bracket is
    // still open. Its own "03", "24" and "04" therefore sit inside the outer select, "03" and
    // "04".
    b.Panel.On_Fuse_Window = [&](Fuse_Window) { Read_Fuse_ATTINY2313(b.Context(), boxes); };
    EXPECT_EQ(b.Dispatch.Program_Control("CONFIG"), "OK");
    EXPECT_EQ(b.Panel.Fuse_Windows, std::vector<Fuse_Window>{Fuse_Window::frmConfig_ATTINY2313});
    // CONFIG answers OK, yet its wire has no "07".
    EXPECT_EQ(b.Wire(), (Lines{"010214000000", "03", "03", "24", "04", "04"}));
}

TEST(Kestrel_Dispatcher, Toolbar_Keys_Map_To_Their_Mode_Words)
{
    // The mode word a key sends in Kestrel: none for a key without one or for a mode
    // Kestrel does not offer.
    auto mode_of_key = [](const char* key) {
        const std::optional<Mode> mode = Mode_Of_Key(key);
        return mode && Kestrel_Family().Operations.Find(*mode) ? Mode_Word(*mode) : std::string();
    };
    // An empty key and tbrViewCode both give the empty string, whether for lack of a mode or for
    // lack of a Kestrel operation.
    const std::pair<const char*, const char*> keys[] = {
        {"tbrLoad", "LOAD"},       {"tbrSave", "SAVE"},     {"tbrRead", "READ"},   {"tbrBlank", "BLANK"},
        {"tbrErase", "ERASE"},     {"tbrProgram", "PROGRAM"}, {"tbrVerify", "VERIFY"}, {"tbrLock", "LOCK"},
        {"tbrConfig", "CONFIG"}, {"tbrDetect_ID", "DETECT_ID"}, {"", ""},            {"tbrViewCode", ""},
    };
    for (const auto& [key, mode] : keys)
        EXPECT_EQ(mode_of_key(key), mode) << key;
}

} // namespace
} // namespace kvd
