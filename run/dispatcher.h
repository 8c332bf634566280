// The one dispatcher of every program: a mode word runs its family's operation in
// program mode, and the auto-program sequence runs the ticked steps.
#pragma once
#include "chip_operations.h"
#include "device_family.h"

#include <functional>
#include <string>

namespace kvd {

class File_Inputs;

// What only a window can do for an operation: open a family's own windows.
class Window_Requests {
public:
    virtual ~Window_Requests() = default;
    // A fuse window, shown modally; returns when it is closed.
    virtual void Show_Fuse_Window(Fuse_Window /*kind*/) {}
    // The buffer viewer, opened or brought to the front.
    virtual void Show_Viewer() {}
};

class Dispatcher {
public:
    // windows may be none: a front end without windows offers no window operations.
    Dispatcher(const Device_Family& family, Program_State& state, Board_Link& link, Operator_Dialogs& dialogs,
               Operation_Status& status, Program_Inputs& inputs, Window_Requests* windows = nullptr);

    // The mode word's operation, as the programs' scripts call it: "OK" or "ERR".
    std::string Program_Control(const std::string& Mode);
    // A mode the family does not offer fails with nothing sent; so does a call while
    // another operation runs.
    Run_Result Run_Mode(Mode mode);
    Run_Result Auto_Program();
    // The toolbar: a button's key to its mode word; keys without one do nothing.
    void Toolbar_Click(const std::string& key);

    Chip_Context Context() const { return {State, Link, Dialogs, Status, Inputs, Family.Table}; }

private:
    Run_Result Run(Mode mode);
    Run_Result Branch(Operation op);
    // Program mode around work: the port check, the opening, the closing "04".
    Run_Result In_Program_Mode(const std::string& failure, const std::function<Run_Result()>& work);
    Run_Result Lock(bool read_back);
    bool Show_Lock_Bits(const std::optional<Lock_Bits>& bits);

    const Device_Family& Family;
    Program_State& State;
    Board_Link& Link;
    Operator_Dialogs& Dialogs;
    Operation_Status& Status;
    Program_Inputs& Inputs;
    Window_Requests* Windows;
};

} // namespace kvd
