// The logic behind the COM menu and the firmware item: which ports exist, which one
// is chosen, and whether a KVD-738 board answers on it.
#pragma once
#include "port_names.h"

namespace kvd {

class Operation_Status;
class Operator_Dialogs;
class Serial_Link;

// The COM menu as the operator sees it: items 1 to 8 and "Scan Port".
class Com_Menu_View {
public:
    virtual ~Com_Menu_View() = default;
    virtual void Set_Com_Item_Enabled(int /*n*/, bool /*enabled*/) {}
    virtual bool Com_Item_Enabled(int /*n*/) const { return false; }
    virtual void Set_Com_Item_Ticked(int /*n*/, bool /*ticked*/) {}
    virtual bool Com_Item_Ticked(int /*n*/) const { return false; }
    virtual void Set_Scan_Port_Enabled(bool /*enabled*/) {}
};

class Com_Menu {
public:
    // Unticks the chosen item when the link drops, so that one click reconnects.
    Com_Menu(Serial_Link& link, Com_Menu_View& view, Operator_Dialogs& dialogs, Operation_Status& status);

    static constexpr int Port_Count = Com_Count;

    void Active_Com_Menu(int Enable_Com);
    void Scan_Com_Ports(int count);
    void Check_Programmer();

    // The menu items.
    void Click_Com(int n);
    void Click_Scan_Port();
    void Click_Check_Firmware();

private:
    Serial_Link& Link;
    Com_Menu_View& View;
    Operator_Dialogs& Dialogs;
    Operation_Status& Status;
};

} // namespace kvd
