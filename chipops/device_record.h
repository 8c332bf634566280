// One row of a family's device table, and the lookup by the device list's text.
#pragma once
#include <cstdint>
#include <string>

namespace kvd {

enum class Lock_Rule_Kind { Bit_Clear, Bit_Set, Never_Set, Keep_Box };

struct Lock_Rule {
    Lock_Rule_Kind Kind;
    int8_t Bit; // for Bit_Clear and Bit_Set
};

constexpr Lock_Rule Bit_Clear(int8_t bit) { return {Lock_Rule_Kind::Bit_Clear, bit}; }
constexpr Lock_Rule Bit_Set(int8_t bit) { return {Lock_Rule_Kind::Bit_Set, bit}; }
constexpr Lock_Rule Never_Set{Lock_Rule_Kind::Never_Set, 0};
constexpr Lock_Rule Keep_Box{Lock_Rule_Kind::Keep_Box, 0};

// The part's fuse window, opened by CONFIG.
enum class Fuse_Window { None, frmConfig_AT90S2313, frmConfig_ATTINY2313 };

struct Device_Record {
    const char* Part_Name;
    const char* Device_ID; // its length is how many characters a signature check compares
    int32_t Max_Address;
    const char* Type_Label;
    const char* Memory_Label;
    const char* Adapter_Label;
    const char* Package_Note;
    const char* Pin_Note;
    const char* Select_Code;
    int16_t Tail_Bytes;
    int Lock_Position; // 1-based, in the Read_Fuse_Lock reply
    Lock_Rule Lock_Rules[3];
    kvd::Fuse_Window Fuse_Window;
    // Serial EEPROMs only.
    int16_t Page_Count;
    int32_t Page_Size;
    const char* Page_Addresses[8];
};

// The highest lock bit the part has: lock bits past it never read back as set, so
// programming one could only fail. 0 for a part without lock bits.
int Highest_Lock_Bit(const Device_Record& row);
// Whether the board can report the part's lock bits; where it cannot, a read gives
// back only what the lock boxes already hold.
bool Lock_Bits_Readable(const Device_Record& row);

// A family's rows in list order.
struct Device_Table {
    const Device_Record* Rows;
    size_t Count;
    const Device_Record* begin() const { return Rows; }
    const Device_Record* end() const { return Rows + Count; }
};

// The five information labels of the device group.
struct Device_Labels {
    std::string Type, Memory, Buffer_Size, Adapter, Note;
};
Device_Labels Labels_Of(const Device_Record& row);

// The row whose Part_Name equals text exactly, or none.
const Device_Record* Find_Device(const Device_Table& table, const std::string& text);

// "0000H-" then Max_Address in upper-case hex, at least four digits, then "H".
std::string Buffer_Size_Label(int32_t max_address);

} // namespace kvd
