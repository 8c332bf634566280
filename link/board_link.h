// The one road to the board: a command line out, its reply line back.
#pragma once
#include <string>

namespace kvd {

class Board_Link {
public:
    virtual ~Board_Link() = default;
    // Sends one complete command line (carriage return included) and returns the
    // reply line without its carriage return, "" when none came in time.
    virtual std::string Send_Command(const std::string& Str_Cmd) = 0;
    virtual bool Port_Open() const = 0;
    // Waits while the window stays live.
    virtual void Pause(int milliseconds) = 0;
    // Drops what came in unasked (a late reply to an exchange given up, by this program
    // or one that ended), so that the next reply is the next command's own.
    virtual void Discard_Input() {}
};

// The connection check every front end makes before anything else goes out: the
// identity request on a line cleared of what was waiting, what came back, and whether
// it was a KVD-738 board's answer.
struct Board_Identity {
    bool Found;
    std::string Reply;
};
Board_Identity Identify_Board(Board_Link& link);

} // namespace kvd
