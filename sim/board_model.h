// The KVD-738 board in software: one chip in the socket, or none, and one reply line per
// command line.
#pragma once
#include "chip_facts.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kvd::sim {

struct Board_Options {
    std::string Identity = "KVD";
    std::string Version = "KVD-738 firmware 2.1";
    int No_Reply_At = 0;  // the Nth command gets no reply (0: never)
    int Bad_Reply_At = 0; // the Nth command gets a wrong reply (0: never)
    std::string Bad_Reply = "Er"; // what that wrong reply says
    std::string Refused;          // every command that begins with it gets Bad_Reply and does nothing ("": none)
    bool Lower_Case = false;
};

// The chip's own state, open to tests that want to set or inspect it; no memory at all
// while the socket is empty.
struct Chip_State {
    std::vector<uint8_t> Memory;
    bool Lock[3] = {false, false, false}; // lock bits 1 to 3 programmed
    uint8_t Fuse[3] = {0xFF, 0xFF, 0xFF}; // low, high, extended
    std::string Signature;
};

class Board_Model {
public:
    explicit Board_Model(const Chip_Facts& chip, Board_Options options = {});
    // A board with nothing in its socket.
    explicit Board_Model(Board_Options options = {});

    // line without its carriage return; nothing when the board stays silent.
    std::optional<std::string> Handle_Line(const std::string& line);

    // Puts a chip of the part into the socket as it comes from the factory: erased,
    // unlocked, its fuses as shipped. Whatever was in the socket is gone.
    void Insert(const Chip_Facts& chip);
    void Remove();
    // The part in the socket, or nullptr when it is empty.
    const Chip_Facts* In_Socket() const { return Socket ? &*Socket : nullptr; }
    Chip_State& Chip() { return State; }
    const Chip_State& Chip() const { return State; }
    uint8_t Lock_Byte() const;

private:
    std::string Reply_To(const std::string& line);
    std::string Read_Block();
    std::string Write_Block(const std::string& digits);
    std::string Blank_Check_Block();
    std::string Fuse_Lock_Reply() const;
    std::string Write_Fuse(const std::string& digits);
    // The memory index the address pointer stands for, or -1 past the chip's end.
    int32_t Effective_Address(int32_t offset) const;
    // The byte held offset past the address pointer (FF in an empty socket), or -1 past
    // the chip's end.
    int16_t Cell(int32_t offset) const;
    std::string Hex(const std::string& upper) const;

    std::optional<Chip_Facts> Socket;
    Board_Options Options;
    Chip_State State;
    int32_t Pointer = 0;
    uint8_t Page = 0xA0;
    int Count = 0;
};

} // namespace kvd::sim
