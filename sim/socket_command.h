// The operator's hand at the board's socket: "insert PART" puts a chip in, "remove"
// takes it out, one command line at a time from the simulator's control socket.
#pragma once
#include "board_model.h"

#include <string>

namespace kvd::sim {

// Applies one command line to the board and gives its answer: Sim_Texts::Control_Ok,
// or an error that says why nothing changed. As with a real socket, a chip goes only
// into an empty one and only a chip comes out.
std::string Apply_Socket_Command(Board_Model& board, const std::string& line);

} // namespace kvd::sim
