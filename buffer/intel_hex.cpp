#include "intel_hex.h"

#include "hex_text.h"
#include "file_inputs.h"
#include "operation_status.h"
#include "operator_dialogs.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>

#include <vector>

namespace kvd {

namespace {

// ':' + count + address + type + 255 data bytes + checksum.
constexpr size_t Longest_Record = 1 + 2 + 4 + 2 + 2 * 255 + 2;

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

} // namespace

Hex_Reader::Hex_Reader()
{
    // A load replaces the whole buffer: what the file does not cover is blank.
    Fill_Buffer(Buffer, "FF", 0, Buffer_Cells - 1);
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
        if (start + n - 1 > Last)
            Last = int32_t(start + n - 1);
        for (int i = 0; i < n; ++i)
            Buffer.Set_Cell(int32_t(start + i), data[size_t(i)]);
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
    return true;
}

void Hex_Line_Splitter::Feed(std::string_view chunk)
{
    for (char c : chunk) {
        if (c == '\r' || c == '\n') {
            const bool second_half_of_crlf = (c == '\n' && After_CR);
            After_CR = (c == '\r');
            if (!second_half_of_crlf) {
                Reader.Feed_Line(Line);
                Line.clear();
                Line_Open = false;
            }
            continue;
        }
        After_CR = false;
        Line_Open = true;
        if (Line.size() <= Longest_Record)
            Line += c;
    }
}

void Hex_Line_Splitter::Finish()
{
    if (Line_Open)
        Reader.Feed_Line(Line);
    Line.clear();
    Line_Open = false;
}

std::optional<Hex_Reader> Read_Hex_Text(std::string_view text)
{
    Hex_Reader reader;
    Hex_Line_Splitter splitter(reader);
    splitter.Feed(text);
    splitter.Finish();
    if (reader.Failed())
        return std::nullopt;
    return reader;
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

bool Load_Hex_File(Buffer_State& state, Operator_Dialogs& panel, File_Inputs& files, const std::string& name)
{
    QFile file(QString::fromStdString(name));
    if (name.empty() || !file.open(QIODevice::ReadOnly)) {
        panel.Message_Box(Hex_Texts::Open_Error);
        return false;
    }
    Hex_Reader reader;
    Hex_Line_Splitter splitter(reader);
    std::vector<char> chunk(1 << 16);
    for (;;) {
        const qint64 got = file.read(chunk.data(), qint64(chunk.size()));
        if (got < 0) {
            panel.Message_Box(Hex_Texts::Open_Error);
            return false;
        }
        if (got == 0)
            break;
        splitter.Feed(std::string_view(chunk.data(), size_t(got)));
        if (reader.Failed())
            break;
    }
    splitter.Finish();
    file.close();
    if (reader.Failed()) {
        panel.Message_Box(Hex_Texts::Open_Error);
        return false;
    }
    state.Code_Buffer = reader.Image();
    state.Last_Address = reader.Last_Address();
    if (auto date = File_Date_Text(name))
        files.Set_File_Date(*date);
    files.Set_File_Name(name);
    if (state.Last_Address > state.Max_Address)
        panel.Message_Box(Hex_Texts::Over_Capacity);
    return true;
}

bool Save_Hex_File(const Code_Buffer& buffer, Operator_Dialogs& panel, const std::string& name, int32_t bound)
{
    const auto text = Hex_File_Text(buffer, bound);
    QSaveFile file(QString::fromStdString(name));
    if (!text || name.empty() || !file.open(QIODevice::WriteOnly)
        || file.write(text->data(), qint64(text->size())) != qint64(text->size()) || !file.commit()) {
        file.cancelWriting();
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
    const std::string name = panel.Save_File_Name();
    if (name.empty())
        return;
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
