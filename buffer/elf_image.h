// Images straight from a linker: the loadable segments of an ELF file.
#pragma once
#include "loaded_image.h"

#include <optional>
#include <string>
#include <string_view>

namespace kvd {

bool Is_Elf(std::string_view bytes);

// The loadable segments by physical address. An AVR image's EEPROM, fuse and lock
// regions are left out and named in the image's notes; an ELF for any machine but
// the AVR or the 8051 is refused with the machine named.
Image_Load Read_Elf(std::string_view bytes);

} // namespace kvd
