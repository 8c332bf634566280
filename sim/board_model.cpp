/*
 * Simulates the board's replies to command lines for a chip in the socket or for an empty socket.
 * Handle_Line counts each line, applies the fault options and otherwise passes the line to
 * Reply_To. Reply_To splits off a two-character code and sends each command to a helper. The block
 * commands work on eight bytes at Pointer and advance it by 8 only when they succeed. For EEPROMs,
 * Effective_Address also uses Page to pick a block. Insert and Remove replace Socket and State
 * together, so Memory always matches the part in the socket, or is empty when there is none.
 */
#include "board_model.h"

#include "hex_text.h"

#include <algorithm>
#include <cctype>

namespace kvd::sim {

namespace {
// The only two status replies. Every refusal below is Refused.
const std::string Accepted = "Ok";
const std::string Refused = "Er";
// With no chip in the socket every data line floats high, so all the board reads is FF,
// in the widest layout its readers take: three signature bytes, four fuse and lock bytes.
const std::string Empty_Signature = "FFFFFF";
const std::string Empty_Fuse_Lock = "FFFFFFFF";

// An empty text passes this check, so "15" with no digits still reaches Write_Fuse, which refuses
// a length of 0 for any chip.
bool Is_Hex(const std::string& text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return Is_Hex_Char(c); });
}
} // namespace

Board_Model::Board_Model(const Chip_Facts& chip, Board_Options options) : Options(std::move(options))
{
    Insert(chip);
}

Board_Model::Board_Model(Board_Options options) : Options(std::move(options)) {}

void Board_Model::Insert(const Chip_Facts& chip)
{
    // Only the chip is reset here. Pointer, Page and Count keep their values across Insert and
    // Remove.
    Socket = chip;
    State = Chip_State{};
    // Memory gets one byte per byte of the part, all FF, which is also the value Blank_Check_Block
    // tests for.
    State.Memory.assign(size_t(chip.Size), 0xFF);
    State.Signature = chip.Signature;
    if (chip.Kind == Chip_Kind::AT90S2313)
        State.Fuse[0] = 0xFE; // SPIEN programmed, FSTRT not
    if (chip.Kind == Chip_Kind::ATTINY2313) {
        // The three bytes go into Fuse in its order: low, high, extended.
        State.Fuse[0] = 0x64;
        State.Fuse[1] = 0xDF;
        State.Fuse[2] = 0xFF;
    }
}

void Board_Model::Remove()
{
    Socket.reset();
    // Memory is now empty, so each reader checks Socket before it indexes Memory.
    State = Chip_State{};
}

std::optional<std::string> Board_Model::Handle_Line(const std::string& line)
{
    // Count goes up before the Refused check, so a refused line still uses up its number for
    // No_Reply_At and Bad_Reply_At. Because Count is at least 1 here, a setting of 0 never
    // matches.
    ++Count;
    if (!Options.Refused.empty() && line.rfind(Options.Refused, 0) == 0)
        return Options.Bad_Reply;
    // Reply_To runs before the silence and bad-reply checks, so the command still takes effect.
    // For example, with No_Reply_At 3 a third line "22" advances Pointer by 8 and returns nothing.
    // When both settings name the same line, silence wins.
    std::string reply = Reply_To(line);
    if (Count == Options.No_Reply_At)
        return std::nullopt;
    if (Count == Options.Bad_Reply_At)
        return Options.Bad_Reply;
    return reply;
}

uint8_t Board_Model::Lock_Byte() const
{
    if (!Socket)
        return 0xFF;
    const Lock_Layout& layout = Socket->Lock;
    // Example: with layout Low_0_1 and lock bit 1 programmed, FF loses bit 0 and gives FE. With
    // High_2_3_4 and lock bits 1 and 2 programmed, 00 gains 04 and 08 and gives 0C.
    uint8_t byte = layout.Active_Low ? 0xFF : 0x00;
    for (int k = 0; k < 3; ++k) {
        // Bits numbered -1 are skipped, so the Unreadable layout always reads FF.
        if (layout.Bit[k] < 0 || !State.Lock[k])
            continue;
        const auto mask = uint8_t(1u << layout.Bit[k]);
        byte = layout.Active_Low ? uint8_t(byte & ~mask) : uint8_t(byte | mask);
    }
    return byte;
}

std::string Board_Model::Hex(const std::string& upper) const
{
    // Only replies that pass through here are lower-cased. Identity and Version go out as given.
    if (!Options.Lower_Case)
        return upper;
    std::string lower = upper;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return lower;
}

std::string Board_Model::Reply_To(const std::string& line)
{
    if (line.size() < 2)
        return Refused;
    const std::string code = line.substr(0, 2), args = line.substr(2);
    // The board cannot tell an empty socket: it accepts every chip command there as it
    // would for a chip of any family, and nothing it writes sticks.
    const bool eeprom = Socket && Socket->Kind == Chip_Kind::EEPROM;
    // The ten digits are checked but neither used nor stored.
    if (code == "01")
        return args.size() == 10 && Is_Hex(args) ? Accepted : Refused;
    if ((code == "03" || code == "04" || code == "07") && args.empty())
        return Accepted;
    // On an EEPROM, "10" does not match here and falls through to the final Refused.
    if (code == "10" && args.empty() && !eeprom) {
        std::fill(State.Memory.begin(), State.Memory.end(), uint8_t(0xFF));
        std::fill(std::begin(State.Lock), std::end(State.Lock), false);
        return Accepted;
    }
    if (code == "11" && args.size() == 16 && Is_Hex(args))
        return Write_Block(args);
    if (code == "14" && args.size() == 2 && Is_Hex(args) && !eeprom) {
        // Bits 0 to 2 of the mask program lock bits 1 to 3. This only sets them; only erase ("10")
        // clears them. With an empty socket the loop does not run, yet the reply is still
        // Accepted.
        const int16_t mask = Hex2_To_Byte(args);
        for (int k = 0; k < 3 && Socket; ++k)
            if (mask & (1 << k))
                State.Lock[k] = true;
        return Accepted;
    }
    if (code == "15" && Is_Hex(args))
        return Write_Fuse(args);
    // The four digits are checked but ignored: Pointer goes to 0 whatever they say.
    if (code == "16" && args.size() == 4 && Is_Hex(args)) {
        Pointer = 0;
        return Accepted;
    }
    if (code == "17" && args.size() == 2 && Is_Hex(args) && (eeprom || !Socket)) {
        Page = uint8_t(Hex2_To_Byte(args));
        return Accepted;
    }
    // From here on, every command takes no arguments.
    if (!args.empty())
        return Refused;
    if (code == "22")
        return Read_Block();
    if (code == "23" && !eeprom)
        return Hex(Socket ? State.Signature : Empty_Signature);
    if (code == "24" && !eeprom)
        return Hex(Fuse_Lock_Reply());
    if (code == "28" && !eeprom)
        return Blank_Check_Block();
    if (code == "90")
        return Options.Identity;
    if (code == "91")
        return Options.Version;
    return Refused;
}

int32_t Board_Model::Effective_Address(int32_t offset) const
{
    if (Socket->Kind != Chip_Kind::EEPROM) {
        const int32_t address = Pointer + offset;
        return address < Socket->Size ? address : -1;
    }
    // The page byte picks the block; the pointer addresses within the word space.
    const int32_t block = std::max(0, (Page - 0xA0) / 2);
    const int32_t address = block * Socket->Word_Space + (Pointer + offset) % Socket->Word_Space;
    return address % Socket->Size;
}

int16_t Board_Model::Cell(int32_t offset) const
{
    if (!Socket)
        return 0xFF;
    const int32_t address = Effective_Address(offset);
    // The result is int16_t so that a stored FF stays distinct from -1 past the chip's end.
    return address < 0 ? int16_t(-1) : int16_t(State.Memory[size_t(address)]);
}

std::string Board_Model::Read_Block()
{
    // Lock bit 2 keeps the code from being read out.
    const bool hidden = Socket && Socket->Kind != Chip_Kind::EEPROM && State.Lock[1];
    std::string digits;
    for (int32_t i = 0; i < 8; ++i) {
        const int16_t byte = Cell(i);
        // One byte past the end refuses the whole block and leaves Pointer unmoved. For example,
        // on a 2048-byte chip with Pointer at 2044, Cell(4) is -1.
        if (byte < 0)
            return Refused;
        digits += Byte_To_Hex2(hidden ? 0xFF : uint8_t(byte));
    }
    Pointer += 8;
    return Hex(digits);
}

std::string Board_Model::Write_Block(const std::string& digits)
{
    // An empty socket accepts the write and moves Pointer, but stores nothing.
    if (!Socket) {
        Pointer += 8;
        return Accepted;
    }
    const bool eeprom = Socket->Kind == Chip_Kind::EEPROM;
    if (!eeprom && State.Lock[0])
        return Refused;
    // Only the last byte is checked, so the block is written whole or not at all.
    if (Effective_Address(7) < 0)
        return Refused;
    for (int32_t i = 0; i < 8; ++i) {
        const auto byte = uint8_t(Hex2_To_Byte(digits.substr(size_t(2 * i), 2)));
        uint8_t& cell = State.Memory[size_t(Effective_Address(i))];
        // Flash only turns ones into zeros until it is erased.
        cell = eeprom ? byte : uint8_t(cell & byte);
    }
    Pointer += 8;
    return Accepted;
}

std::string Board_Model::Blank_Check_Block()
{
    // Bytes past the end come back as -1 and fail the test. An empty socket reads FF everywhere
    // and passes.
    for (int32_t i = 0; i < 8; ++i)
        if (Cell(i) != 0xFF)
            return Refused;
    Pointer += 8;
    return Accepted;
}

std::string Board_Model::Fuse_Lock_Reply() const
{
    if (!Socket)
        return Empty_Fuse_Lock;
    switch (Socket->Kind) {
    case Chip_Kind::AT90S2313:
        // One byte: lock bits in bits 7 and 6, the two fuses below them.
        return Byte_To_Hex2(uint8_t((State.Fuse[0] & 0x3F) | (Lock_Byte() & 0xC0)));
    case Chip_Kind::ATTINY2313:
        return Byte_To_Hex2(State.Fuse[0]) + Byte_To_Hex2(State.Fuse[1]) + Byte_To_Hex2(State.Fuse[2])
               + Byte_To_Hex2(Lock_Byte());
    default:
        return Byte_To_Hex2(Lock_Byte());
    }
}

std::string Board_Model::Write_Fuse(const std::string& digits)
{
    if (!Socket)
        return digits.size() == 2 || digits.size() == 6 ? Accepted : Refused;
    if (Socket->Kind == Chip_Kind::AT90S2313 && digits.size() == 2) {
        const auto byte = uint8_t(Hex2_To_Byte(digits));
        // Only bits 0 and 5 take the written value. For example, writing 00 over FE gives DE.
        State.Fuse[0] = uint8_t((State.Fuse[0] & ~0x21) | (byte & 0x21));
        return Accepted;
    }
    if (Socket->Kind == Chip_Kind::ATTINY2313 && digits.size() == 6) {
        for (size_t i = 0; i < 3; ++i)
            State.Fuse[i] = uint8_t(Hex2_To_Byte(digits.substr(2 * i, 2)));
        return Accepted;
    }
    return Refused;
}

} // namespace kvd::sim
