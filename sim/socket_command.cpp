/*
 * Splits one control line into at most three words and applies insert or remove to the board
 * model, answering with a Sim_Texts string. Any other shape of line is echoed back inside the
 * unknown-command error.
 */
#include "socket_command.h"

#include "sim_texts.h"

#include <sstream>

namespace kvd::sim {

namespace T = Sim_Texts;

std::string Apply_Socket_Command(Board_Model& board, const std::string& line)
{
    std::istringstream words(line);
    std::string verb, part, extra;
    // A third word makes "insert A B" unknown, and any second word does the same for remove.
    words >> verb >> part >> extra;
    if (verb == "insert" && !part.empty() && extra.empty()) {
        const Chip_Facts* chip = Find_Chip(part);
        if (!chip)
            return T::Unknown_Part + part;
        if (board.In_Socket())
            return T::Socket_Taken + board.In_Socket()->Name;
        board.Insert(*chip);
        return T::Control_Ok;
    }
    if (verb == "remove" && part.empty()) {
        if (!board.In_Socket())
            return T::Socket_Empty;
        board.Remove();
        return T::Control_Ok;
    }
    return T::Unknown_Command + line;
}

} // namespace kvd::sim
