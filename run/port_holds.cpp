/*
 * Hold rebuilds the held locks on each call. It resolves each port's route to a canonical device,
 * moves an already-held lock into a new map or takes a fresh Port_Lock, and replaces Held, so
 * locks for ports no longer named are destroyed. Devices remembers each port's device so that
 * Let_Go can drop one lock by port name.
 */
#include "port_holds.h"

#include "board_run.h"
#include "production_text_fill.h"
#include "run_texts.h"

#include <QFileInfo>

namespace kvd {

std::vector<std::string> Port_Holds::Hold(const std::vector<Port_Choice>& ports, const Com_Routes& routes)
{
    std::vector<std::string> refusals;
    std::map<QString, std::unique_ptr<Port_Lock>> kept;
    Devices.clear();
    for (const Port_Choice& port : ports) {
        const QString device = QFileInfo(Board_Route(port, routes).Path).canonicalFilePath();
        Devices[port.Name] = device;
        std::string refusal;
        // A port leading nowhere holds nothing and gets "". A second port on an already kept
        // device shares that lock.
        if (!device.isEmpty() && !kept.count(device)) {
            const auto held = Held.find(device);
            if (held != Held.end()) {
                kept[device] = std::move(held->second);
            } else if (std::string holder; auto lock = Port_Lock::Take(device, holder)) {
                kept[device] = std::move(lock);
            } else {
                refusal = Filled(Run_Texts::Port_Held, holder);
            }
        }
        refusals.push_back(refusal);
    }
    Held = std::move(kept);
    return refusals;
}

void Port_Holds::Let_Go(const Port_Choice& port)
{
    const auto device = Devices.find(port.Name);
    if (device != Devices.end())
        Held.erase(device->second);
}

} // namespace kvd
