#include "serial_number.h"

#include "production_text_fill.h"
#include "production_texts.h"

#include <QString>
#include <QStringList>

#include <array>
#include <limits>

namespace kvd {

namespace {

struct Form_Name {
    Serial_Form Form;
    const char* Name;
};
constexpr std::array<Form_Name, 5> Form_Names{{{Serial_Form::Le, "le"},
                                               {Serial_Form::Be, "be"},
                                               {Serial_Form::Bcd, "bcd"},
                                               {Serial_Form::Dec, "dec"},
                                               {Serial_Form::Hex, "hex"}}};

// Upper-case hex digits, at least four of them.
QString Hex_Address(int64_t address) { return QString::number(address, 16).toUpper().rightJustified(4, '0'); }

uint64_t Power(uint64_t base, int exponent)
{
    uint64_t result = 1;
    for (int i = 0; i < exponent; ++i)
        result *= base;
    return result;
}

// The number's digits in base, the high ones first, zero-filled to count digits.
std::vector<int> Digits(uint64_t number, uint64_t base, int count)
{
    std::vector<int> digits(size_t(count), 0);
    for (int i = count - 1; i >= 0; --i, number /= base)
        digits[size_t(i)] = int(number % base);
    return digits;
}

} // namespace

std::optional<Serial_Field> Parse_Serial_Field(const std::string& text, std::string& error)
{
    const QStringList parts = QString::fromStdString(text).trimmed().split(':');
    error = Filled(Production_Texts::Serial_Syntax, text);
    if (parts.size() < 2 || parts.size() > 3)
        return std::nullopt;
    Serial_Field field;
    bool address_ok = false;
    const QString address = parts[0].trimmed();
    const qlonglong value = address.startsWith("0x", Qt::CaseInsensitive) ? address.mid(2).toLongLong(&address_ok, 16)
                                                                           : address.toLongLong(&address_ok, 10);
    bool bytes_ok = false;
    field.Bytes = parts[1].trimmed().toInt(&bytes_ok, 10);
    if (!address_ok || value < 0 || value >= Buffer_Cells || !bytes_ok || field.Bytes < 1 || field.Bytes > 8)
        return std::nullopt;
    field.Address = int32_t(value);
    if (parts.size() == 3) {
        const QString form = parts[2].trimmed().toLower();
        bool known = false;
        for (const Form_Name& name : Form_Names)
            if (form == QLatin1String(name.Name)) {
                field.Form = name.Form;
                known = true;
            }
        if (!known)
            return std::nullopt;
    }
    error.clear();
    return field;
}

std::string Serial_Place_Text(const Serial_Field& field)
{
    return ("0x" + Hex_Address(field.Address) + ':' + QString::number(field.Bytes)).toStdString();
}

std::string Serial_Field_Text(const Serial_Field& field)
{
    const char* form = "le";
    for (const Form_Name& name : Form_Names)
        if (name.Form == field.Form)
            form = name.Name;
    return Serial_Place_Text(field) + ':' + form;
}

uint64_t Largest_Serial(const Serial_Field& field)
{
    constexpr uint64_t log_largest = uint64_t(std::numeric_limits<int64_t>::max());
    switch (field.Form) {
    case Serial_Form::Bcd:
        return Power(10, 2 * field.Bytes) - 1;
    case Serial_Form::Dec:
        return Power(10, field.Bytes) - 1;
    case Serial_Form::Hex:
        return Power(16, field.Bytes) - 1;
    case Serial_Form::Le:
    case Serial_Form::Be:
        break;
    }
    return field.Bytes == 8 ? log_largest : Power(256, field.Bytes) - 1;
}

std::string Check_Serial_Field(const Serial_Field& field, const Code_Buffer& image, int32_t max_address, bool over)
{
    const int64_t last = int64_t(field.Address) + field.Bytes - 1;
    if (last > max_address)
        return Filled(Production_Texts::Serial_Outside_Part, Hex_Address(field.Address), Hex_Address(last),
                      Hex_Address(max_address));
    if (over)
        return {};
    for (int32_t address = field.Address; address <= last; ++address)
        if (image.Cell_Byte(address) != 0xFF)
            return Filled(Production_Texts::Serial_Over_Data, Hex_Address(field.Address), Hex_Address(last),
                          Hex_Address(address), image.Cell_Text(address));
    return {};
}

std::string Check_Serial_Number(const Serial_Field& field, uint64_t number)
{
    const uint64_t largest = Largest_Serial(field);
    if (number <= largest)
        return {};
    return Filled(Production_Texts::Serial_Too_Big, QString::number(number), Serial_Field_Text(field),
                  QString::number(largest));
}

std::vector<uint8_t> Serial_Bytes(const Serial_Field& field, uint64_t number)
{
    std::vector<uint8_t> bytes;
    switch (field.Form) {
    case Serial_Form::Le:
        for (int i = 0; i < field.Bytes; ++i)
            bytes.push_back(uint8_t(number >> (8 * i)));
        break;
    case Serial_Form::Be:
        for (int i = field.Bytes - 1; i >= 0; --i)
            bytes.push_back(uint8_t(number >> (8 * i)));
        break;
    case Serial_Form::Bcd: {
        const std::vector<int> digits = Digits(number, 10, 2 * field.Bytes);
        for (size_t i = 0; i < digits.size(); i += 2)
            bytes.push_back(uint8_t(digits[i] << 4 | digits[i + 1]));
        break;
    }
    case Serial_Form::Dec:
    case Serial_Form::Hex:
        for (int digit : Digits(number, field.Form == Serial_Form::Dec ? 10 : 16, field.Bytes))
            bytes.push_back(uint8_t("0123456789ABCDEF"[digit]));
        break;
    }
    return bytes;
}

Code_Buffer Stamped_Image(const Code_Buffer& image, const Serial_Field& field, uint64_t number)
{
    Code_Buffer stamped = image;
    int32_t address = field.Address;
    for (uint8_t byte : Serial_Bytes(field, number))
        stamped.Set_Cell(address++, byte);
    return stamped;
}

} // namespace kvd
