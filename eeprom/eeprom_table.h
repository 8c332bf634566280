// Harrier's device table: eight 24-series serial EEPROMs with their page tables.
#pragma once
#include "device_family.h"

namespace kvd {

Device_Table Eeprom_Table();
const Device_Family& Harrier_Family();

} // namespace kvd
