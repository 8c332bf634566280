#include "device_record.h"

#include "operator_panel.h"
#include "program_state.h"

#include <cstdio>

namespace kvd {

const Device_Record* Find_Device(const Device_Table& table, const std::string& text)
{
    for (const Device_Record& row : table)
        if (text == row.Part_Name)
            return &row;
    return nullptr;
}

std::string Buffer_Size_Label(int32_t max_address)
{
    char digits[16];
    std::snprintf(digits, sizeof digits, "%04X", unsigned(max_address));
    return std::string("0000H-") + digits + "H";
}

Operation_Guard::Operation_Guard(Program_State& state, Operator_Panel& panel)
    : State(state), Panel(panel), Owner(!state.Busy)
{
    if (!Owner)
        return;
    State.Busy = true;
    Panel.Operation_Running(true);
}

Operation_Guard::~Operation_Guard()
{
    if (!Owner)
        return;
    State.Busy = false;
    Panel.Operation_Running(false);
}

} // namespace kvd
