/*
 * Finds a family's row by exact part name, and derives three things from a row: its highest ruled
 * lock bit, whether any lock bit reads back, and the five device labels.
 */
#include "device_record.h"

#include <cstdio>

namespace kvd {

const Device_Record* Find_Device(const Device_Table& table, const std::string& text)
{
    for (const Device_Record& row : table)
        if (text == row.Part_Name)
            return &row;
    return nullptr;
}

int Highest_Lock_Bit(const Device_Record& row)
{
    int highest = 0;
    for (int k = 1; k <= 3; ++k)
        if (row.Lock_Rules[k - 1].Kind != Lock_Rule_Kind::Never_Set)
            highest = k;
    return highest;
}

bool Lock_Bits_Readable(const Device_Record& row)
{
    for (const Lock_Rule& rule : row.Lock_Rules)
        if (rule.Kind == Lock_Rule_Kind::Bit_Clear || rule.Kind == Lock_Rule_Kind::Bit_Set)
            return true;
    return false;
}

Device_Labels Labels_Of(const Device_Record& row)
{
    // Note is Package_Note followed by Pin_Note with nothing between them; neither pointer may be
    // null.
    return {row.Type_Label, row.Memory_Label, Buffer_Size_Label(row.Max_Address), row.Adapter_Label,
            std::string(row.Package_Note) + row.Pin_Note};
}

std::string Buffer_Size_Label(int32_t max_address)
{
    char digits[16];
    // %04X pads short values and widens long ones: 0x7FF gives 0000H-07FFH, and 0x1FFFF gives
    // 0000H-1FFFFH.
    std::snprintf(digits, sizeof digits, "%04X", unsigned(max_address));
    return std::string("0000H-") + digits + "H";
}

} // namespace kvd
