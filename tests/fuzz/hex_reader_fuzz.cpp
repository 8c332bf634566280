// libFuzzer target: any bytes at all must read as a whole image or as a refusal.
#include "intel_hex.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto result = kvd::Read_Hex_Text(std::string_view(reinterpret_cast<const char*>(data), size));
    if (result && result->Last_Address >= kvd::Buffer_Cells)
        __builtin_trap(); // a sound load never reaches past the buffer
    return 0;
}
