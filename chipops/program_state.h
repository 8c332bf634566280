// The state of one program: its buffer and bounds and the chosen part's globals.
#pragma once
#include "code_buffer.h"

#include <array>
#include <string>

namespace kvd {

class Operation_Status;

// How the last verify went: the first byte that differed, and how many bytes of its
// block did.
struct Verify_Report {
    int32_t First_Difference = -1; // none
    std::string File_Byte, Chip_Byte;
    int32_t Differing = 0;
    int32_t Compared = 0; // bytes, up to the block that differed
    // A reply that was no block at all, and the block it stood for.
    int32_t No_Block_At = -1; // none
    std::string Reply;
};

// What the routines learned of an operation that failed, for a reason in words: the
// block the board refused and its reply (the reply alone for the lock bits), the
// signature read. The windows show their own texts; the command line says these.
struct Failure_Facts {
    int32_t Block = -1; // none
    std::string Reply;
    std::string Signature;
};

struct Program_State : Buffer_State {
    std::string Device_ID;
    int16_t Tail_Bytes = 0;
    uint8_t Fuse_Low = 0, Fuse_High = 0, Fuse_Extend = 0;
    // Serial EEPROMs: the Select_Page line of each page.
    std::array<std::string, 8> Page_Table;
    int16_t Page_Count = 0;
    int32_t Page_Size = 0;
    Verify_Report Last_Verify;
    Failure_Facts Last_Failure;
    // An operation or exchange is under way: nothing else may talk to the board.
    bool Busy = false;
};

// Marks the state busy for its lifetime and tells the status; refuses when already busy.
class Operation_Guard {
public:
    Operation_Guard(Program_State& state, Operation_Status& status);
    ~Operation_Guard();
    Operation_Guard(const Operation_Guard&) = delete;
    Operation_Guard& operator=(const Operation_Guard&) = delete;
    bool Refused() const { return !Owner; }

private:
    Program_State& State;
    Operation_Status& Status;
    bool Owner;
};

} // namespace kvd
