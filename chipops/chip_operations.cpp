#include "chip_operations.h"

#include "board_link.h"
#include "command_set.h"
#include "hex_text.h"
#include "operator_panel.h"

#include <algorithm>
#include <functional>

namespace kvd {

namespace {

bool Is_Block_Reply(const std::string& reply)
{
    return reply.size() == 16 && std::all_of(reply.begin(), reply.end(), Is_Hex_Char);
}

// Program and verify cover 0 to Last_Address, but never more than the part holds.
int32_t Program_Bound(const Program_State& state) { return std::min(state.Last_Address, state.Max_Address); }

// Reset_Address, then one block from 0 up to bound, each moving the progress bar;
// the first block that fails ends the walk.
bool Walk_Blocks(const Chip_Context& c, int32_t bound, const std::function<bool(int32_t)>& block)
{
    Program_State& s = c.State;
    s.Cur_Address = 0;
    c.Link.Send_Command(Cmd::Reset_Address);
    c.Panel.Set_Progress_Max(bound);
    for (s.Cur_Address = 0; s.Cur_Address <= bound; s.Cur_Address += 8) {
        if (!block(s.Cur_Address))
            return false;
        c.Panel.Set_Progress_Value(s.Cur_Address);
    }
    return true;
}

} // namespace

const Device_Record* Chip_Context::Chosen() const { return Find_Device(Table, Panel.Device_Text()); }

void Apply_Device(Program_State& state, Operator_Panel& panel, const Device_Table& table, const std::string& text)
{
    const Device_Record* row = Find_Device(table, text);
    if (!row)
        return;
    for (int i = 0; i < row->Page_Count; ++i)
        state.Page_Table[i] = std::string("17") + row->Page_Addresses[i];
    state.Page_Count = row->Page_Count;
    state.Page_Size = row->Page_Size;
    state.Device_ID = row->Device_ID;
    state.Max_Address = row->Max_Address;
    state.Tail_Bytes = row->Tail_Bytes;
    panel.Set_Device_Labels({row->Type_Label, row->Memory_Label, Buffer_Size_Label(row->Max_Address),
                             row->Adapter_Label, std::string(row->Package_Note) + row->Pin_Note});
}

void Select_Device(const Chip_Context& c)
{
    if (const Device_Record* row = c.Chosen())
        c.Link.Send_Command(Cmd::Select_Device(row->Select_Code));
}

void Enter_Program_Mode(const Chip_Context& c)
{
    Select_Device(c);
    c.Link.Send_Command(Cmd::Enter_Program_Mode);
    c.Link.Pause(Program_Mode_Pause_Ms);
}

std::string Report_Outcome(const Chip_Context& c, bool done, const std::string& success, const std::string& failure)
{
    c.Panel.Set_Status(2, done ? success : failure);
    if (!done)
        return Chip_Texts::ERR;
    c.Link.Send_Command(Cmd::Signal_Success);
    return Chip_Texts::OK;
}

bool Erase_Chip(const Chip_Context& c) { return !c.Link.Send_Command(Cmd::Erase_Device).empty(); }

std::string Read_Device_ID(const Chip_Context& c) { return c.Link.Send_Command(Cmd::Read_Signature); }

bool Read_Block_Into(const Chip_Context& c, int32_t address)
{
    const std::string reply = c.Link.Send_Command(Cmd::Read_Block);
    if (!Is_Block_Reply(reply)) {
        c.Panel.Message_Box(Chip_Texts::Read_Data_Error);
        return false;
    }
    for (int32_t i = 0; i < 8; ++i)
        c.State.Code_Buffer.Set_Cell(address + i, uint8_t(Hex2_To_Byte(reply.substr(size_t(2 * i), 2))));
    return true;
}

bool Write_Block_From(const Chip_Context& c, int32_t address)
{
    return c.Link.Send_Command(Cmd::Write_Block(c.State.Code_Buffer.Block_Text(address))) == Cmd::Ok;
}

bool Verify_Block_At(const Chip_Context& c, int32_t address)
{
    const std::string reply = c.Link.Send_Command(Cmd::Read_Block);
    if (reply.empty()) {
        c.Panel.Message_Box(Chip_Texts::Read_Data_Error);
        return false;
    }
    return reply == c.State.Code_Buffer.Block_Text(address);
}

bool Blank_Check_Chip(const Chip_Context& c)
{
    return Walk_Blocks(c, c.State.Max_Address,
                       [&](int32_t) { return c.Link.Send_Command(Cmd::Blank_Check_Block) == Cmd::Ok; });
}

bool Read_Chip(const Chip_Context& c)
{
    return Walk_Blocks(c, c.State.Max_Address, [&](int32_t address) { return Read_Block_Into(c, address); });
}

bool Program_Chip(const Chip_Context& c)
{
    Program_State& s = c.State;
    if (s.Tail_Bytes > 0)
        s.Last_Address = s.Max_Address - s.Last_Address >= s.Tail_Bytes ? s.Last_Address + s.Tail_Bytes : s.Max_Address;
    return Walk_Blocks(c, Program_Bound(s), [&](int32_t address) { return Write_Block_From(c, address); });
}

bool Verify_Chip(const Chip_Context& c)
{
    return Walk_Blocks(c, Program_Bound(c.State), [&](int32_t address) { return Verify_Block_At(c, address); });
}

bool Write_Lock_Bits(const Chip_Context& c)
{
    const uint8_t mask = c.Panel.Lock_Box(3) ? 0x07 : c.Panel.Lock_Box(2) ? 0x03 : 0x01;
    return c.Link.Send_Command(Cmd::Write_Lock(mask)) == Cmd::Ok;
}

Lock_Bits Read_Lock_Bits(const Chip_Context& c)
{
    const std::string reply = c.Link.Send_Command(Cmd::Read_Fuse_Lock);
    const Device_Record* row = c.Chosen();
    if (!row)
        return {false, false, false};
    const size_t at = size_t(row->Lock_Position - 1);
    const int16_t byte = Hex2_To_Byte(at < reply.size() ? std::string_view(reply).substr(at, 2) : std::string_view());
    // A missing byte reads as all ones.
    const uint16_t value = byte < 0 ? 0xFFFF : uint16_t(byte);
    Lock_Bits bits{};
    for (int k = 0; k < 3; ++k) {
        const Lock_Rule& rule = row->Lock_Rules[k];
        const bool bit_is_one = (value >> rule.Bit) & 1;
        switch (rule.Kind) {
        case Lock_Rule_Kind::Bit_Clear: bits[size_t(k)] = !bit_is_one; break;
        case Lock_Rule_Kind::Bit_Set: bits[size_t(k)] = bit_is_one; break;
        case Lock_Rule_Kind::Never_Set: bits[size_t(k)] = false; break;
        case Lock_Rule_Kind::Keep_Box: bits[size_t(k)] = c.Panel.Lock_Box(k + 1); break;
        }
    }
    return bits;
}

Signature_Check Check_Signature(const Chip_Context& c)
{
    std::string reply = Read_Device_ID(c);
    if (reply.compare(0, 2, "1E") != 0)
        reply = Read_Device_ID(c);
    // Every row's ID_Length is the length of its Device_ID, the one in force.
    const size_t length = c.State.Device_ID.size();
    Signature_Check check;
    check.Read = reply.substr(0, length);
    check.Expected = c.State.Device_ID.substr(0, length);
    check.Match = check.Read == c.State.Device_ID;
    return check;
}

void Lock_Box_Rule(Operator_Panel& panel, int k, bool ticked)
{
    if (k == 1 && !ticked) {
        panel.Set_Lock_Box(2, false);
        panel.Set_Lock_Box(3, false);
    } else if (k == 2) {
        if (ticked)
            panel.Set_Lock_Box(1, true);
        else
            panel.Set_Lock_Box(3, false);
    } else if (k == 3 && ticked) {
        panel.Set_Lock_Box(1, true);
        panel.Set_Lock_Box(2, true);
    }
}

} // namespace kvd
