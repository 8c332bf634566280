// The state of one program: its buffer and bounds and the chosen part's globals.
#pragma once
#include "code_buffer.h"

#include <string>

namespace kvd {

struct Program_State : Buffer_State {
    std::string Device_ID;
    int16_t Tail_Bytes = 0;
    uint8_t Fuse_Low = 0, Fuse_High = 0, Fuse_Extend = 0;
    // Serial EEPROMs: the Select_Page line of each page.
    std::string Page_Table[11];
    int16_t Page_Count = 0;
    int32_t Page_Size = 0;
    // An operation or exchange is under way: nothing else may talk to the board.
    bool Busy = false;
};

// Marks the state busy for its lifetime and tells the panel; refuses when already busy.
class Operation_Guard {
public:
    Operation_Guard(Program_State& state, class Operator_Panel& panel);
    ~Operation_Guard();
    bool Refused() const { return !Owner; }

private:
    Program_State& State;
    Operator_Panel& Panel;
    bool Owner;
};

} // namespace kvd
