// What the logic shows the operator or asks of them. The main window answers with
// real widgets, tests with a recorder; every default is the safe answer of a panel
// that nobody is looking at (no file chosen, nothing confirmed).
#pragma once
#include <cstdint>
#include <string>

namespace kvd {

// The five information labels of the device group.
struct Device_Labels {
    std::string Type, Memory, Buffer_Size, Adapter, Note;
};

enum class Fuse_Window_Kind { None, AT90S2313, ATTINY2313 };

enum class Auto_Step { Detect_ID, Erase_Chip, Blank_Check, Program_Code, Verify_Code, Write_Config, Lock_Bit };

class Operator_Panel {
public:
    virtual ~Operator_Panel() = default;

    // Status bar: panel 1 is the port, panel 2 the last operation's text.
    virtual void Set_Status(int /*panel*/, const std::string& /*text*/) {}
    virtual void Set_Progress_Max(int32_t /*maximum*/) {}
    virtual void Set_Progress_Value(int32_t /*value*/) {}

    virtual void Message_Box(const std::string& /*text*/) {}
    virtual void Show_Alert(int /*alert_no*/) {}
    virtual bool Confirm(const std::string& /*question*/) { return false; }
    virtual std::string Open_File_Name() { return {}; }
    virtual std::string Save_File_Name() { return {}; }
    // "" when the operator cancels.
    virtual std::string Input_Box(const std::string& /*prompt*/) { return {}; }

    // The device list's current text: the chosen part, or whatever was typed.
    virtual std::string Device_Text() const { return {}; }
    virtual void Set_Device_Labels(const Device_Labels& /*labels*/) {}
    // A fuse window, shown modally; returns when it is closed.
    virtual void Show_Fuse_Window(Fuse_Window_Kind /*kind*/) {}
    // The buffer viewer, opened or brought to the front.
    virtual void Show_Viewer() {}
    // An operation begins or ends: the window disables whatever could send a line or
    // change the buffer meanwhile.
    virtual void Operation_Running(bool /*running*/) {}

    virtual std::string File_Name() const { return {}; }
    virtual void Set_File_Name(const std::string& /*name*/) {}
    virtual void Set_File_Date(const std::string& /*text*/) {}
    virtual bool Auto_Reload() const { return false; }
    virtual void Set_Auto_Reload(bool /*ticked*/) {}

    // The device list's position, -1 for none; selecting one applies its row. False
    // when the list refuses the position.
    virtual int Device_Index() const { return -1; }
    virtual bool Select_Device_Index(int /*index*/) { return false; }

    // Lock boxes 1 to 3 and the auto-program steps.
    virtual bool Lock_Box(int /*k*/) const { return false; }
    virtual void Set_Lock_Box(int /*k*/, bool /*ticked*/) {}
    virtual bool Step_Ticked(Auto_Step /*step*/) const { return false; }
    virtual void Set_Step_Ticked(Auto_Step /*step*/, bool /*ticked*/) {}

    // The COM menu: items 1 to 8 and "Scan Port".
    virtual void Set_Com_Item_Enabled(int /*n*/, bool /*enabled*/) {}
    virtual bool Com_Item_Enabled(int /*n*/) const { return false; }
    virtual void Set_Com_Item_Ticked(int /*n*/, bool /*ticked*/) {}
    virtual bool Com_Item_Ticked(int /*n*/) const { return false; }
    virtual void Set_Scan_Port_Enabled(bool /*enabled*/) {}
};

} // namespace kvd
