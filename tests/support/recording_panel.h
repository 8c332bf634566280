// Every operator role at once, for tests of whole operations: the dialogs and status,
// the program's inputs, the COM menu and the window requests.
#pragma once
#include "chip_operations.h"
#include "dispatcher.h"
#include "recording_com_menu.h"
#include "recording_dialogs.h"

#include <array>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace kvd::test {

class Recording_Panel : public Recording_Dialogs,
                        public Recording_Files<Program_Inputs>,
                        public Recording_Com_Menu,
                        public Window_Requests {
public:
    std::array<bool, 4> Lock{}; // boxes 1 to 3 at their numbers
    std::map<Auto_Step, bool> Steps;
    std::string Device_List_Text;
    std::vector<Fuse_Window> Fuse_Windows;
    std::function<void(Fuse_Window)> On_Fuse_Window;
    int Viewer_Shown = 0;

    std::string Device_Text() const override { return Device_List_Text; }
    bool Lock_Box(int k) const override { return Lock.at(size_t(k)); }
    // Like a check box: a change, and only a change, runs the box's rule.
    void Set_Lock_Box(int k, bool ticked) override
    {
        if (Lock.at(size_t(k)) == ticked)
            return;
        Lock.at(size_t(k)) = ticked;
        Lock_Box_Rule(*this, k, ticked);
    }
    bool Step_Ticked(Auto_Step step) const override
    {
        auto it = Steps.find(step);
        return it != Steps.end() && it->second;
    }
    void Show_Viewer() override { ++Viewer_Shown; }
    void Show_Fuse_Window(Fuse_Window kind) override
    {
        Fuse_Windows.push_back(kind);
        if (On_Fuse_Window)
            On_Fuse_Window(kind);
    }
};

} // namespace kvd::test
