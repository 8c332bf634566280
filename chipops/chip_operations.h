// The chip routines every program shares: select, erase, signature, the 8-byte block
// walks (straight through or page by page), and the lock bits. They neither open
// program mode nor set status texts, except where a routine says so.
#pragma once
#include "device_record.h"
#include "program_state.h"

#include <array>
#include <optional>
#include <string>

namespace kvd {

class Board_Link;
class Operation_Status;
class Operator_Dialogs;
class Program_Inputs;

// The board wants a moment in program mode before the first chip command.
constexpr int Program_Mode_Pause_Ms = 200;

// The operation texts every program shows in status panel 2.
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
} // namespace Chip_Texts

// How an operation ended.
enum class Run_Result { Done, Failed };

// What every routine works on: the program's state, the board, the operator and the
// family's table.
struct Chip_Context {
    Program_State& State;
    Board_Link& Link;
    Operator_Dialogs& Dialogs;
    Operation_Status& Status;
    Program_Inputs& Inputs;
    Device_Table Table;

    // The row of the device list's current text, or none.
    const Device_Record* Chosen() const;
    // One exchange; "" without a word on the wire once the port has gone, so that a
    // board unplugged mid-operation fails it instead of raising an alert per line.
    std::string Send(const std::string& line) const;
};

using Lock_Bits = std::array<bool, 3>; // lock bits 1, 2 and 3 set

// Applies the row of text to the globals and gives the row, whose labels the window
// shows. A text with no row changes nothing and gives none.
const Device_Record* Apply_Device(Program_State& state, const Device_Table& table, const std::string& text);

// Sends the chosen part's line and gives the reply; sends nothing for a text with no row.
std::string Select_Device(const Chip_Context& c);
// The opening of every operation on the board: Select_Device, "03", a 0.2 s pause.
// False when the board said nothing to the first of them or the port went away:
// there is no point in a block loop of time-outs.
bool Enter_Program_Mode(const Chip_Context& c);
// Shows how an operation ended; a success ends with Signal_Success.
Run_Result Report_Outcome(const Chip_Context& c, bool done, const std::string& success, const std::string& failure);
// False when the board did not answer at all.
bool Erase_Chip(const Chip_Context& c);
std::string Read_Device_ID(const Chip_Context& c);
bool Blank_Check_Chip(const Chip_Context& c);
// The blocks from 0 to Max_Address. The buffer takes them only when every block came
// back as 16 hex digits; otherwise "Read Data Error!!!" and the buffer stays as it was.
bool Read_Chip(const Chip_Context& c);
bool Program_Chip(const Chip_Context& c);
// Compares the blocks up to Last_Address (with Program_Chip's bound) and stops at the
// first block that differs; where and how it differed goes into State.Last_Verify.
bool Verify_Chip(const Chip_Context& c);

// The same over a serial EEPROM's pages: always the whole part, each page opened by its
// Select_Page line. A complete read ends with its own Leave_Program_Mode.
bool Read_Pages(const Chip_Context& c);
bool Program_Pages(const Chip_Context& c);
bool Verify_Pages(const Chip_Context& c);

// The line for the highest ticked lock box: 1407, 1403 or 1401.
bool Write_Lock_Bits(const Chip_Context& c);
// Nothing when the reply lacks the hex digits the part's rules need.
std::optional<Lock_Bits> Read_Lock_Bits(const Chip_Context& c);

// "at 0x0123: file 3C, chip FF (differing bytes in its block: 2 of 8)": where a failed
// verify first differed, or where the board's reply was no block ("at 0x0000: the
// board answered "Er", not a block"); "" when it found neither.
std::string Verify_Detail(const Verify_Report& report);

// The signature check: a second read when the first does not begin with 1E. Gives the
// reply's first characters (as many as the part's Device_ID has) and whether they match.
struct Signature_Check {
    bool Match;
    std::string Read;
    std::string Expected;
};
Signature_Check Check_Signature(const Chip_Context& c);

// What a change of lock box k does to the others; the window calls it on every change,
// whoever made it, and a change it makes calls it again.
void Lock_Box_Rule(Program_Inputs& inputs, int k, bool ticked);

// The 8-byte blocks from 0 up to bound: how a block loop walks.
inline int32_t Blocks_Up_To(int32_t bound) { return bound < 0 ? 0 : bound / 8 + 1; }

} // namespace kvd
