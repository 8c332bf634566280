// What the logic asks of the operator or tells them in a box. The window answers with
// modal dialogs, the command line on its terminal, tests from a script; every default
// is the safe answer of a front end that nobody is looking at (no file, nothing confirmed).
#pragma once
#include <string>

namespace kvd {

class Operator_Dialogs {
public:
    virtual ~Operator_Dialogs() = default;

    virtual void Message_Box(const std::string& /*text*/) {}
    // Alert 0: no port open; alert 1: no board answers.
    virtual void Show_Alert(int /*alert_no*/) {}
    virtual bool Confirm(const std::string& /*question*/) { return false; }
    virtual std::string Open_File_Name() { return {}; }
    virtual std::string Save_File_Name() { return {}; }
    // "" when the operator cancels.
    virtual std::string Input_Box(const std::string& /*prompt*/) { return {}; }
};

} // namespace kvd
