#include "com_menu.h"

#include "command_set.h"
#include "link_texts.h"
#include "operation_status.h"
#include "operator_dialogs.h"
#include "port_names.h"
#include "serial_link.h"

#include <exception>

namespace kvd {

Com_Menu::Com_Menu(Serial_Link& link, Com_Menu_View& view, Operator_Dialogs& dialogs, Operation_Status& status)
    : Link(link), View(view), Dialogs(dialogs), Status(status)
{
    QObject::connect(&Link, &Serial_Link::Port_Lost, &Link, [this] { Active_Com_Menu(0); });
}

void Com_Menu::Active_Com_Menu(int Enable_Com)
{
    for (int n = 1; n <= Port_Count; ++n)
        View.Set_Com_Item_Ticked(n, n == Enable_Com);
}

void Com_Menu::Scan_Com_Ports(int count)
{
    try {
        Active_Com_Menu(0);
        for (int n = 1; n <= Port_Count; ++n)
            View.Set_Com_Item_Enabled(n, false);
        if (Link.Port_Open())
            Link.Close_Port();
        // One look at the machine for all items: its port list takes a while to gather.
        const Com_Routes routes = Com_Port_Routes();
        bool any = false;
        for (int n = 1; n <= count && n <= Com_Count; ++n) {
            if (Com_Port_Exists(routes[n - 1])) {
                View.Set_Com_Item_Enabled(n, true);
                any = true;
            }
        }
        if (!any) {
            // Nothing found: let the operator try every port by hand.
            for (int n = 1; n <= Port_Count; ++n)
                View.Set_Com_Item_Enabled(n, true);
            View.Set_Scan_Port_Enabled(false);
        }
    } catch (const std::exception&) {
        Dialogs.Message_Box(Link_Texts::Scan_Error);
    }
}

void Com_Menu::Check_Programmer()
{
    if (Identify_Board(Link).Found) {
        Status.Set_Status(2, Link_Texts::Connect_Ready);
    } else {
        Status.Set_Status(2, Link_Texts::Not_Found);
        Dialogs.Show_Alert(1);
    }
}

void Com_Menu::Click_Com(int n)
{
    if (View.Com_Item_Ticked(n))
        return;
    if (!Link.Open_Com_Port(Cmd::Line_Settings, n)) {
        // The open failure's message said which device and why; cable advice would mislead,
        // and an earlier port's "Connect Ready." must not stay up. No item stays ticked,
        // so that a second click tries again.
        Active_Com_Menu(0);
        Status.Set_Status(1, Link_Texts::Disconnect);
        Status.Set_Status(2, Link_Texts::Not_Found);
        return;
    }
    Status.Set_Status(1, " COM-" + std::to_string(n));
    Active_Com_Menu(n);
    Check_Programmer();
}

void Com_Menu::Click_Scan_Port()
{
    Scan_Com_Ports(Port_Count);
    Link.Close_Port();
    Status.Set_Status(1, Link_Texts::Disconnect);
    Status.Set_Status(2, "");
}

void Com_Menu::Click_Check_Firmware()
{
    if (!Link.Port_Open()) {
        Dialogs.Show_Alert(0);
        return;
    }
    if (!Identify_Board(Link).Found)
        return;
    const std::string version = Link.Send_Command(Cmd::Read_Version);
    if (!version.empty())
        Status.Set_Status(2, Link_Texts::Firmware_Prefix + version);
}

} // namespace kvd
