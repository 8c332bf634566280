/*
 * Moves code images between files and the buffer, giving "" on success or a reason in words.
 * Load_Image reads the whole file under a size limit and lets the file name alone pick the raw or
 * Intel HEX reader. It refuses an image whose last address lies past the part's last address, and
 * touches state and files only after every check has passed. Save_Image uses the same name test to
 * pick the writer. Image_Crc32 runs zlib's CRC-32 over every address of the part.
 */
#include "image_file.h"

#include "cli_texts.h"
#include "intel_hex.h"
#include "whole_file.h"

#include <zlib.h>

#include <cstdio>
#include <vector>

namespace kvd {

namespace T = Cli_Texts;

namespace {

std::string Address_Text(int32_t address)
{
    char text[16];
    // "%04X" pads to at least four hex digits: 0x7FF prints as 0x07FF, while 0x1FFFF simply prints
    // wider.
    std::snprintf(text, sizeof text, "0x%04X", unsigned(address));
    return text;
}

} // namespace

std::string Load_Image(Buffer_State& state, File_Inputs& files, const std::string& name, const Device_Record& part)
{
    std::string why;
    const std::optional<std::string> bytes = Read_Whole_File(name, Largest_Image_File, &why);
    if (!bytes)
        return T::Cannot_Read + ": " + why;
    const bool binary = Is_Binary_Name(name);
    // The reader is chosen from the name, not from what the bytes look like.
    std::optional<Loaded_Image> image = binary ? Read_Binary(*bytes) : Read_Hex_Text(*bytes);
    if (!image)
        return binary ? T::Not_Binary_Image : T::Not_Hex_File;
    // This check runs before anything is assigned, so a refused image leaves the buffer, its last
    // address and the file name as they were.
    if (image->Last_Address > part.Max_Address)
        return T::Reaches + " " + Address_Text(image->Last_Address) + ", " + T::Past_The + " " + part.Part_Name
               + T::Last_Address + " " + Address_Text(part.Max_Address);
    state.Code_Buffer = std::move(image->Code_Buffer);
    state.Last_Address = image->Last_Address;
    files.Set_File_Name(name);
    return {};
}

uint32_t Image_Crc32(const Code_Buffer& image, int32_t max_address)
{
    // There is one byte for each address from 0 to max_address inclusive, so max_address 0x1FFF
    // gives 8192 bytes.
    std::vector<Bytef> bytes(size_t(max_address) + 1);
    for (int32_t address = 0; address <= max_address; ++address)
        bytes[size_t(address)] = image.Cell_Byte(address);
    // crc32(0L, Z_NULL, 0) yields zlib's starting value, and the whole range is then fed in one
    // call.
    return uint32_t(crc32(crc32(0L, Z_NULL, 0), bytes.data(), uInt(bytes.size())));
}

std::string Save_Image(const Code_Buffer& buffer, const std::string& name, int32_t bound)
{
    const std::optional<std::string> data =
        Is_Binary_Name(name) ? Binary_File_Bytes(buffer, bound) : Hex_File_Text(buffer, bound);
    std::string why;
    // Write_Whole_File is reached only when the bytes were produced.
    if (!data || !Write_Whole_File(name, *data, &why))
        return T::Cannot_Write + ": " + why;
    return {};
}

} // namespace kvd
