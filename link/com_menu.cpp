#include "com_menu.h"

#include "command_set.h"
#include "link_texts.h"
#include "operator_panel.h"
#include "port_names.h"
#include "serial_link.h"

#include <exception>

namespace kvd {

void Com_Menu::Active_Com_Menu(int Enable_Com)
{
    for (int n = 1; n <= Port_Count; ++n)
        Panel.Set_Com_Item_Ticked(n, n == Enable_Com);
}

void Com_Menu::Scan_Com_Ports(int count)
{
    try {
        Active_Com_Menu(0);
        for (int n = 1; n <= Port_Count; ++n)
            Panel.Set_Com_Item_Enabled(n, false);
        if (Link.Port_Open())
            Link.Close_Port();
        // One look at the machine for all items: its port list takes a while to gather.
        const Com_Routes routes = Com_Port_Routes();
        bool any = false;
        for (int n = 1; n <= count && n <= Com_Count; ++n) {
            if (Com_Port_Exists(routes[n - 1])) {
                Panel.Set_Com_Item_Enabled(n, true);
                any = true;
            }
        }
        if (!any) {
            // Nothing found: let the operator try every port by hand.
            for (int n = 1; n <= Port_Count; ++n)
                Panel.Set_Com_Item_Enabled(n, true);
            Panel.Set_Scan_Port_Enabled(false);
        }
    } catch (const std::exception&) {
        Panel.Message_Box(Link_Texts::Scan_Error);
    }
}

void Com_Menu::Check_Programmer()
{
    if (Link.Send_Command(Cmd::Identify) == Cmd::Identity_Text) {
        Panel.Set_Status(2, Link_Texts::Connect_Ready);
    } else {
        Panel.Set_Status(2, Link_Texts::Not_Found);
        Panel.Show_Alert(1);
    }
}

void Com_Menu::Click_Com(int n)
{
    if (Panel.Com_Item_Ticked(n))
        return;
    const bool opened = Link.Open_Com_Port(Cmd::Line_Settings, n);
    if (opened)
        Panel.Set_Status(1, " COM-" + std::to_string(n));
    Active_Com_Menu(n);
    if (opened) {
        Check_Programmer();
    } else {
        // The open failure's message said which device and why; cable advice would mislead,
        // and an earlier port's "Connect Ready." must not stay up.
        Panel.Set_Status(2, Link_Texts::Not_Found);
    }
}

void Com_Menu::Click_Scan_Port()
{
    Scan_Com_Ports(Port_Count);
    Link.Close_Port();
    Panel.Set_Status(1, Link_Texts::Disconnect);
    Panel.Set_Status(2, "");
}

void Com_Menu::Click_Check_Firmware()
{
    if (!Link.Port_Open()) {
        Panel.Show_Alert(0);
        return;
    }
    if (Link.Send_Command(Cmd::Identify) != Cmd::Identity_Text)
        return;
    const std::string version = Link.Send_Command(Cmd::Read_Version);
    if (!version.empty())
        Panel.Set_Status(2, Link_Texts::Firmware_Prefix + version);
}

} // namespace kvd
