// What kvd738-sim answers on its control socket, letter for letter.
#pragma once
#include <string>

namespace kvd::Sim_Texts {

inline const std::string Control_Ok = "ok";
// Each error is followed by what it names: the part, the part in the socket, the line.
inline const std::string Unknown_Part = "error: unknown part ";
inline const std::string Socket_Taken = "error: remove the chip in the socket first: ";
inline const std::string Socket_Empty = "error: the socket is already empty";
inline const std::string Unknown_Command = "error: unknown command (insert PART or remove): ";

} // namespace kvd::Sim_Texts
