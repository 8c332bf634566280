/*
 * Reads and writes the text form of a chip field, turns a field's source into bytes, and checks a
 * set of fields before a chip is written. Parse_Chip_Field and Chip_Field_Text both work on
 * "place=source", and the place part is delegated to the serial-field parser and printer.
 * Date_Code and List_Value_Bytes produce a field's value. Check_Chip_Fields refuses a field that
 * is outside the part, overlaps an earlier field, or is too narrow for its date form. Date_Names
 * is the single table of date forms, and parsing, printing and digit counts all read it.
 */
#include "chip_fields.h"

#include "production_text_fill.h"
#include "production_texts.h"

#include <QRegularExpression>
#include <QString>

#include <algorithm>
#include <array>
#include <limits>

namespace kvd {

namespace T = Production_Texts;

namespace {

// Source words as they appear after '='. Serial_Source also serves as the field's name, and
// Date_Name names every date field whatever its form.
const char* const Serial_Source = "serial";
const char* const List_Prefix = "list:";
const char* const Date_Prefix = "date:";
const char* const Date_Name = "date";

// Links a date form to its spelled name and to the length of its code text.
struct Date_Name_Of {
    Date_Form Form;
    const char* Name;
    int Digits;
};
// Digits counts the characters of a form's code: YYWW 4, YYMMDD 6, YYDDD 5. Every Date_Form
// enumerator has exactly one entry here, so a new form needs an entry too.
constexpr std::array<Date_Name_Of, 3> Date_Names{
    {{Date_Form::Yyww, "YYWW", 4}, {Date_Form::Yymmdd, "YYMMDD", 6}, {Date_Form::Yyddd, "YYDDD", 5}}};

// Dereferences the find_if result without checking for end, which relies on Date_Names holding
// every form.
const Date_Name_Of& Date_Of(Date_Form form)
{
    return *std::find_if(Date_Names.begin(), Date_Names.end(), [&](const Date_Name_Of& d) { return d.Form == form; });
}

// Upper-case hex padded on the left to at least four digits: 0x1F0 gives "01F0". Longer addresses
// keep all their digits.
QString Hex_Address(int64_t address) { return QString::number(address, 16).toUpper().rightJustified(4, '0'); }

} // namespace

// error is filled with the general syntax refusal first, so every early return below reports it.
// It is cleared only on success.
std::optional<Chip_Field> Parse_Chip_Field(const std::string& text, std::string& error)
{
    const QString whole = QString::fromStdString(text).trimmed();
    const qsizetype equals = whole.indexOf('=');
    error = Filled(T::Field_Syntax, text);
    // The part before the first '=' must split into exactly three colon-separated pieces.
    // "0x0100:6:raw=list:mac" gives "0x0100", "6" and "raw".
    if (equals < 0 || whole.left(equals).split(':').size() != 3)
        return std::nullopt;
    std::string place_error;
    // place_error is discarded, so a bad place is also reported with the general syntax refusal.
    const std::optional<Serial_Field> place = Parse_Serial_Field(whole.left(equals).toStdString(), place_error, true);
    if (!place)
        return std::nullopt;
    Chip_Field field;
    field.Place = *place;
    // The source words and prefixes are compared case-sensitively. Only the date form name below
    // is upper-cased, so "date:yyww" is accepted but "Serial" is not.
    const QString source = whole.mid(equals + 1).trimmed();
    if (source == Serial_Source) {
        field.Source = Field_Source::Serial;
    } else if (source.startsWith(List_Prefix) && !source.mid(int(strlen(List_Prefix))).trimmed().isEmpty()) {
        field.Source = Field_Source::List;
        field.List = source.mid(int(strlen(List_Prefix))).trimmed().toStdString();
    } else if (source.startsWith(Date_Prefix)) {
        const QString form = source.mid(int(strlen(Date_Prefix))).trimmed().toUpper();
        const auto date = std::find_if(Date_Names.begin(), Date_Names.end(),
                                       [&](const Date_Name_Of& d) { return form == QLatin1String(d.Name); });
        if (date == Date_Names.end())
            return std::nullopt;
        field.Source = Field_Source::Date;
        field.Date = date->Form;
    } else {
        return std::nullopt;
    }
    // This check runs before the date-form check, so a raw date field is refused as needing a
    // list.
    if (field.Place.Form == Serial_Form::Raw && field.Source != Field_Source::List) {
        error = Filled(T::Field_Raw_Needs_List, text);
        return std::nullopt;
    }
    if (field.Source == Field_Source::Date && field.Place.Form != Serial_Form::Bcd && field.Place.Form != Serial_Form::Dec) {
        error = Filled(T::Field_Date_Form, text);
        return std::nullopt;
    }
    error.clear();
    return field;
}

// Starts from the serial source and replaces it for a list or a date. The result parses back to an
// equal field.
std::string Chip_Field_Text(const Chip_Field& field)
{
    std::string source = Serial_Source;
    if (field.Source == Field_Source::List)
        source = List_Prefix + field.List;
    else if (field.Source == Field_Source::Date)
        source = std::string(Date_Prefix) + Date_Of(field.Date).Name;
    return Serial_Field_Text(field.Place) + '=' + source;
}

std::string Field_Name(const Chip_Field& field)
{
    switch (field.Source) {
    case Field_Source::Serial: return Serial_Source;
    case Field_Source::List: return field.List;
    case Field_Source::Date: return Date_Name;
    }
    // Reached only for a value outside the three enumerators, and yields "".
    return {};
}

// Every member except Place keeps its default, so the source is Serial.
Chip_Field Serial_Chip_Field(const Serial_Field& place)
{
    Chip_Field field;
    field.Place = place;
    return field;
}

// Keeps the year's last two digits, so 2024 gives 24. YYWW takes the ISO week-year instead, so the
// last days of a December can fall in week 1 of the next year and take that year's two digits.
uint64_t Date_Code(Date_Form form, const QDate& day)
{
    const uint64_t year = uint64_t(day.year() % 100);
    switch (form) {
    case Date_Form::Yyww: {
        int week_year = 0;
        const int week = day.weekNumber(&week_year);
        return uint64_t(week_year % 100) * 100 + uint64_t(week);
    }
    case Date_Form::Yymmdd:
        return year * 10000 + uint64_t(day.month()) * 100 + uint64_t(day.day());
    case Date_Form::Yyddd:
        return year * 1000 + uint64_t(day.dayOfYear());
    }
    return 0;
}

// Pads with leading zeros to the form's length. Week 5 of a year ending in 09 gives 905, which is
// written "0905".
std::string Date_Code_Text(Date_Form form, const QDate& day)
{
    return QString::number(Date_Code(form, day)).rightJustified(Date_Of(form).Digits, '0').toStdString();
}

std::optional<std::vector<uint8_t>> List_Value_Bytes(const Serial_Field& place, const std::string& value,
                                                     std::string& why, bool shown)
{
    // When shown is false, the message uses a text that does not name the value, so a secret never
    // appears in why.
    const std::string named = shown ? Filled(T::List_Value_Named, value) : T::List_Value_Unnamed;
    const QString text = QString::fromStdString(value).trimmed();
    if (place.Form == Serial_Form::Raw) {
        // Pairs of hex digits, all together or each pair apart by one colon or one dash.
        static const QRegularExpression bytes(R"(^[0-9A-Fa-f]{2}(?:([:-]?)[0-9A-Fa-f]{2}(?:\1[0-9A-Fa-f]{2})*)?$)");
        QString digits = text;
        digits.remove(':').remove('-');
        // After the separators are removed, a 6-byte field needs exactly 12 hex digits.
        if (!bytes.match(text).hasMatch() || digits.size() != 2 * place.Bytes) {
            why = Filled(T::List_Value_Not_Raw, named, Serial_Field_Text(place), 2 * place.Bytes, place.Bytes);
            return std::nullopt;
        }
        const QByteArray raw = QByteArray::fromHex(digits.toLatin1());
        return std::vector<uint8_t>(raw.begin(), raw.end());
    }
    // At most 19 digits always fits a 64-bit unsigned value, so ok fails only for text the pattern
    // rejects. Signs and inner spaces are rejected.
    static const QRegularExpression number(R"(^[0-9]{1,19}$)");
    bool ok = number.match(text).hasMatch();
    const qulonglong read = ok ? text.toULongLong(&ok) : 0;
    if (!ok || read > Largest_Serial(place)) {
        why = Filled(T::List_Value_Not_Number, named, Serial_Field_Text(place), QString::number(Largest_Serial(place)));
        return std::nullopt;
    }
    return Serial_Bytes(place, read);
}

// Fields are checked in order, and only the first refusal is returned.
std::string Check_Chip_Fields(const std::vector<Chip_Field>& fields, const Code_Buffer& image, int32_t max_address,
                              bool over, const QDate& today)
{
    for (size_t i = 0; i < fields.size(); ++i) {
        const Chip_Field& field = fields[i];
        if (std::string refusal = Check_Serial_Field(field.Place, image, max_address, over, Field_Name(field));
            !refusal.empty())
            return refusal;
        const Serial_Field& a = field.Place;
        // Each field is compared only with the fields before it, so each pair is checked once. The
        // refusal names the earlier field first.
        for (size_t j = 0; j < i; ++j) {
            const Serial_Field& b = fields[j].Place;
            const int32_t first = std::max(a.Address, b.Address);
            // The ranges [Address, Address+Bytes) overlap when the later start lies before the
            // earlier end. For 0x100:6 and 0x104:4, 0x104 < min(0x106, 0x108), so the overlap is
            // reported at "0104". For 0x100:4 and 0x104:2, min gives 0x104, so adjacent fields
            // pass.
            if (first < std::min(a.Address + a.Bytes, b.Address + b.Bytes))
                return Filled(T::Field_Overlap, Chip_Field_Text(fields[j]), Chip_Field_Text(field), Hex_Address(first));
        }
        // Every code of the form must fit, not only today's: its digits, the leading zeros too.
        if (field.Source == Field_Source::Date
            && QString::number(Largest_Serial(field.Place)).size() < Date_Of(field.Date).Digits)
            return Filled(T::Date_Too_Big, Date_Code_Text(field.Date, today), Date_Of(field.Date).Name,
                          Serial_Field_Text(field.Place), QString::number(Largest_Serial(field.Place)));
    }
    return {};
}

std::string Field_Value_Text(const Field_Value& value)
{
    // A value taken from a list file is shown as its record. When a digest is present, the value
    // is left out and only the line, the file and the digest are shown.
    std::string text = value.Value;
    if (!value.File.empty())
        text = value.Sha256_8.empty() ? Filled(T::Field_Value_Record, value.Value, value.Line, value.File)
                                      : Filled(T::Field_Secret_Record, value.Line, value.File, value.Sha256_8);
    return value.Returned ? Filled(T::Field_Returned, text) : text;
}

} // namespace kvd
