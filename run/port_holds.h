// The boards a job names, held by this process while it works with them: a station for as
// long as its job is open, kvd738 for its run. Another program that would drive one of them
// is refused, and so is this one while another program holds it.
#pragma once
#include "job.h"
#include "port_lock.h"
#include "port_names.h"

#include <QString>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kvd {

class Port_Holds {
public:
    // Holds the ports, where they lead now (routes: the machine's, for COM names): a port
    // already held stays held, one no longer among them is let go. For each port, "" when
    // it is held (or leads to no device yet: there is nothing to hold), else why not: who
    // holds it. Made and used on one thread.
    std::vector<std::string> Hold(const std::vector<Port_Choice>& ports, const Com_Routes& routes);
    // The port's board has gone (its device went away): the device's name may soon be
    // another board's, which this process does not have. The next Hold takes it again.
    void Let_Go(const Port_Choice& port);

private:
    std::map<QString, std::unique_ptr<Port_Lock>> Held; // by the device the port leads to
    std::map<std::string, QString> Devices;               // each port's device, by the port's name
};

} // namespace kvd
