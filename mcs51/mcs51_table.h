// Osprey's device table: seventeen AT89 parts, and the family's ways.
#pragma once
#include "device_family.h"

namespace kvd {

Device_Table Mcs51_Table();
// Osprey: lock bits read back and retried, READ LOCK, no fuse windows.
const Device_Family& Osprey_Family();

} // namespace kvd
