/*
 * Describes where a serial number goes in a chip image, parses that description from its
 * "ADDR:BYTES[:FORM]" text and writes it back, and checks the field and the number before any
 * bytes are made. Serial_Bytes then turns a number into the field's bytes, adding a check digit
 * from Check_Digit_Of, and Stamped_Image writes them into a copy of the image. The Form_Names
 * table is what connects the text names to each form and check-digit pair, in both directions.
 */
#include "serial_number.h"

#include "production_text_fill.h"
#include "production_texts.h"

#include <QString>
#include <QStringList>

#include <algorithm>
#include <array>
#include <limits>

namespace kvd {

namespace {

// One accepted FORM text and the form and check digit it stands for.
struct Form_Name {
    Serial_Form Form;
    Check_Digit Check;
    const char* Name;
};
// Every name is unique, so a FORM text matches at most one entry. The same table is used for
// parsing and for writing a field back.
constexpr std::array<Form_Name, 9> Form_Names{{{Serial_Form::Le, Check_Digit::None, "le"},
                                               {Serial_Form::Be, Check_Digit::None, "be"},
                                               {Serial_Form::Bcd, Check_Digit::None, "bcd"},
                                               {Serial_Form::Dec, Check_Digit::None, "dec"},
                                               {Serial_Form::Hex, Check_Digit::None, "hex"},
                                               {Serial_Form::Dec, Check_Digit::Luhn, "dec+luhn"},
                                               {Serial_Form::Dec, Check_Digit::Iso_7064, "dec+iso7064"},
                                               {Serial_Form::Dec, Check_Digit::Gs1, "dec+gs1"},
                                               {Serial_Form::Raw, Check_Digit::None, "raw"}}};

// Upper-case hex digits, at least four of them.
QString Hex_Address(int64_t address) { return QString::number(address, 16).toUpper().rightJustified(4, '0'); }

// Repeated multiplication with no overflow guard. Largest_Serial special-cases the widths whose
// power would wrap.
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
    // Digits past count are dropped and missing ones stay 0. For example, Digits(1234, 10, 6)
    // gives 0,0,1,2,3,4.
    std::vector<int> digits(size_t(count), 0);
    for (int i = count - 1; i >= 0; --i, number /= base)
        digits[size_t(i)] = int(number % base);
    return digits;
}

} // namespace

// error is filled with the syntax refusal first and cleared only on success, so every early return
// leaves it set.
std::optional<Serial_Field> Parse_Serial_Field(const std::string& text, std::string& error, bool raw)
{
    // Two or three colon-separated parts. "0x7F0:4" gives address 2032, width 4 and the default
    // form le.
    const QStringList parts = QString::fromStdString(text).trimmed().split(':');
    error = Filled(Production_Texts::Serial_Syntax, text);
    if (parts.size() < 2 || parts.size() > 3)
        return std::nullopt;
    Serial_Field field;
    bool address_ok = false;
    const QString address = parts[0].trimmed();
    // A "0x" prefix, in either case, switches the address to hex. Otherwise it is read as decimal.
    const qlonglong value = address.startsWith("0x", Qt::CaseInsensitive) ? address.mid(2).toLongLong(&address_ok, 16)
                                                                           : address.toLongLong(&address_ok, 10);
    bool bytes_ok = false;
    field.Bytes = parts[1].trimmed().toInt(&bytes_ok, 10);
    // The address must lie below Buffer_Cells before the narrowing cast to int32_t on the next
    // line.
    if (!address_ok || value < 0 || value >= Buffer_Cells || !bytes_ok || field.Bytes < 1)
        return std::nullopt;
    field.Address = int32_t(value);
    if (parts.size() == 3) {
        const QString form = parts[2].trimmed().toLower();
        bool known = false;
        // raw matches only when the caller allows it. Otherwise "raw" counts as unknown and is
        // refused.
        for (const Form_Name& name : Form_Names)
            if (form == QLatin1String(name.Name) && (raw || name.Form != Serial_Form::Raw)) {
                field.Form = name.Form;
                field.Check = name.Check;
                known = true;
            }
        if (!known)
            return std::nullopt;
    }
    // ASCII digits take a byte each, up to the log's largest number (19 decimal digits);
    // a check digit needs a digit before it.
    const int most = field.Form == Serial_Form::Raw   ? Raw_Bytes_Most
                     : field.Form == Serial_Form::Dec ? (field.Check == Check_Digit::None ? 19 : 20)
                     : field.Form == Serial_Form::Hex ? 16
                                                      : 8;
    // A checked dec field needs at least one data digit before its check digit, so "dec+luhn" with
    // 1 byte is refused.
    if (field.Bytes > most || (field.Check != Check_Digit::None && field.Bytes < 2))
        return std::nullopt;
    error.clear();
    return field;
}

std::string Serial_Place_Text(const Serial_Field& field)
{
    // Produces the same text Parse_Serial_Field accepts, e.g. address 2032, 4 bytes gives
    // "0x07F0:4".
    return ("0x" + Hex_Address(field.Address) + ':' + QString::number(field.Bytes)).toStdString();
}

std::string Serial_Field_Text(const Serial_Field& field)
{
    // A form and check pair missing from the table is written as le.
    const char* form = "le";
    for (const Form_Name& name : Form_Names)
        if (name.Form == field.Form && name.Check == field.Check)
            form = name.Name;
    return Serial_Place_Text(field) + ':' + form;
}

uint64_t Largest_Serial(const Serial_Field& field)
{
    // 2^63 - 1 caps every form that could hold more than a signed 64-bit integer keeps.
    constexpr uint64_t log_largest = uint64_t(std::numeric_limits<int64_t>::max());
    switch (field.Form) {
    case Serial_Form::Bcd:
        // Two digits per byte, so 3 bytes hold up to 999999.
        return Power(10, 2 * field.Bytes) - 1;
    case Serial_Form::Dec:
        // The check digit takes one byte of width. A 20-byte checked field gives 10^19 - 1, which
        // the cap then lowers to 2^63 - 1.
        return std::min(log_largest, Power(10, field.Bytes - (field.Check == Check_Digit::None ? 0 : 1)) - 1);
    case Serial_Form::Hex:
        // Power(16, 16) would wrap to 0, so 16 hex digits go straight to the cap.
        return field.Bytes == 16 ? log_largest : std::min(log_largest, Power(16, field.Bytes) - 1);
    case Serial_Form::Raw:
        return 0;
    case Serial_Form::Le:
    case Serial_Form::Be:
        break;
    }
    // Binary fields: 2 bytes hold up to 65535. For 8 bytes, Power(256, 8) would wrap, hence the
    // cap.
    return field.Bytes == 8 ? log_largest : Power(256, field.Bytes) - 1;
}

std::string Check_Serial_Field(const Serial_Field& field, const Code_Buffer& image, int32_t max_address, bool over,
                               const std::string& name)
{
    // Computed in 64 bits so that a large address plus the width cannot overflow int32_t.
    const int64_t last = int64_t(field.Address) + field.Bytes - 1;
    if (last > max_address)
        return Filled(Production_Texts::Serial_Outside_Part, name, Hex_Address(field.Address), Hex_Address(last),
                      Hex_Address(max_address));
    // With over set, only the range is checked and the image's contents are ignored.
    if (over)
        return {};
    // The first cell whose byte is not 0xFF is reported, along with its text.
    for (int32_t address = field.Address; address <= last; ++address)
        if (image.Cell_Byte(address) != 0xFF)
            return Filled(Production_Texts::Serial_Over_Data, name, Hex_Address(field.Address), Hex_Address(last),
                          Hex_Address(address), image.Cell_Text(address));
    return {};
}

std::string Check_Serial_Number(const Serial_Field& field, uint64_t number, const std::string& name)
{
    const uint64_t largest = Largest_Serial(field);
    // A raw field refuses every number, 0 included, since no number goes in raw.
    if (number <= largest && field.Form != Serial_Form::Raw)
        return {};
    return Filled(Production_Texts::Serial_Too_Big, name, QString::number(number), Serial_Field_Text(field),
                  QString::number(largest));
}

int Check_Digit_Of(Check_Digit check, const std::string& digits)
{
    int sum = 0;
    switch (check) {
    case Check_Digit::None:
        return 0;
    // For "7992739871", the doubled digits from the right give a sum of 67, and (10 - 7) % 10 = 3.
    case Check_Digit::Luhn: // every second digit doubled, from the last one leftwards
        for (size_t i = 0; i < digits.size(); ++i) {
            int digit = digits[digits.size() - 1 - i] - '0';
            if (i % 2 == 0 && (digit *= 2) > 9)
                digit -= 9;
            sum += digit;
        }
        // The outer % 10 turns a sum that is already a multiple of ten into 0, not 10.
        return (10 - sum % 10) % 10;
    case Check_Digit::Gs1: // weights 3 and 1, from the last one leftwards
        for (size_t i = 0; i < digits.size(); ++i)
            sum += (digits[digits.size() - 1 - i] - '0') * (i % 2 == 0 ? 3 : 1);
        return (10 - sum % 10) % 10;
    case Check_Digit::Iso_7064: { // MOD 11,10: the product carried from digit to digit
        // For "12": after 1, the product is 2; after 2, (2+2)%10 = 4 and 4·2%11 = 8. The check
        // digit is (11 - 8) % 10 = 3.
        int product = 10;
        for (const char c : digits) {
            int total = (product + (c - '0')) % 10;
            // A zero total counts as 10, so the product never becomes 0.
            product = (total == 0 ? 10 : total) * 2 % 11;
        }
        return (11 - product) % 10;
    }
    }
    return 0;
}

std::vector<uint8_t> Serial_Bytes(const Serial_Field& field, uint64_t number)
{
    std::vector<uint8_t> bytes;
    switch (field.Form) {
    // Low byte first: 0x0102 in 3 bytes gives 02 01 00. Be gives 00 01 02.
    case Serial_Form::Le:
        for (int i = 0; i < field.Bytes; ++i)
            bytes.push_back(uint8_t(number >> (8 * i)));
        break;
    case Serial_Form::Be:
        for (int i = field.Bytes - 1; i >= 0; --i)
            bytes.push_back(uint8_t(number >> (8 * i)));
        break;
    case Serial_Form::Bcd: {
        // 1234 in 2 bytes gives the digits 1,2,3,4 and the bytes 0x12 0x34.
        const std::vector<int> digits = Digits(number, 10, 2 * field.Bytes);
        for (size_t i = 0; i < digits.size(); i += 2)
            bytes.push_back(uint8_t(digits[i] << 4 | digits[i + 1]));
        break;
    }
    case Serial_Form::Dec:
    case Serial_Form::Hex: {
        const bool checked = field.Check != Check_Digit::None;
        // When checked, one byte less of zero-filled digits is written, leaving room for the check
        // digit.
        for (int digit : Digits(number, field.Form == Serial_Form::Dec ? 10 : 16, field.Bytes - (checked ? 1 : 0)))
            bytes.push_back(uint8_t("0123456789ABCDEF"[digit]));
        if (checked)
            bytes.push_back(uint8_t('0' + Check_Digit_Of(field.Check, std::string(bytes.begin(), bytes.end()))));
        break;
    }
    case Serial_Form::Raw:
        break;
    }
    return bytes;
}

Code_Buffer Stamped_Image(const Code_Buffer& image, int32_t address, const std::vector<uint8_t>& bytes)
{
    // Works on a copy, so the caller's image stays unchanged for the next chip.
    Code_Buffer stamped = image;
    for (uint8_t byte : bytes)
        stamped.Set_Cell(address++, byte);
    return stamped;
}

} // namespace kvd
