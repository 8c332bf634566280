/*
 * Forwards each command to the in-process board model and records it for Wire(); a closed port
 * alerts and returns the previous reply unchanged.
 */
#include "model_link.h"

#include "operator_dialogs.h"

namespace kvd::sim {

Board_Model_Link::Board_Model_Link(Board_Model& model, Operator_Dialogs* dialogs) : Model(model), Dialogs(dialogs) {}

std::string Board_Model_Link::Send_Command(const std::string& Str_Cmd)
{
    if (!Open) {
        if (Dialogs)
            Dialogs->Show_Alert(0);
        return Reply;
    }
    std::string line = Str_Cmd;
    // Only one trailing carriage return is stripped.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    Lines.push_back(line);
    Reply = Model.Handle_Line(line).value_or("");
    return Reply;
}

} // namespace kvd::sim
