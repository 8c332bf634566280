/*
 * Reads and writes the fuse bytes of Kestrel's two parts, converting between checkbox rows and
 * bytes in which a programmed bit reads 0. Every read and write first passes an Operation_Guard,
 * so it does nothing while another operation runs. Every exchange then goes through Fuse_Exchange,
 * and the bytes are kept in the shared chip state. A fuse command goes on the wire only when the
 * chosen device text matches the part. For any other part the program-mode exchange still runs,
 * and the result is reported as complete. The windows in fuse_windows.cpp call these functions and
 * copy the boxes back to their checkboxes.
 */
#include "fuse_logic.h"

#include "board_link.h"
#include "command_set.h"
#include "hex_text.h"
#include "operation_status.h"
#include "operator_dialogs.h"
#include "program_inputs.h"

namespace kvd {

namespace {

// Bit positions in the ATTINY2313 high byte, matching the names at the same indices in
// ATTINY2313_Fuse_Bytes.
constexpr int SPIEN_High_Bit = 5, RSTDISBL_Bit = 0, DWEN_Bit = 7;

// "03", the pause, the command, "04": the reply to the command. Without a port, or
// once it has gone, one alert and nothing on the wire.
std::string Fuse_Exchange(const Chip_Context& c, const std::string& command)
{
    // Checked before anything is sent, so a missing port gives one alert and no traffic.
    if (!c.Link.Port_Open()) {
        c.Dialogs.Show_Alert(0);
        return {};
    }
    // Enter and leave are both sent even when command is empty. An exchange for another part
    // therefore still toggles program mode, and the empty reply is returned.
    c.Send(Cmd::Enter_Program_Mode);
    c.Link.Pause(Program_Mode_Pause_Ms);
    const std::string reply = command.empty() ? std::string() : c.Send(command);
    c.Send(Cmd::Leave_Program_Mode);
    return reply;
}

// Starts from all ones and clears each ticked bit. For example, ticks at indices 0 and 5 give 0xFF
// & ~0x01 & ~0x20 = 0xDE.
uint8_t Byte_Of(const std::array<bool, 8>& ticked)
{
    uint8_t byte = 0xFF;
    for (int i = 0; i < 8; ++i)
        if (ticked[size_t(i)])
            byte = uint8_t(byte & ~(1u << i));
    return byte;
}

// Undoes Byte_Of: 0xDE has 0 at bits 0 and 5, so exactly those two boxes come out ticked.
void Boxes_Of(uint8_t byte, std::array<bool, 8>& ticked)
{
    for (int i = 0; i < 8; ++i)
        ticked[size_t(i)] = !((byte >> i) & 1);
}

// An exact text comparison with the operator's device choice.
bool Chosen_Is(const Chip_Context& c, const char* part) { return c.Inputs.Device_Text() == part; }

} // namespace

// Two hex digits for a byte, as the write command carries them.
std::string Hex_Code(uint8_t Ascii_Code) { return Byte_To_Hex2(Ascii_Code); }

std::string Read_Fuse_AVR(const Chip_Context& c, Fuses_AT90S2313& boxes)
{
    Operation_Guard guard(c.State, c.Status);
    // A refused guard returns "", so the window leaves its label and boxes as they are.
    if (guard.Refused())
        return {};
    const std::string reply = Fuse_Exchange(c, Cmd::Read_Fuse_Lock);
    // The exchange has already run, but for another part the reply is not parsed and success is
    // reported.
    if (!Chosen_Is(c, "AT90S2313"))
        return Fuse_Texts::Read_Complete;
    const int16_t byte = Hex2_At(reply, 0);
    // Hex2_At gives a negative value when the reply holds no byte there; the state and the boxes
    // then stay unchanged.
    if (byte < 0)
        return Fuse_Texts::Read_Fail;
    c.State.Fuse_Low = uint8_t(byte);
    // A box is ticked when its bit reads 0; the positions come from AT90S2313_Fuse_Bits (bits 0
    // and 5).
    boxes.SPIEN = !((byte >> AT90S2313_Fuse_Bits[0].Bit) & 1);
    boxes.FSTRT = !((byte >> AT90S2313_Fuse_Bits[1].Bit) & 1);
    return Fuse_Texts::Read_Complete;
}

std::string Read_Fuse_ATTINY2313(const Chip_Context& c, Fuses_ATTINY2313& boxes)
{
    Operation_Guard guard(c.State, c.Status);
    if (guard.Refused())
        return {};
    const std::string reply = Fuse_Exchange(c, Cmd::Read_Fuse_Lock);
    if (!Chosen_Is(c, "ATTINY2313"))
        return Fuse_Texts::Read_Complete;
    // The reply carries the low, high and extended bytes as hex pairs at offsets 0, 2 and 4. All
    // three must parse before any of them is stored.
    const int16_t low = Hex2_At(reply, 0), high = Hex2_At(reply, 2), extend = Hex2_At(reply, 4);
    if (low < 0 || high < 0 || extend < 0)
        return Fuse_Texts::Read_Fail;
    c.State.Fuse_Low = uint8_t(low);
    c.State.Fuse_High = uint8_t(high);
    c.State.Fuse_Extend = uint8_t(extend);
    Boxes_Of(c.State.Fuse_Low, boxes.Low);
    Boxes_Of(c.State.Fuse_High, boxes.High);
    Boxes_Of(c.State.Fuse_Extend, boxes.Extend);
    return Fuse_Texts::Read_Complete;
}

// The boxes are local and thrown away; only the bytes written into the state outlast the call.
std::string Read_Fuses(const Chip_Context& c, Fuse_Window kind)
{
    switch (kind) {
    case Fuse_Window::frmConfig_AT90S2313: {
        Fuses_AT90S2313 boxes;
        return Read_Fuse_AVR(c, boxes);
    }
    case Fuse_Window::frmConfig_ATTINY2313: {
        Fuses_ATTINY2313 boxes;
        return Read_Fuse_ATTINY2313(c, boxes);
    }
    case Fuse_Window::None: break;
    }
    return {};
}

Fuse_Write_Result Write_Fuse_AVR(const Chip_Context& c, const Fuses_AT90S2313& boxes)
{
    Operation_Guard guard(c.State, c.Status);
    if (guard.Refused())
        return Fuse_Write_Result::Cancelled;
    // Unused bits stay 1. For example, SPIEN ticked and FSTRT not gives 0xFF & ~0x01 = 0xFE.
    uint8_t byte = 0xFF;
    if (boxes.SPIEN)
        byte &= uint8_t(~(1u << AT90S2313_Fuse_Bits[0].Bit));
    if (boxes.FSTRT)
        byte &= uint8_t(~(1u << AT90S2313_Fuse_Bits[1].Bit));
    const bool ours = Chosen_Is(c, "AT90S2313");
    // An unticked SPIEN is put to the operator, and only for the chosen part.
    if (ours && !boxes.SPIEN && !c.Dialogs.Confirm(Fuse_Texts::Confirm_Lockout))
        return Fuse_Write_Result::Cancelled;
    c.State.Fuse_Low = byte;
    const std::string reply = Fuse_Exchange(c, ours ? Cmd::Write_Fuse(Byte_To_Hex2(byte)) : std::string());
    // For another part nothing was sent, and the result is Complete; for the part itself, only a
    // reply equal to Cmd::Ok counts as success.
    return !ours || reply == Cmd::Ok ? Fuse_Write_Result::Complete : Fuse_Write_Result::Fail;
}

Fuse_Write_Result Write_Fuse_ATTINY2313(const Chip_Context& c, const Fuses_ATTINY2313& boxes)
{
    Operation_Guard guard(c.State, c.Status);
    if (guard.Refused())
        return Fuse_Write_Result::Cancelled;
    const bool ours = Chosen_Is(c, "ATTINY2313");
    // A lockout is SPIEN unticked, or RSTDISBL or DWEN ticked.
    const bool lockout = !boxes.High[SPIEN_High_Bit] || boxes.High[RSTDISBL_Bit] || boxes.High[DWEN_Bit];
    if (ours && lockout && !c.Dialogs.Confirm(Fuse_Texts::Confirm_Lockout))
        return Fuse_Write_Result::Cancelled;
    std::string command;
    if (ours) {
        c.State.Fuse_Low = Byte_Of(boxes.Low);
        c.State.Fuse_High = Byte_Of(boxes.High);
        c.State.Fuse_Extend = Byte_Of(boxes.Extend);
        // The six hex digits are in the order low, high, extended, the same offsets the read
        // parses.
        command = Cmd::Write_Fuse(Hex_Code(c.State.Fuse_Low) + Hex_Code(c.State.Fuse_High) + Hex_Code(c.State.Fuse_Extend));
    }
    const std::string reply = Fuse_Exchange(c, command);
    return !ours || reply == Cmd::Ok ? Fuse_Write_Result::Complete : Fuse_Write_Result::Fail;
}

std::string Write_Status(Fuse_Write_Result result)
{
    switch (result) {
    case Fuse_Write_Result::Complete: return Fuse_Texts::Write_Complete;
    case Fuse_Write_Result::Fail: return Fuse_Texts::Write_Fail;
    // A cancelled write maps to "", which tells the window to keep its label.
    case Fuse_Write_Result::Cancelled: break;
    }
    return {};
}

} // namespace kvd
