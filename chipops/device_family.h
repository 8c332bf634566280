// What sets one program's family apart: its table and the few ways its dispatcher differs.
#pragma once
#include "device_record.h"

#include <string>

namespace kvd {

struct Device_Family {
    std::string Program_Name;
    Device_Table Table;
    std::string Settings_File;
    // The order in which read-back lock bits go into the boxes; the box rules make
    // the end values differ.
    int Lock_Show_Order[3];
    // LOCK writes, reads back and compares, up to ten times.
    bool Lock_Read_Back;
    // The CONFIG button opens the part's fuse window.
    bool Has_Config;
    bool Lock_Bit3_Enabled;
    bool Has_Read_Lock;
    // A serial EEPROM program: paged operations from its own toolbar, the narrow window
    // and the five-line settings.
    bool Eeprom = false;
};

} // namespace kvd
