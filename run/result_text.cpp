/*
 * Words a board's results for the run's lines. Failure_Reason turns the chip routines' last
 * failure facts into a code and text for each operation. Bytes and Seconds format figures.
 * Fuse_Lines returns the fuse bytes for the line's tail and pushes each byte's named bits into
 * more. Lock_Bits_Text words the three lock boxes.
 */
#include "result_text.h"

#include "command_set.h"
#include "fuse_logic.h"
#include "hex_text.h"
#include "production_text_fill.h"
#include "run_texts.h"

#include <array>
#include <cstdio>

namespace kvd {

namespace T = Run_Texts;

namespace {

// " SPIEN=0": one named bit of a fuse byte.
std::string Bit_Text(const std::string& name, uint8_t byte, int bit)
{
    // Shifts the bit down and masks it: byte 0xDF, bit 5 gives "=0".
    return " " + name + "=" + std::to_string((byte >> bit) & 1);
}

std::string Named_Bits(uint8_t byte, const std::array<const char*, 8>& names)
{
    std::string text;
    // Bits are written from 7 down to 0, skipping bits named "-".
    for (int bit = 7; bit >= 0; --bit)
        if (std::string(names[size_t(bit)]) != "-")
            text += Bit_Text(names[size_t(bit)], byte, bit);
    return text;
}

} // namespace

Failure Failure_Reason(Job_Operation operation, const Program_State& state)
{
    const Failure_Facts& facts = state.Last_Failure;
    switch (operation) {
    case Job_Operation::Blank:
    case Job_Operation::Write:
    case Job_Operation::Read: {
        // A negative block means no block was recorded, so the default Failed with empty text is
        // returned.
        if (facts.Block < 0)
            return {};
        const bool blank = operation == Job_Operation::Blank, write = operation == Job_Operation::Write;
        // Blank gives Not_Blank, Write gives Block_Refused and Read gives Not_A_Block, each with
        // the block address in hex and the board's reply.
        return {blank ? Result_Code::Not_Blank : write ? Result_Code::Block_Refused : Result_Code::Not_A_Block,
                Filled(blank ? T::Not_Blank_At : write ? T::Block_Refused : T::Not_A_Block, Address_To_Hex(facts.Block),
                       facts.Reply)};
    }
    case Job_Operation::Id: return {Result_Code::Wrong_Signature, Filled(T::Wrong_Signature, facts.Signature, state.Device_ID)};
    case Job_Operation::Lock:
        // An empty or Ok reply means the lock command itself was accepted, so the failure lies in
        // reading it back.
        if (facts.Reply.empty() || facts.Reply == Cmd::Ok)
            return {Result_Code::Lock_Not_Read_Back, T::Lock_Not_Read_Back};
        return {Result_Code::Lock_Refused, Filled(T::Lock_Refused, facts.Reply)};
    case Job_Operation::Read_Lock: return {Result_Code::Lock_Unreadable, Filled(T::Lock_Unreadable, facts.Reply)};
    default: return {};
    }
}

std::string Bytes(int32_t count) { return std::to_string(count) + " " + T::Bytes; }

std::string Seconds(double s)
{
    char text[32];
    // One decimal place: 1.46 gives "1.5 s".
    std::snprintf(text, sizeof text, "%.1f s", s);
    return text;
}

std::string Fuse_Lines(const Program_State& state, const Device_Record& part, std::vector<std::string>& more)
{
    // Any other fuse window, including none, takes the three-byte layout below.
    if (part.Fuse_Window == Fuse_Window::frmConfig_AT90S2313) {
        std::string bits;
        for (const Fuse_Bit_Name& f : AT90S2313_Fuse_Bits)
            bits += Bit_Text(f.Name, state.Fuse_Low, f.Bit);
        more.push_back(" " + bits);
        return ", " + T::Fuse_Byte + " " + Hex_Code(state.Fuse_Low);
    }
    const std::array<uint8_t, 3> bytes{state.Fuse_Low, state.Fuse_High, state.Fuse_Extend};
    // ATTINY2313_Fuse_Bytes is indexed in the same low, high, extended order as bytes.
    for (size_t i = 0; i < bytes.size(); ++i)
        more.push_back("  " + std::string(ATTINY2313_Fuse_Bytes[i].Title) + " " + Hex_Code(bytes[i]) + ":"
                       + Named_Bits(bytes[i], ATTINY2313_Fuse_Bytes[i].Bits));
    return ", " + T::Fuse_Low + " " + Hex_Code(bytes[0]) + ", " + T::Fuse_High + " " + Hex_Code(bytes[1]) + ", "
           + T::Fuse_Extended + " " + Hex_Code(bytes[2]);
}

std::string Lock_Bits_Text(const Program_Inputs& inputs)
{
    std::string text;
    for (int k = 1; k <= 3; ++k)
        text += ", " + T::Bit + " " + std::to_string(k) + " " + (inputs.Lock_Box(k) ? T::Bit_Set : T::Bit_Clear);
    return text;
}

} // namespace kvd
