// The chip routines Kestrel and Osprey share: select, erase, signature, the 8-byte
// block loops, and the lock bits. They neither open program mode nor set status texts.
#pragma once
#include "device_record.h"
#include "program_state.h"

#include <array>
#include <string>

namespace kvd {

class Board_Link;
class Operator_Panel;

// The board wants a moment in program mode before the first chip command.
constexpr int Program_Mode_Pause_Ms = 200;

// The operation texts every program shows in status panel 2, and its result words.
namespace Chip_Texts {
inline const std::string Read_Data_Error = "Read Data Error!!!";
inline const std::string Reading = "Reading .....";
inline const std::string Reading_Complete = "Reading Complete.";
inline const std::string Programming = "Program Chip ...";
inline const std::string Program_Complete = "Program Chip Complete";
inline const std::string Program_Fail = "Program Chip Fail!!!";
inline const std::string Verifying = "Verify ...";
inline const std::string Verify_Complete = "Verify Complete.";
inline const std::string Verify_Fail = "Verify Fail!!!.";
inline const std::string OK = "OK";
inline const std::string ERR = "ERR";
} // namespace Chip_Texts

// What every routine works on: the program's state, the board, the operator and the
// family's table.
struct Chip_Context {
    Program_State& State;
    Board_Link& Link;
    Operator_Panel& Panel;
    Device_Table Table;

    // The row of the device list's current text, or none.
    const Device_Record* Chosen() const;
};

using Lock_Bits = std::array<bool, 3>; // lock bits 1, 2 and 3 set

// Applies the row of text: globals and the five labels. A text with no row changes nothing.
void Apply_Device(Program_State& state, Operator_Panel& panel, const Device_Table& table, const std::string& text);

void Select_Device(const Chip_Context& c);
// The opening of every operation on the board: Select_Device, "03", a 0.2 s pause.
void Enter_Program_Mode(const Chip_Context& c);
// Shows how an operation ended; a success ends with Signal_Success. "OK" or "ERR".
std::string Report_Outcome(const Chip_Context& c, bool done, const std::string& success, const std::string& failure);
// False when the board did not answer at all.
bool Erase_Chip(const Chip_Context& c);
std::string Read_Device_ID(const Chip_Context& c);
bool Blank_Check_Chip(const Chip_Context& c);
// False after "Read Data Error!!!": a block that did not come back as 16 hex digits.
bool Read_Chip(const Chip_Context& c);
bool Program_Chip(const Chip_Context& c);
bool Verify_Chip(const Chip_Context& c);
// The line for the highest ticked lock box: 1407, 1403 or 1401.
bool Write_Lock_Bits(const Chip_Context& c);
Lock_Bits Read_Lock_Bits(const Chip_Context& c);

// One block command at the board's address pointer, for the cells from address up.
// Reading and verifying say "Read Data Error!!!" when no block comes back.
bool Read_Block_Into(const Chip_Context& c, int32_t address);
bool Write_Block_From(const Chip_Context& c, int32_t address);
bool Verify_Block_At(const Chip_Context& c, int32_t address);

// The signature check: a second read when the first does not begin with 1E. Gives the
// reply's first ID_Length characters and whether they are the chosen part's.
struct Signature_Check {
    bool Match;
    std::string Read;
    std::string Expected;
};
Signature_Check Check_Signature(const Chip_Context& c);

// What a change of lock box k does to the others; the panel calls it on every change,
// whoever made it, and a change it makes calls it again.
void Lock_Box_Rule(Operator_Panel& panel, int k, bool ticked);

// The 8-byte blocks from 0 up to bound: how a block loop walks.
inline int32_t Blocks_Up_To(int32_t bound) { return bound < 0 ? 0 : bound / 8 + 1; }

} // namespace kvd
