#include "intel_hex.h"

#include "hex_text.h"
#include "file_inputs.h"
#include "operation_status.h"
#include "operator_dialogs.h"
#include "text_lines.h"
#include "whole_file.h"

#include <QDateTime>
#include <QFileInfo>
#include <QLocale>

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
    Hex_Reader();
    // One line without its line end. Returns false once a record is malformed.
    bool Feed_Line(std::string_view line);
    bool Failed() const { return Bad; }
    bool Found_Record() const { return Records > 0; }
    const Loaded_Image& Image() const { return Loaded; }

private:
    Loaded_Image Loaded;
    int64_t Base = 0; // from extended segment (02) and linear (04) address records
    int Records = 0;
    bool Bad = false;
};

} // namespace

Hex_Reader::Hex_Reader()
{
    // A load replaces the whole buffer: what the file does not cover is blank.
    Fill_Buffer(Loaded.Code_Buffer, "FF", 0, Buffer_Cells - 1);
}

bool Hex_Reader::Feed_Line(std::string_view line)
{
    if (Bad)
        return false;
    if (line.size() < 10 || line[0] != ':')
        return true; // not a record: skipped without a word
    Bad = true;
    if (!All_Hex(line.substr(1, 8)))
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
    case 0: {
        const int64_t start = Base + a;
        if (start + n > Buffer_Cells)
            return false;
        if (start + n - 1 > Loaded.Last_Address)
            Loaded.Last_Address = int32_t(start + n - 1);
        for (int i = 0; i < n; ++i)
            Loaded.Code_Buffer.Set_Cell(int32_t(start + i), data[size_t(i)]);
        break;
    }
    case 2:
    case 4:
        if (n != 2)
            return false;
        Base = int64_t((data[0] << 8) | data[1]) << (t == 2 ? 4 : 16);
        break;
    default:
        break; // end of file and start addresses: reading goes on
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
    return reader.Image();
}

std::optional<Loaded_Image> Read_Binary(std::string_view bytes)
{
    // An empty dump holds no chip's bytes; taken as a blank image, PROG would erase the part.
    if (bytes.empty() || bytes.size() > size_t(Buffer_Cells))
        return std::nullopt;
    Loaded_Image image;
    Fill_Buffer(image.Code_Buffer, "FF", 0, Buffer_Cells - 1);
    for (size_t a = 0; a < bytes.size(); ++a)
        image.Code_Buffer.Set_Cell(int32_t(a), uint8_t(bytes[a]));
    image.Last_Address = int32_t(bytes.size()) - 1;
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

bool Is_Binary_Name(const std::string& name)
{
    return QFileInfo(QString::fromStdString(name)).suffix().compare("bin", Qt::CaseInsensitive) == 0;
}

bool Load_Hex_File(Buffer_State& state, Operator_Dialogs& panel, File_Inputs& files, const std::string& name)
{
    const auto bytes = Read_Whole_File(name, Largest_Image_File);
    std::optional<Loaded_Image> image;
    if (bytes)
        image = Is_Binary_Name(name) ? Read_Binary(*bytes) : Read_Hex_Text(*bytes);
    if (!image) {
        panel.Message_Box(Hex_Texts::Open_Error);
        return false;
    }
    state.Code_Buffer = std::move(image->Code_Buffer);
    state.Last_Address = image->Last_Address;
    if (auto date = File_Date_Text(name))
        files.Set_File_Date(*date);
    files.Set_File_Name(name);
    if (state.Last_Address > state.Max_Address)
        panel.Message_Box(Hex_Texts::Over_Capacity);
    return true;
}

bool Save_Hex_File(const Code_Buffer& buffer, Operator_Dialogs& panel, const std::string& name, int32_t bound)
{
    const auto data = Is_Binary_Name(name) ? Binary_File_Bytes(buffer, bound) : Hex_File_Text(buffer, bound);
    if (!data || !Write_Whole_File(name, *data)) {
        panel.Message_Box(Hex_Texts::Save_Error);
        return false;
    }
    return true;
}

void Load_File_Action(Buffer_State& state, Operator_Dialogs& panel, File_Inputs& files)
{
    const std::string name = panel.Open_File_Name();
    if (!name.empty())
        Load_Hex_File(state, panel, files, name);
}

void Save_Operation(Buffer_State& state, Operator_Dialogs& panel, Operation_Status& status)
{
    status.Set_Status(2, Hex_Texts::Saving);
    std::string name = panel.Save_File_Name();
    if (name.empty())
        return;
    if (!QFileInfo(QString::fromStdString(name)).fileName().contains('.'))
        name += ".hex";
    state.Last_Address = state.Max_Address;
    if (Save_Hex_File(state.Code_Buffer, panel, name, state.Max_Address))
        status.Set_Status(2, Hex_Texts::Save_Complete);
}

std::optional<std::string> File_Date_Text(const std::string& name)
{
    if (name.empty())
        return std::nullopt;
    const QFileInfo info(QString::fromStdString(name));
    if (!info.exists() || !info.isFile())
        return std::nullopt;
    return QLocale::system().toString(info.lastModified(), QLocale::ShortFormat).toStdString();
}

void File_Timer_Tick(File_Inputs& files)
{
    const std::string name = files.File_Name();
    if (name.empty() || !files.Auto_Reload())
        return;
    if (auto date = File_Date_Text(name))
        files.Set_File_Date(*date);
}

} // namespace kvd
