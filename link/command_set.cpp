#include "command_set.h"

#include "board_link.h"
#include "hex_text.h"

#include <algorithm>

namespace kvd {

namespace {

// The longest a board takes over one reply: the link gives up on one after the fourth
// tick of a second.
constexpr int Reply_Time_Ms = 4000;

// Whether a reply has a form the board gives to a command (taken, refused, data), which
// another kind of device's answer to the identity request would not have.
bool Board_Answer(const std::string& reply)
{
    return reply == Cmd::Ok || reply == Cmd::Refused
           || (!reply.empty() && std::all_of(reply.begin(), reply.end(), Is_Hex_Char));
}

} // namespace

Board_Identity Identify_Board(Board_Link& link)
{
    link.Discard_Input();
    std::string reply = link.Send_Command(Cmd::Identify);
    // A program that ended mid-exchange leaves the board at work on its command, whose
    // answer may come only after the line was cleared: it then takes the place of the
    // identity's, which follows it. Once that has had its time too, the line is cleared
    // and the board asked again.
    if (Board_Answer(reply)) {
        link.Pause(Reply_Time_Ms);
        link.Discard_Input();
        reply = link.Send_Command(Cmd::Identify);
    }
    return {reply == Cmd::Identity_Text, reply};
}

} // namespace kvd

namespace kvd::Cmd {

std::string Write_Lock(uint8_t mask) { return "14" + Byte_To_Hex2(mask) + "\r"; }

std::string Select_Page(uint8_t page) { return "17" + Byte_To_Hex2(page) + "\r"; }

} // namespace kvd::Cmd
