// One suite for every Board_Link: the in-process board model must answer exactly as
// the serial link to kvd738-sim over a real pseudo-terminal does.
#include "board_model.h"
#include "command_set.h"
#include "model_link.h"
#include "recording_com_menu.h"
#include "recording_dialogs.h"
#include "serial_link.h"
#include "sim_process.h"

#include <gtest/gtest.h>

#include <memory>

namespace kvd {
namespace {

// Each implementation owns everything its link needs to stay alive and hands out the link and its
// wire record, so every TEST_P body runs unchanged against both.
class Link_Under_Test {
public:
    virtual ~Link_Under_Test() = default;
    virtual Board_Link& Link() = 0;
    // The lines the board received, without carriage returns.
    virtual std::vector<std::string> Wire() = 0;
};

class Model_Under_Test : public Link_Under_Test {
public:
    // Find_Chip's result is dereferenced, so the chip name must exist. Panel and Model are
    // declared before Model_Link, which refers to both, so they are built first.
    explicit Model_Under_Test(const std::string& chip) : Model(*sim::Find_Chip(chip)), Model_Link(Model, &Panel) {}
    Board_Link& Link() override { return Model_Link; }
    std::vector<std::string> Wire() override { return Model_Link.Wire(); }

private:
    test::Link_Panel Panel;
    sim::Board_Model Model;
    sim::Board_Model_Link Model_Link;
};

class Serial_Under_Test : public Link_Under_Test {
public:
    // Sim is declared first, so the simulator's folder exists before the folder guard takes it.
    // The port opens as COM1. EXPECT rather than ASSERT is used here because this is a
    // constructor.
    explicit Serial_Under_Test(const std::string& chip)
        : Sim({"--chip", QString::fromStdString(chip)}), Folder(Sim.Folder()), Serial(Panel, Panel, 100)
    {
        EXPECT_TRUE(Serial.Open_Com_Port(Cmd::Line_Settings, 1));
    }
    Board_Link& Link() override { return Serial; }
    std::vector<std::string> Wire() override
    {
        std::vector<std::string> lines;
        for (const QString& line : Sim.Lines_Received())
            lines.push_back(line.toStdString());
        return lines;
    }

private:
    test::Sim_Process Sim;
    test::Port_Folder_Guard Folder;
    test::Link_Panel Panel;
    Serial_Link Serial;
};

// Name labels the instantiated tests. Make is a plain function pointer, which the capture-free
// lambdas below convert to.
struct Link_Kind {
    const char* Name;
    std::unique_ptr<Link_Under_Test> (*Make)(const std::string& chip);
};

class Board_Link_Contract : public ::testing::TestWithParam<Link_Kind> {
protected:
    std::unique_ptr<Link_Under_Test> Make(const std::string& chip) { return GetParam().Make(chip); }
};

TEST_P(Board_Link_Contract, The_Board_Identifies_Itself_And_Its_Firmware)
{
    auto under_test = Make("AT90S2313");
    Board_Link& link = under_test->Link();
    EXPECT_TRUE(link.Port_Open());
    EXPECT_EQ(link.Send_Command(Cmd::Identify), Cmd::Identity_Text);
    EXPECT_FALSE(link.Send_Command(Cmd::Read_Version).empty());
    EXPECT_EQ(link.Send_Command(Cmd::Read_Signature), "1E9101");
    // Identify, read version and read signature go on the wire as "90", "91" and "23".
    EXPECT_EQ(under_test->Wire(), (std::vector<std::string>{"90", "91", "23"}));
}

TEST_P(Board_Link_Contract, A_Block_Loop_Puts_Its_Lines_On_The_Wire_In_Order_And_Reads_Back_What_It_Wrote)
{
    auto under_test = Make("AT90S2313");
    Board_Link& link = under_test->Link();
    link.Send_Command(Cmd::Select_Device("010201000000"));
    link.Send_Command(Cmd::Enter_Program_Mode);
    link.Pause(10);
    EXPECT_EQ(link.Send_Command(Cmd::Erase_Device), "Ok");
    link.Send_Command(Cmd::Reset_Address);
    EXPECT_EQ(link.Send_Command(Cmd::Write_Block("0001020304050607")), "Ok");
    EXPECT_EQ(link.Send_Command(Cmd::Write_Block("08090A0B0C0D0E0F")), "Ok");
    link.Send_Command(Cmd::Reset_Address);
    EXPECT_EQ(link.Send_Command(Cmd::Read_Block), "0001020304050607");
    EXPECT_EQ(link.Send_Command(Cmd::Read_Block), "08090A0B0C0D0E0F");
    EXPECT_EQ(link.Send_Command(Cmd::Blank_Check_Block), "Ok");
    link.Send_Command(Cmd::Leave_Program_Mode);
    // The Cmd calls map in order to select, "03", erase "10", reset "160000", two "11" writes,
    // reset, two "22" reads, blank check "28" and leave "04". Pause puts nothing on the wire.
    EXPECT_EQ(under_test->Wire(),
              (std::vector<std::string>{"010201000000", "03", "10", "160000", "110001020304050607",
                                        "1108090A0B0C0D0E0F", "160000", "22", "22", "28", "04"}));
}

// Writing 0F over F0 reads back as 00, since F0 AND 0F is 00. The next block was never written, so
// it reads as FF.
TEST_P(Board_Link_Contract, Flash_Only_Loses_Ones_Until_It_Is_Erased)
{
    auto under_test = Make("AT89S52");
    Board_Link& link = under_test->Link();
    link.Send_Command(Cmd::Reset_Address);
    link.Send_Command(Cmd::Write_Block("F0F0F0F0F0F0F0F0"));
    link.Send_Command(Cmd::Reset_Address);
    link.Send_Command(Cmd::Write_Block("0F0F0F0F0F0F0F0F"));
    link.Send_Command(Cmd::Reset_Address);
    EXPECT_EQ(link.Send_Command(Cmd::Read_Block), "0000000000000000");
    EXPECT_EQ(link.Send_Command(Cmd::Read_Block), "FFFFFFFFFFFFFFFF");
}

TEST_P(Board_Link_Contract, Lock_Bits_Read_Back_In_The_Parts_Own_Layout_And_Guard_The_Code)
{
    auto under_test = Make("AT89S52");
    Board_Link& link = under_test->Link();
    EXPECT_EQ(link.Send_Command(Cmd::Read_Fuse_Lock), "00");
    EXPECT_EQ(link.Send_Command(Cmd::Write_Lock(0x07)), "Ok");
    // Writing 0x07 reads back as 0x1C, which is 0x07 shifted left by two. While the lock is set a
    // write is refused with "Er", and erasing clears the lock to 00.
    EXPECT_EQ(link.Send_Command(Cmd::Read_Fuse_Lock), "1C");
    link.Send_Command(Cmd::Reset_Address);
    EXPECT_EQ(link.Send_Command(Cmd::Write_Block("0000000000000000")), "Er");
    EXPECT_EQ(link.Send_Command(Cmd::Erase_Device), "Ok");
    EXPECT_EQ(link.Send_Command(Cmd::Read_Fuse_Lock), "00");
}

TEST_P(Board_Link_Contract, An_Eeprom_Page_Byte_Picks_The_Block_The_Pointer_Runs_In)
{
    auto under_test = Make("AT24LC08B");
    Board_Link& link = under_test->Link();
    // Data written under page byte A2 is not visible under A0, but it reads back once A2 is chosen
    // again.
    EXPECT_EQ(link.Send_Command(Cmd::Select_Page(0xA2)), "Ok");
    link.Send_Command(Cmd::Reset_Address);
    EXPECT_EQ(link.Send_Command(Cmd::Write_Block("1122334455667788")), "Ok");
    link.Send_Command(Cmd::Select_Page(0xA0));
    link.Send_Command(Cmd::Reset_Address);
    EXPECT_EQ(link.Send_Command(Cmd::Read_Block), "FFFFFFFFFFFFFFFF");
    link.Send_Command(Cmd::Select_Page(0xA2));
    link.Send_Command(Cmd::Reset_Address);
    EXPECT_EQ(link.Send_Command(Cmd::Read_Block), "1122334455667788");
    // An EEPROM has no signature, lock or erase.
    EXPECT_EQ(link.Send_Command(Cmd::Read_Signature), "Er");
    EXPECT_EQ(link.Send_Command(Cmd::Erase_Device), "Er");
}

// Each TEST_P runs twice, once per kind, and each run is named after the Name field.
INSTANTIATE_TEST_SUITE_P(
    Both_Links, Board_Link_Contract,
    ::testing::Values(
        Link_Kind{"Board_Model",
                  [](const std::string& chip) -> std::unique_ptr<Link_Under_Test> {
                      return std::make_unique<Model_Under_Test>(chip);
                  }},
        Link_Kind{"Serial_Link_To_Simulator",
                  [](const std::string& chip) -> std::unique_ptr<Link_Under_Test> {
                      return std::make_unique<Serial_Under_Test>(chip);
                  }}),
    [](const ::testing::TestParamInfo<Link_Kind>& info) { return std::string(info.param.Name); });

} // namespace
} // namespace kvd
