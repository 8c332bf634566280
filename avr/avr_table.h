// Kestrel's device table: the two AVR parts.
#pragma once
#include "device_family.h"

namespace kvd {

Device_Table Avr_Table();
// Kestrel: the AVR table, fuse windows, no lock read-back.
const Device_Family& Kestrel_Family();

} // namespace kvd
