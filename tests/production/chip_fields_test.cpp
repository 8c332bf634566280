// A chip's fields: each form and check digit against published answers, the date's codes
// at the edges of the ISO week, a list's value as raw bytes or as a number, the field's
// text read back, and the checks made before any port opens.
#include "chip_fields.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kvd {
namespace {

// A refused text is a non-fatal failure carrying the parser's error; a default Chip_Field comes
// back so the case goes on, failing again at its comparison.
Chip_Field Field(const std::string& text)
{
    std::string error;
    const std::optional<Chip_Field> field = Parse_Chip_Field(text, error);
    EXPECT_TRUE(field) << text << ": " << error;
    return field.value_or(Chip_Field{});
}

// One byte per character: the bytes of a dec or hex field, which holds its number as characters.
std::vector<uint8_t> Ascii(const std::string& text) { return {text.begin(), text.end()}; }

struct Number_Case {
    const char* Field;
    uint64_t Number;
    std::vector<uint8_t> Bytes;
};

// The check digits' published examples: Luhn's 7992739871 → 3 (ISO/IEC 7812), ISO 7064
// MOD 11,10's Croatian OIB 69435151530, GS1's EAN-13 400638133393 → 1 and UPC-A
// 03600029145 → 2; the digits before a check digit are the field's, its zeros too.
TEST(Chip_Fields, Each_Form_And_Check_Digit_Writes_The_Published_Answer)
{
    // Traced: 8 dec+luhn bytes leave seven digits for 42, giving 0000042. Luhn doubles the
    // rightmost digit and every second one to its left, 2 to 4, plus 4, for a sum of 8, so the
    // check digit is 2. bcd packs two decimal digits a byte, high nibble first: 123456 gives 12 34
    // 56.
    const std::vector<Number_Case> cases{
        {"0x0:11:dec+luhn=serial", 7992739871, Ascii("79927398713")},
        {"0x0:8:dec+luhn=serial", 42, Ascii("00000422")},
        {"0x0:11:dec+iso7064=serial", 6943515153, Ascii("69435151530")},
        {"0x0:13:dec+gs1=serial", 400638133393, Ascii("4006381333931")},
        {"0x0:12:dec+gs1=serial", 3600029145, Ascii("036000291452")},
        {"0x0:4:le=serial", 0x12345678, {0x78, 0x56, 0x34, 0x12}},
        {"0x0:4:be=serial", 0x12345678, {0x12, 0x34, 0x56, 0x78}},
        {"0x0:3:bcd=serial", 123456, {0x12, 0x34, 0x56}},
        {"0x0:6:dec=serial", 100042, Ascii("100042")},
        {"0x0:4:hex=serial", 0xBEEF, Ascii("BEEF")},
    };
    for (const Number_Case& c : cases) {
        const Chip_Field field = Field(c.Field);
        EXPECT_EQ(Serial_Bytes(field.Place, c.Number), c.Bytes) << c.Field;
    }
    // A check digit takes its byte from the number's.
    EXPECT_EQ(Largest_Serial(Field("0x0:8:dec+luhn=serial").Place), 9999999u);
}

struct Date_Case {
    const char* Day;
    Date_Form Form;
    const char* Code;
};

TEST(Chip_Fields, A_Date_Code_Follows_The_Iso_Week_And_The_Day_Of_The_Year)
{
    // 2024 is a leap year, so its last day is day 366. YYWW's year is the ISO week's year, so a
    // day in another year's week takes that year.
    const std::vector<Date_Case> cases{
        {"2024-07-31", Date_Form::Yyww, "2431"},   {"2024-12-31", Date_Form::Yyww, "2501"}, // week 1 of 2025
        {"2021-01-01", Date_Form::Yyww, "2053"},   // week 53 of 2020
        {"2005-03-08", Date_Form::Yyww, "0510"},   {"2024-07-31", Date_Form::Yymmdd, "240731"},
        {"2005-03-08", Date_Form::Yymmdd, "050308"}, {"2024-12-31", Date_Form::Yyddd, "24366"},
        {"2021-01-01", Date_Form::Yyddd, "21001"},
    };
    for (const Date_Case& c : cases)
        EXPECT_EQ(Date_Code_Text(c.Form, QDate::fromString(c.Day, Qt::ISODate)), c.Code) << c.Day;
    // The day is day 213 (182 days before July, plus 31) and falls in ISO week 31, so YYDDD is
    // 24213. Five digits in three bcd bytes take a leading zero nibble: 02 42 13.
    const QDate day(2024, 7, 31);
    EXPECT_EQ(Serial_Bytes(Field("0x0:2:bcd=date:YYWW").Place, Date_Code(Date_Form::Yyww, day)),
              (std::vector<uint8_t>{0x24, 0x31}));
    EXPECT_EQ(Serial_Bytes(Field("0x0:3:bcd=date:YYDDD").Place, Date_Code(Date_Form::Yyddd, day)),
              (std::vector<uint8_t>{0x02, 0x42, 0x13}));
    EXPECT_EQ(Serial_Bytes(Field("0x0:6:dec=date:YYMMDD").Place, Date_Code(Date_Form::Yymmdd, day)), Ascii("240731"));
}

struct Value_Case {
    const char* Field;
    const char* Value;
    std::vector<uint8_t> Bytes; // empty: refused
};

TEST(Chip_Fields, A_Lists_Value_Is_Its_Hex_Bytes_Or_Its_Number_In_The_Fields_Form)
{
    // A raw value passes only as two hex digits a byte, in either case, all joined by colons, all
    // by dashes or by nothing, and trimmed of outer spaces. A one-digit byte, a non-hex digit, an
    // empty byte or a count other than six is refused.
    const std::vector<uint8_t> mac{0x00, 0x1B, 0x2C, 0xA3, 0x44, 0xF5};
    // Numeric forms read an unsigned decimal: 258 is 0x0102, so le writes 02 01 and be 01 02, and
    // 48879 is 0xBEEF. 12345 gets its Luhn digit 5 (5 doubled gives 1, 3 gives 6, 1 gives 2, plus
    // 4 and 2: 15). 256 overflows one byte.
    const std::vector<Value_Case> cases{
        {"0x0:6:raw=list:mac", "00:1B:2C:A3:44:F5", mac},
        {"0x0:6:raw=list:mac", "00-1b-2c-a3-44-f5", mac},
        {"0x0:6:raw=list:mac", "001B2CA344F5", mac},
        {"0x0:6:raw=list:mac", " 00:1B:2C:A3:44:F5 ", mac},
        {"0x0:6:raw=list:mac", "00:1B:2C-A3:44:F5", {}}, // one separator or the other
        {"0x0:6:raw=list:mac", "00:1B:2C:A3:44", {}},    // five bytes for six
        {"0x0:6:raw=list:mac", "00:1B:2C:A3:44:F5:66", {}},
        {"0x0:6:raw=list:mac", "0:1B:2C:A3:44:F5", {}},
        {"0x0:6:raw=list:mac", "00:1B:2C:A3:44:G5", {}},
        {"0x0:6:raw=list:mac", "00::1B:2C:A3:44:F5", {}},
        {"0x0:2:le=list:cal", "258", {0x02, 0x01}},
        {"0x0:2:be=list:cal", "258", {0x01, 0x02}},
        {"0x0:2:bcd=list:cal", "1234", {0x12, 0x34}},
        {"0x0:5:dec=list:cal", "42", Ascii("00042")},
        {"0x0:4:hex=list:cal", "48879", Ascii("BEEF")},
        {"0x0:6:dec+luhn=list:cal", "12345", Ascii("123455")},
        {"0x0:1:le=list:cal", "256", {}},
        {"0x0:4:dec=list:cal", "12a4", {}},
        {"0x0:4:dec=list:cal", "-1", {}},
    };
    for (const Value_Case& c : cases) {
        std::string why;
        const std::optional<std::vector<uint8_t>> bytes = List_Value_Bytes(Field(c.Field).Place, c.Value, why);
        EXPECT_EQ(bytes.value_or(std::vector<uint8_t>{}), c.Bytes) << c.Field << " " << c.Value;
        // A refusal must give a reason and a success none; why is declared afresh each pass, so no
        // earlier reason carries over.
        EXPECT_EQ(why.empty(), !c.Bytes.empty()) << c.Field << " " << c.Value << ": " << why;
    }
    // The reason names the value and the canonical field, and counts two hex digits a byte: 12 for
    // 6.
    std::string why;
    EXPECT_FALSE(List_Value_Bytes(Field("0x0:6:raw=list:mac").Place, "00:1B", why));
    EXPECT_EQ(why, "\"00:1B\" does not fit the field 0x0000:6:raw: 12 hex digits for its 6 bytes expected, a colon or "
                   "a dash allowed between two bytes");
    EXPECT_FALSE(List_Value_Bytes(Field("0x0:6:raw=list:key").Place, "0123", why, false));
    EXPECT_EQ(why.find("0123"), std::string::npos) << why; // a secret's value is never named
}

TEST(Chip_Fields, A_Fields_Text_Reads_Back_Or_Is_Refused_With_What_Is_Expected)
{
    for (const char* text : {"0x0100:6:raw=list:mac", "0x0108:2:bcd=date:YYWW", "0x0110:8:dec+luhn=serial",
                             "0x0120:6:dec=date:YYMMDD", "0x0130:3:bcd=date:YYDDD", "0x0140:4:le=list:cal"})
        EXPECT_EQ(Chip_Field_Text(Field(text)), text);
    // Reading is lenient and writing back is not: decimal 256 becomes 0x0100, the outer spaces and
    // those around = go, and RAW becomes raw.
    EXPECT_EQ(Chip_Field_Text(Field(" 256:6:RAW = list:mac ")), "0x0100:6:raw=list:mac");
    EXPECT_EQ(Field_Name(Field("0x0100:6:raw=list:mac")), "mac");
    EXPECT_EQ(Field_Name(Field("0x0100:2:bcd=date:yyww")), "date");
    struct Refusal {
        const char* Text;
        const char* Error;
    };
    const std::string syntax = "\": ADDR:BYTES:FORM=SOURCE expected";
    // The two cases with full messages refuse a form for its source. The rest fail the syntax: no
    // form, an unknown date form, an empty or misspelt list source, or a width its form refuses,
    // such as one dec+luhn byte, which leaves no digit for the number.
    for (const Refusal& r : std::vector<Refusal>{
             {"0x100:6:raw=serial", "field \"0x100:6:raw=serial\": raw takes a list's value, not a number"},
             {"0x100:2:le=date:YYWW", "field \"0x100:2:le=date:YYWW\": a date is written in bcd or dec"},
             {"0x100:4=serial", nullptr},
             {"0x100:4:dec=date:YYMM", nullptr},
             {"0x100:4:dec=list:", nullptr},
             {"0x100:4:dec=lists:mac", nullptr},
             {"0x100:65:raw=list:key", nullptr},
             {"0x100:9:le=serial", nullptr},
             {"0x100:20:dec=serial", nullptr},
             {"0x100:1:dec+luhn=serial", nullptr},
         }) {
        std::string error;
        EXPECT_FALSE(Parse_Chip_Field(r.Text, error)) << r.Text;
        // rfind from 0 matches only at the start, so this is a starts-with check on the field and
        // the syntax hint.
        if (r.Error)
            EXPECT_EQ(error, r.Error);
        else
            EXPECT_EQ(error.rfind("field \"" + std::string(r.Text) + syntax, 0), 0u) << error;
    }
}

TEST(Chip_Fields, Fields_May_Not_Overlap_Nor_Lie_Over_Data_And_A_Date_Must_Fit_Every_Code)
{
    // Bytes 0x00 to 0x0F hold their own addresses, so fields from 0x10 up lie over nothing, and
    // 0x0C holds 0C.
    Code_Buffer image;
    for (int32_t address = 0; address < 0x10; ++address)
        image.Set_Cell(address, uint8_t(address));
    const QDate today(2024, 7, 31);
    // 0xFF is the part's last address, over stands for --serial-over, and a fixed day makes the
    // date codes known.
    const auto check = [&](const std::vector<std::string>& texts, bool over = false) {
        std::vector<Chip_Field> fields;
        for (const std::string& text : texts)
            fields.push_back(Field(text));
        return Check_Chip_Fields(fields, image, 0xFF, over, today);
    };
    EXPECT_EQ(check({"0x20:6:raw=list:mac", "0x26:2:bcd=date:YYWW", "0x28:4:be=serial"}), "");
    EXPECT_EQ(check({"0x20:6:raw=list:mac", "0x25:2:bcd=date:YYWW"}),
              "fields 0x0020:6:raw=list:mac and 0x0025:2:bcd=date:YYWW overlap at 0x0025");
    // Six bytes from 0x0C run to 0x11; the first written byte they cover is the one named.
    EXPECT_EQ(check({"0x0C:6:raw=list:mac"}),
              "mac field 0x000C to 0x0011 lies over written data (0x000C holds 0C); --serial-over writes it anyway");
    EXPECT_EQ(check({"0x0C:6:raw=list:mac"}, true), "");
    // --serial-over covers written data only: six bytes from 0xFC end at 0x101, past 0xFF.
    EXPECT_EQ(check({"0xFC:6:raw=list:mac"}, true), "mac field 0x00FC to 0x0101 lies outside the part (0x0000 to 0x00FF)");
    // YYMMDD's six digits need three bcd bytes, and two hold four digits, so the largest is 9999;
    // three dec characters likewise hold 999, short of YYWW's four digits.
    EXPECT_EQ(check({"0x20:2:bcd=date:YYMMDD"}),
              "the date code 240731 (YYMMDD) does not fit the field 0x0020:2:bcd (largest 9999)");
    EXPECT_EQ(check({"0x20:3:dec=date:YYWW"}), "the date code 2431 (YYWW) does not fit the field 0x0020:3:dec (largest 999)");
}

TEST(Chip_Fields, What_A_Chip_Took_Reads_With_Its_Record_And_A_Secret_By_Its_Line_Alone)
{
    // A serial's value stands alone and a list's adds its line and file. A secret's record, its
    // value left empty, is told by line, file and hash, and with the last flag set it is reported
    // as given back.
    EXPECT_EQ(Field_Value_Text({"serial", "0x0100:4:le=serial", "100042"}), "100042");
    EXPECT_EQ(Field_Value_Text({"mac", "0x0100:6:raw=list:mac", "00:1B:2C:A3:44:F5", 17, "macs.csv"}),
              "00:1B:2C:A3:44:F5 (line 17 of macs.csv)");
    EXPECT_EQ(Field_Value_Text({"key", "0x0100:16:raw=list:key", "", 5, "keys.txt", "9f86d081"}),
              "line 5 of keys.txt, SHA-256 9f86d081");
    EXPECT_EQ(Field_Value_Text({"key", "0x0100:16:raw=list:key", "", 5, "keys.txt", "9f86d081", true}),
              "line 5 of keys.txt, SHA-256 9f86d081, given back to the list: nothing of it was written");
}

} // namespace
} // namespace kvd
