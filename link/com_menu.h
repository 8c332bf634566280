// The logic behind the COM menu and the firmware item: which ports exist, which one
// is chosen, and whether a KVD-738 board answers on it.
#pragma once

namespace kvd {

class Operator_Panel;
class Serial_Link;

class Com_Menu {
public:
    Com_Menu(Serial_Link& link, Operator_Panel& panel) : Link(link), Panel(panel) {}

    static constexpr int Port_Count = 8;

    void Active_Com_Menu(int Enable_Com);
    void Scan_Com_Ports(int count);
    void Check_Programmer();

    // The menu items.
    void Click_Com(int n);
    void Click_Scan_Port();
    void Click_Check_Firmware();

private:
    Serial_Link& Link;
    Operator_Panel& Panel;
};

} // namespace kvd
