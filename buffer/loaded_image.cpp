/*
 * Scratch images for readers: Blank_Image sets every cell to FF; Store_Bytes writes a run only if
 * it fits whole.
 */
#include "loaded_image.h"

namespace kvd {

Loaded_Image Blank_Image()
{
    Loaded_Image image;
    Fill_Buffer(image.Code_Buffer, "FF", 0, Buffer_Cells - 1);
    return image;
}

bool Store_Bytes(Loaded_Image& image, int64_t address, const uint8_t* bytes, size_t count)
{
    if (address < 0 || address + int64_t(count) > Buffer_Cells)
        return false;
    for (size_t i = 0; i < count; ++i)
        image.Code_Buffer.Set_Cell(int32_t(address + int64_t(i)), bytes[i]);
    // Only raises it: an empty run at 0 gives -1 and leaves Last_Address.
    if (address + int64_t(count) - 1 > image.Last_Address)
        image.Last_Address = int32_t(address + int64_t(count) - 1);
    return true;
}

} // namespace kvd
