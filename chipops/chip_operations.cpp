#include "chip_operations.h"

#include "board_link.h"
#include "command_set.h"
#include "hex_text.h"
#include "operation_status.h"
#include "operator_dialogs.h"
#include "program_inputs.h"

#include <algorithm>
#include <functional>

namespace kvd {

namespace {

bool Is_Block_Reply(const std::string& reply)
{
    return reply.size() == 16 && std::all_of(reply.begin(), reply.end(), Is_Hex_Char);
}

// A block that did not come back. Once the port has gone the operation's own failure
// says enough: no box per block.
void Block_Missing(const Chip_Context& c)
{
    if (c.Link.Port_Open())
        c.Dialogs.Message_Box(Chip_Texts::Read_Data_Error);
}

// Keeps the block and the board's reply for the reason of the failure; silence is no
// refusal. Always false: the block failed.
bool Refused_Block(const Chip_Context& c, int32_t address, const std::string& reply)
{
    if (!reply.empty())
        c.State.Last_Failure = {address, reply, {}};
    return false;
}

// Program and verify cover 0 to Last_Address, but never more than the part holds.
int32_t Program_Bound(const Program_State& state) { return std::min(state.Last_Address, state.Max_Address); }

// Reset_Address, then one block at a time from 0 up, each moving the progress bar; the
// first block that fails ends the walk. Straight through it runs to bound; paged it
// covers the whole part, each page opened by its Select_Page line, while Cur_Address
// runs on across the pages.
bool Walk_Blocks(const Chip_Context& c, bool paged, int32_t bound, const std::function<bool(int32_t)>& block)
{
    Program_State& s = c.State;
    s.Cur_Address = 0;
    c.Send(Cmd::Reset_Address);
    c.Status.Set_Progress_Max(paged ? s.Max_Address : bound);
    const int pages = paged ? s.Page_Count : 1;
    for (int page = 0; page < pages; ++page) {
        if (paged)
            c.Send(s.Page_Table.at(size_t(page)) + "\r");
        const int32_t last = paged ? s.Cur_Address + s.Page_Size - 1 : bound;
        for (; s.Cur_Address <= last; s.Cur_Address += 8) {
            if (!block(s.Cur_Address))
                return false;
            c.Status.Set_Progress_Value(paged ? s.Cur_Address + 7 : s.Cur_Address);
        }
    }
    return true;
}

// Reads into a copy of the buffer, which replaces the buffer only when every block came
// back: a read that breaks off must not leave a mixture of old and new code to be saved.
bool Read_Walk(const Chip_Context& c, bool paged)
{
    Code_Buffer image = c.State.Code_Buffer;
    const bool done = Walk_Blocks(c, paged, c.State.Max_Address, [&](int32_t address) {
        const std::string reply = c.Send(Cmd::Read_Block);
        if (!Is_Block_Reply(reply)) {
            Block_Missing(c);
            return Refused_Block(c, address, reply);
        }
        for (int32_t i = 0; i < 8; ++i)
            image.Set_Cell(address + i, uint8_t(Hex2_To_Byte(reply.substr(size_t(2 * i), 2))));
        return true;
    });
    if (done)
        c.State.Code_Buffer = std::move(image);
    return done;
}

bool Program_Walk(const Chip_Context& c, bool paged, int32_t bound)
{
    return Walk_Blocks(c, paged, bound, [&](int32_t address) {
        const std::string reply = c.Send(Cmd::Write_Block(c.State.Code_Buffer.Block_Text(address)));
        return reply == Cmd::Ok || Refused_Block(c, address, reply);
    });
}

// Compares block by block, byte by byte as texts (replies are compared exactly). The
// first block that differs ends the walk, as a reply that is no block at all does: the
// rest of the part would tell the operator nothing more about a wrong chip, and on a
// large part at a slow line reading on would cost him minutes per chip.
bool Verify_Walk(const Chip_Context& c, bool paged, int32_t bound)
{
    Verify_Report& report = c.State.Last_Verify;
    report = {};
    const bool walked = Walk_Blocks(c, paged, bound, [&](int32_t address) {
        const std::string reply = c.Send(Cmd::Read_Block);
        if (reply.empty())
            Block_Missing(c);
        if (reply.size() != 16) {
            if (!reply.empty()) {
                report.No_Block_At = address;
                report.Reply = reply;
            }
            return false;
        }
        const std::string expected = c.State.Code_Buffer.Block_Text(address);
        for (size_t i = 0; i < 16; i += 2) {
            if (expected.compare(i, 2, reply, i, 2) == 0)
                continue;
            if (report.First_Difference < 0) {
                report.First_Difference = address + int32_t(i / 2);
                report.File_Byte = expected.substr(i, 2);
                report.Chip_Byte = reply.substr(i, 2);
            }
            ++report.Differing;
        }
        report.Compared += 8;
        return report.Differing == 0;
    });
    return walked;
}

} // namespace

const Device_Record* Chip_Context::Chosen() const { return Find_Device(Table, Inputs.Device_Text()); }

std::string Chip_Context::Send(const std::string& line) const
{
    return Link.Port_Open() ? Link.Send_Command(line) : std::string();
}

const Device_Record* Apply_Device(Program_State& state, const Device_Table& table, const std::string& text)
{
    const Device_Record* row = Find_Device(table, text);
    if (!row)
        return nullptr;
    for (size_t i = 0; i < size_t(row->Page_Count); ++i)
        state.Page_Table.at(i) = std::string("17") + row->Page_Addresses[i];
    state.Page_Count = row->Page_Count;
    state.Page_Size = row->Page_Size;
    state.Device_ID = row->Device_ID;
    state.Max_Address = row->Max_Address;
    state.Tail_Bytes = row->Tail_Bytes;
    return row;
}

std::string Select_Device(const Chip_Context& c)
{
    const Device_Record* row = c.Chosen();
    return row ? c.Send(Cmd::Select_Device(row->Select_Code)) : std::string();
}

bool Enter_Program_Mode(const Chip_Context& c)
{
    // The first line out tells whether anyone is listening.
    const bool selecting = c.Chosen() != nullptr;
    if (selecting && Select_Device(c).empty())
        return false;
    if (c.Send(Cmd::Enter_Program_Mode).empty() && !selecting)
        return false;
    c.Link.Pause(Program_Mode_Pause_Ms);
    return c.Link.Port_Open();
}

Run_Result Report_Outcome(const Chip_Context& c, bool done, const std::string& success, const std::string& failure)
{
    c.Status.Set_Status(2, done ? success : failure);
    if (!done)
        return Run_Result::Failed;
    c.Send(Cmd::Signal_Success);
    return Run_Result::Done;
}

bool Erase_Chip(const Chip_Context& c) { return !c.Send(Cmd::Erase_Device).empty(); }

std::string Read_Device_ID(const Chip_Context& c) { return c.Send(Cmd::Read_Signature); }

bool Blank_Check_Chip(const Chip_Context& c)
{
    return Walk_Blocks(c, false, c.State.Max_Address, [&](int32_t address) {
        const std::string reply = c.Send(Cmd::Blank_Check_Block);
        return reply == Cmd::Ok || Refused_Block(c, address, reply);
    });
}

bool Read_Chip(const Chip_Context& c) { return Read_Walk(c, false); }

bool Program_Chip(const Chip_Context& c)
{
    Program_State& s = c.State;
    if (s.Tail_Bytes > 0)
        s.Last_Address = s.Max_Address - s.Last_Address >= s.Tail_Bytes ? s.Last_Address + s.Tail_Bytes : s.Max_Address;
    return Program_Walk(c, false, Program_Bound(s));
}

bool Verify_Chip(const Chip_Context& c) { return Verify_Walk(c, false, Program_Bound(c.State)); }

bool Read_Pages(const Chip_Context& c)
{
    if (!Read_Walk(c, true))
        return false;
    // A complete paged read leaves program mode at once, before the success signal, so
    // the EEPROM is let go as soon as its last page is in; the dispatcher's closing "04"
    // still follows as after every operation ("04", "07", "04"). The board answers a
    // second "04" like the first, and Harrier has always sent the pair: the wire keeps it.
    c.Send(Cmd::Leave_Program_Mode);
    return true;
}

bool Program_Pages(const Chip_Context& c) { return Program_Walk(c, true, c.State.Max_Address); }

bool Verify_Pages(const Chip_Context& c) { return Verify_Walk(c, true, c.State.Max_Address); }

bool Write_Lock_Bits(const Chip_Context& c)
{
    const uint8_t mask = c.Inputs.Lock_Box(3) ? 0x07 : c.Inputs.Lock_Box(2) ? 0x03 : 0x01;
    const std::string reply = c.Send(Cmd::Write_Lock(mask));
    c.State.Last_Failure.Reply = reply;
    return reply == Cmd::Ok;
}

std::optional<Lock_Bits> Read_Lock_Bits(const Chip_Context& c)
{
    const std::string reply = c.Send(Cmd::Read_Fuse_Lock);
    const Device_Record* row = c.Chosen();
    if (!row)
        return Lock_Bits{false, false, false};
    const bool needs_byte = Lock_Bits_Readable(*row);
    const int16_t byte = Hex2_At(reply, size_t(row->Lock_Position - 1));
    if (needs_byte && byte < 0) {
        c.State.Last_Failure.Reply = reply;
        return std::nullopt; // garbage is no reading
    }
    const uint16_t value = needs_byte ? uint16_t(byte) : 0;
    Lock_Bits bits{};
    for (size_t k = 0; k < 3; ++k) {
        const Lock_Rule& rule = row->Lock_Rules[k];
        const bool bit_is_one = (value >> rule.Bit) & 1;
        switch (rule.Kind) {
        case Lock_Rule_Kind::Bit_Clear: bits[k] = !bit_is_one; break;
        case Lock_Rule_Kind::Bit_Set: bits[k] = bit_is_one; break;
        case Lock_Rule_Kind::Never_Set: bits[k] = false; break;
        case Lock_Rule_Kind::Keep_Box: bits[k] = c.Inputs.Lock_Box(int(k) + 1); break;
        }
    }
    return bits;
}

std::string Verify_Detail(const Verify_Report& report)
{
    const int32_t at = report.First_Difference >= 0 ? report.First_Difference : report.No_Block_At;
    if (at < 0)
        return {};
    const std::string address = Address_To_Hex(at);
    if (report.First_Difference < 0)
        return "at " + address + ": the board answered \"" + report.Reply + "\", not a block";
    return "at " + address + ": file " + report.File_Byte + ", chip " + report.Chip_Byte + " ("
           + "differing bytes in its block: " + std::to_string(report.Differing) + " of 8)";
}

Signature_Check Check_Signature(const Chip_Context& c)
{
    // Every part's signature begins with its maker's code, 1E. A reply without it is no
    // signature (the first read after the program-mode pause can miss the chip), so the
    // chip is asked once more; a second miss is its answer, not a reason to ask forever.
    std::string reply = Read_Device_ID(c);
    if (reply.compare(0, 2, "1E") != 0)
        reply = Read_Device_ID(c);
    const size_t length = c.State.Device_ID.size();
    Signature_Check check;
    check.Read = reply.substr(0, length);
    check.Expected = c.State.Device_ID.substr(0, length);
    check.Match = check.Read == c.State.Device_ID;
    c.State.Last_Failure.Signature = check.Read;
    return check;
}

void Lock_Box_Rule(Program_Inputs& inputs, int k, bool ticked)
{
    if (k == 1 && !ticked) {
        inputs.Set_Lock_Box(2, false);
        inputs.Set_Lock_Box(3, false);
    } else if (k == 2) {
        if (ticked)
            inputs.Set_Lock_Box(1, true);
        else
            inputs.Set_Lock_Box(3, false);
    } else if (k == 3 && ticked) {
        inputs.Set_Lock_Box(1, true);
        inputs.Set_Lock_Box(2, true);
    }
}

} // namespace kvd
