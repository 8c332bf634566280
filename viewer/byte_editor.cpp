/*
 * Edit_Byte refuses an address outside the buffer, or any address while State.Busy is set, without
 * asking. Otherwise it asks again until the answer is empty or exactly two hex digits after
 * upper-casing.
 */
#include "byte_editor.h"

#include "hex_text.h"
#include "operator_dialogs.h"
#include "program_state.h"

#include <algorithm>
#include <cctype>

namespace kvd {

std::string Edit_Byte(Program_State& state, Operator_Dialogs& dialogs, int address, const std::string& shown)
{
    if (!Code_Buffer::In_Range(address) || state.Busy)
        return {};
    for (;;) {
        std::string answer = dialogs.Input_Box(Viewer_Texts::Prompt + shown);
        if (answer.empty())
            return {};
        std::transform(answer.begin(), answer.end(), answer.begin(),
                       [](unsigned char c) { return char(std::toupper(c)); });
        if (answer.size() == 2 && Is_Hex_Value(answer)) {
            state.Code_Buffer.Set_Cell(address, uint8_t(Hex2_To_Byte(answer)));
            // Widening Last_Address to Max_Address makes the next program and verify cover the
            // whole part, not just the loaded range.
            state.Last_Address = state.Max_Address;
            return answer;
        }
    }
}

} // namespace kvd
