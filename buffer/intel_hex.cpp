#include "intel_hex.h"

#include "hex_text.h"
#include "image_file_texts.h"
#include "text_lines.h"

#include <vector>

namespace kvd {

namespace {

bool All_Hex(std::string_view text)
{
    for (char c : text)
        if (!Is_Hex_Char(c))
            return false;
    return true;
}

std::string Record_Line(uint8_t count, int32_t address, uint8_t type, const std::string& data, int sum_of_data)
{
    int sum = count + ((address >> 8) & 0xFF) + (address & 0xFF) + type + sum_of_data;
    return ":" + Byte_To_Hex2(count) + Word_To_Hex4(int16_t(address & 0xFFFF)) + Byte_To_Hex2(type) + data
           + Byte_To_Hex2(uint8_t((256 - sum % 256) % 256));
}

std::string Linear_Address_Record(int32_t upper)
{
    const uint8_t high = uint8_t((upper >> 8) & 0xFF), low = uint8_t(upper & 0xFF);
    return Record_Line(2, 0, 4, Byte_To_Hex2(high) + Byte_To_Hex2(low), high + low);
}

// Reads a HEX file line by line into a fresh image, so that nothing of it reaches
// the buffer unless every record is sound.
class Hex_Reader {
public:
    // One line without its line end. Returns false once a record is malformed.
    bool Feed_Line(std::string_view line);
    bool Failed() const { return Bad; }
    bool Found_Record() const { return Records > 0; }
    // Data after which no end record came: the file may have lost its tail at a line end.
    bool Data_Unended() const { return Unended; }
    Loaded_Image Take_Image() { return std::move(Loaded); }

private:
    Loaded_Image Loaded = Blank_Image();
    int64_t Base = 0; // from extended segment (02) and linear (04) address records
    int Records = 0;
    bool Bad = false;
    bool Unended = false;
};

} // namespace

bool Hex_Reader::Feed_Line(std::string_view line)
{
    if (Bad)
        return false;
    if (line.empty() || line[0] != ':')
        return true; // not a record: skipped without a word
    // A record cut short is a file cut short: what is missing would be programmed as FF.
    Bad = true;
    if (line.size() < 11 || !All_Hex(line.substr(1, 8)))
        return false;
    const int n = Hex2_To_Byte(line.substr(1, 2));
    const int32_t a = Hex4_To_Word(line.substr(3, 4));
    const int t = Hex2_To_Byte(line.substr(7, 2));
    const size_t record_length = 11 + 2 * size_t(n);
    if (line.size() < record_length || !All_Hex(line.substr(9, record_length - 9)))
        return false;
    std::vector<uint8_t> data(static_cast<size_t>(n));
    int sum = n + Hex2_To_Byte(line.substr(3, 2)) + Hex2_To_Byte(line.substr(5, 2)) + t;
    for (int i = 0; i < n; ++i) {
        data[size_t(i)] = uint8_t(Hex2_To_Byte(line.substr(9 + 2 * size_t(i), 2)));
        sum += data[size_t(i)];
    }
    sum += Hex2_To_Byte(line.substr(9 + 2 * size_t(n), 2));
    if (sum % 256 != 0)
        return false;

    switch (t) {
    case 0:
        if (!Store_Bytes(Loaded, Base + a, data.data(), data.size()))
            return false;
        Unended = true;
        break;
    case 1:
        Unended = false;
        break;
    case 2:
    case 4:
        if (n != 2)
            return false;
        Base = int64_t((data[0] << 8) | data[1]) << (t == 2 ? 4 : 16);
        break;
    default:
        break; // start addresses: reading goes on
    }
    Bad = false;
    ++Records;
    return true;
}

std::optional<Loaded_Image> Read_Hex_Text(std::string_view text)
{
    Hex_Reader reader;
    For_Each_Line(text, [&](std::string_view line) { return reader.Feed_Line(line); });
    // A text in which no line is a record is some other file (a program, an archive,
    // UTF-16), not a blank chip that PROG would then write.
    if (reader.Failed() || (!reader.Found_Record() && !text.empty()))
        return std::nullopt;
    Loaded_Image image = reader.Take_Image();
    if (reader.Data_Unended())
        image.Notes.push_back(Image_File_Texts::No_End_Record);
    return image;
}

std::optional<Loaded_Image> Read_Binary(std::string_view bytes)
{
    // An empty dump holds no chip's bytes; taken as a blank image, PROG would erase the part.
    Loaded_Image image = Blank_Image();
    if (bytes.empty() || !Store_Bytes(image, 0, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()))
        return std::nullopt;
    return image;
}

std::string Hex_Record(const Code_Buffer& buffer, int16_t count, int32_t address, uint8_t type)
{
    std::string data;
    int sum = 0;
    for (int32_t i = 0; i < count; ++i) {
        const uint8_t byte = buffer.Cell_Byte(address + i);
        data += Byte_To_Hex2(byte);
        sum += byte;
    }
    return Record_Line(uint8_t(count), address, type, data, sum);
}

std::optional<std::string> Hex_File_Text(const Code_Buffer& buffer, int32_t bound)
{
    std::string text;
    int32_t upper = 0;
    for (int32_t start = 0; start <= bound - 1; start += 16) {
        if (!Code_Buffer::In_Range(start + 15))
            return std::nullopt;
        if ((start >> 16) != upper) {
            upper = start >> 16;
            text += Linear_Address_Record(upper) + "\r\n";
        }
        text += Hex_Record(buffer, 16, start, 0) + "\r\n";
    }
    text += Hex_Record(buffer, 0, 0, 1) + "\r\n";
    return text;
}

std::optional<std::string> Binary_File_Bytes(const Code_Buffer& buffer, int32_t bound)
{
    if (bound >= Buffer_Cells)
        return std::nullopt;
    std::string bytes;
    for (int32_t a = 0; a <= bound; ++a)
        bytes += char(buffer.Cell_Byte(a));
    return bytes;
}

} // namespace kvd
