// The viewer's editor: one byte replaced through an input box, asked again until the
// answer is two hex digits or nothing.
#pragma once
#include <string>

namespace kvd {

class Operator_Dialogs;
struct Program_State;

namespace Viewer_Texts {
inline const std::string Prompt = "Enter new value [2 Digit Hex Value]  ";
inline const std::string Loading = "Code buffer loading...";
} // namespace Viewer_Texts

// Asks for the byte at address, whose grid text is shown; stores an accepted answer
// and makes the next program and verify cover the whole part. Returns the stored
// text, or "" when the operator gave nothing.
std::string Edit_Byte(Program_State& state, Operator_Dialogs& dialogs, int address, const std::string& shown);

} // namespace kvd
