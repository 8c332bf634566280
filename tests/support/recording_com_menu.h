// The COM menu's items for tests.
#pragma once
#include "com_menu.h"
#include "recording_dialogs.h"

#include <array>

namespace kvd::test {

class Recording_Com_Menu : public Com_Menu_View {
public:
    std::array<bool, 9> Com_Enabled{}, Com_Ticked{}; // items 1 to 8 at their numbers
    bool Scan_Port_Enabled = true;

    void Set_Com_Item_Enabled(int n, bool enabled) override { Com_Enabled.at(size_t(n)) = enabled; }
    bool Com_Item_Enabled(int n) const override { return Com_Enabled.at(size_t(n)); }
    void Set_Com_Item_Ticked(int n, bool ticked) override { Com_Ticked.at(size_t(n)) = ticked; }
    bool Com_Item_Ticked(int n) const override { return Com_Ticked.at(size_t(n)); }
    void Set_Scan_Port_Enabled(bool enabled) override { Scan_Port_Enabled = enabled; }
};

// What the link and the COM menu show the operator.
struct Link_Panel : Recording_Dialogs, Recording_Com_Menu {
};

} // namespace kvd::test
