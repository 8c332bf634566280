// The figures an operator compares with a release note or another programmer's display.
#pragma once
#include "code_buffer.h"

#include <cstdint>
#include <string>

namespace kvd {

struct Checksums {
    uint32_t Crc_32 = 0; // the IEEE CRC-32, as zlib computes it
    uint16_t Sum = 0;    // the bytes added up, modulo 65536
};

// Over the part's whole range, 0 to max_address, an unwritten cell as FF: the same
// figures whatever part of it a file happened to cover.
Checksums Image_Checksums(const Code_Buffer& buffer, int32_t max_address);

// "1A2B3C4D": the form a job file pins and the production report shows
std::string Crc_Digits(uint32_t crc);
// "CRC-32 1A2B3C4D"
std::string Crc_Text(const Checksums& sums);
// "CRC-32 1A2B3C4D, sum 7E21"
std::string Checksums_Text(const Checksums& sums);

} // namespace kvd
