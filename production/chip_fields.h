// A chip's own data beside its image: each field's place and form, where its value comes
// from (the serial counter, a list in the log, the station's date), the checks made before
// any port opens, a value's bytes, and what a chip took as the log keeps it.
#pragma once
#include "serial_number.h"

#include <QDate>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kvd {

enum class Field_Source { Serial, List, Date };

// YYWW: the ISO week and its year; YYMMDD; YYDDD: the day of the year.
enum class Date_Form { Yyww, Yymmdd, Yyddd };

struct Chip_Field {
    Serial_Field Place; // address, bytes, form and check digit
    Field_Source Source = Field_Source::Serial;
    std::string List;                 // a list's name
    Date_Form Date = Date_Form::Yyww; // a date's code

    bool operator==(const Chip_Field& other) const
    {
        return Place == other.Place && Source == other.Source && List == other.List && Date == other.Date;
    }
};

// "ADDR:BYTES:FORM=SOURCE", SOURCE serial, list:NAME or date:YYWW, date:YYMMDD, date:YYDDD;
// raw only for a list, a date only in bcd or dec. Nothing and the refusal in error.
std::optional<Chip_Field> Parse_Chip_Field(const std::string& text, std::string& error);
// The field as Parse_Chip_Field reads it back: "0x0100:6:raw=list:mac".
std::string Chip_Field_Text(const Chip_Field& field);
// How the chip's row, the report and the page name the field's value: "serial", the
// list's name or "date".
std::string Field_Name(const Chip_Field& field);
// The serial number's field as a field of the chip.
Chip_Field Serial_Chip_Field(const Serial_Field& place);

// The date's code for day as a number: 2431 for YYWW in the 31st week of 2024.
uint64_t Date_Code(Date_Form form, const QDate& day);
// Its digits, as many as the form has: "2431", "240612", "24164".
std::string Date_Code_Text(Date_Form form, const QDate& day);

// A list's value as the field's bytes: raw, hex digits for exactly the field's bytes, a
// colon or a dash allowed between two bytes (as a MAC address is written); the other
// forms, a decimal whole number that fits. Nothing and why not (the value named, unless
// shown is false: a secret's) in why.
std::optional<std::vector<uint8_t>> List_Value_Bytes(const Serial_Field& place, const std::string& value,
                                                     std::string& why, bool shown = true);

// Before any port opens: each field inside the part and, unless over, on cells the image
// leaves blank; no two fields on one cell; a date whose code for today does not fit its
// bytes refused, naming the field and the code. "" or the refusal.
std::string Check_Chip_Fields(const std::vector<Chip_Field>& fields, const Code_Buffer& image, int32_t max_address,
                              bool over, const QDate& today);

// What a chip took for one field, as its row keeps it.
struct Field_Value {
    std::string Name;     // Field_Name
    std::string Field;    // Chip_Field_Text
    std::string Value;    // as the operator reads it: "100042", "00:11:22:33:44:55", "2431"; "" for a secret's
    int64_t Line = 0;     // a list's record: its line in its file
    std::string File;     // and the file's name
    std::string Sha256_8; // a secret list's record: the first 8 hex digits of its value's SHA-256
    bool Returned = false; // given back to its list: its chip failed before any byte of it was written
};

// "00:11:22:33:44:55 (line 17 of macs.csv)", "line 5 of keys.txt, SHA-256 1A2B3C4D", "100042".
std::string Field_Value_Text(const Field_Value& value);

// A field's bytes for a chip, where they go in its own copy of the image.
struct Field_Stamp {
    int32_t Address = 0;
    std::vector<uint8_t> Bytes;
    bool Secret = false; // a secret list's value: never shown, not even as a verify's byte
};

} // namespace kvd
