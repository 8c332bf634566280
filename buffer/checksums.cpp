/*
 * Computes the CRC-32 and the byte sum over a code buffer and formats them as text, each text
 * function building on the one before it.
 */
#include "checksums.h"

#include "hex_text.h"
#include "image_file_texts.h"

#include <zlib.h>

#include <vector>

namespace kvd {

Checksums Image_Checksums(const Code_Buffer& buffer, int32_t max_address)
{
    std::vector<Bytef> bytes;
    bytes.reserve(size_t(max_address) + 1);
    Checksums sums;
    // The In_Range test also stops the walk at the buffer's end, so a max_address beyond it gives
    // figures over only Buffer_Cells bytes.
    for (int32_t a = 0; a <= max_address && Code_Buffer::In_Range(a); ++a) {
        bytes.push_back(buffer.Cell_Byte(a));
        sums.Sum = uint16_t(sums.Sum + bytes.back());
    }
    sums.Crc_32 = uint32_t(crc32(crc32(0L, Z_NULL, 0), bytes.data(), uInt(bytes.size())));
    return sums;
}

std::string Crc_Digits(uint32_t crc)
{
    // Prints the upper half's four digits, then the lower half's: 0x1A2B3C4D gives 1A2B, then
    // 3C4D.
    return Word_To_Hex4(int16_t(crc >> 16)) + Word_To_Hex4(int16_t(crc & 0xFFFF));
}

std::string Crc_Text(const Checksums& sums)
{
    return Image_File_Texts::Crc_32 + " " + Crc_Digits(sums.Crc_32);
}

std::string Checksums_Text(const Checksums& sums)
{
    return Crc_Text(sums) + ", " + Image_File_Texts::Sum + " " + Word_To_Hex4(int16_t(sums.Sum));
}

} // namespace kvd
