// What the operator has set up for the chip work: the part, the lock boxes, the
// auto-program steps, besides the file and its reload option.
#pragma once
#include "file_inputs.h"

#include <string>

namespace kvd {

enum class Auto_Step { Detect_ID, Erase_Chip, Blank_Check, Program_Code, Verify_Code, Write_Config, Lock_Bit };

class Program_Inputs : public File_Inputs {
public:
    // The device list's current text: the chosen part, or whatever was typed.
    virtual std::string Device_Text() const { return {}; }
    // Lock boxes 1 to 3.
    virtual bool Lock_Box(int /*k*/) const { return false; }
    virtual void Set_Lock_Box(int /*k*/, bool /*ticked*/) {}
    virtual bool Step_Ticked(Auto_Step /*step*/) const { return false; }
};

} // namespace kvd
