#include "command_set.h"

#include "board_link.h"
#include "hex_text.h"

namespace kvd {

Board_Identity Identify_Board(Board_Link& link)
{
    link.Discard_Input();
    const std::string reply = link.Send_Command(Cmd::Identify);
    return {reply == Cmd::Identity_Text, reply};
}

} // namespace kvd

namespace kvd::Cmd {

std::string Write_Lock(uint8_t mask) { return "14" + Byte_To_Hex2(mask) + "\r"; }

std::string Select_Page(uint8_t page) { return "17" + Byte_To_Hex2(page) + "\r"; }

} // namespace kvd::Cmd
