// Harrier's operations: its toolbar handler and the paged read, program and verify,
// which always cover the whole part, page by page.
#pragma once
#include "chip_operations.h"

#include <string>

namespace kvd {

// False after "Read Data Error!!!"; a complete read ends with its own "04".
bool Read_Chip_Paged(const Chip_Context& c);
bool Program_Chip_Paged(const Chip_Context& c);
bool Verify_Chip_Paged(const Chip_Context& c);

// The toolbar: LOAD, SAVE and VIEW need no board; READ, PROG and VERIFY run in program mode.
void Eeprom_Toolbar_Click(const Chip_Context& c, const std::string& key);

} // namespace kvd
