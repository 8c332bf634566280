// How work shows its progress: the status bar's two panels, the progress bar, and
// whether an operation is under way.
#pragma once
#include <cstdint>
#include <string>

namespace kvd {

class Operation_Status {
public:
    virtual ~Operation_Status() = default;

    // Panel 1 is the port, panel 2 the last operation's text.
    virtual void Set_Status(int /*panel*/, const std::string& /*text*/) {}
    virtual void Set_Progress_Max(int32_t /*maximum*/) {}
    virtual void Set_Progress_Value(int32_t /*value*/) {}
    // An operation begins or ends: a window disables whatever could send a line or
    // change the buffer meanwhile.
    virtual void Operation_Running(bool /*running*/) {}
};

} // namespace kvd
