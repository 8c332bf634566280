// The production texts with their %1, %2 … filled in, and the hex forms they show.
#pragma once
#include <QString>

#include <cstdint>
#include <string>

namespace kvd {

inline QString Text_Argument(const std::string& value) { return QString::fromStdString(value); }
inline QString Text_Argument(const QString& value) { return value; }
inline QString Text_Argument(const char* value) { return QString::fromUtf8(value); }
template <class Number> QString Text_Argument(Number value) { return QString::number(value); }

// Upper-case hex digits, at least width of them: an address (4) or a CRC-32 (8).
inline QString Hex_Digits(int64_t value, int width) { return QString::number(value, 16).toUpper().rightJustified(width, '0'); }
inline QString Crc_Text(uint32_t crc) { return Hex_Digits(crc, 8); }

template <class... Values> std::string Filled(const std::string& text, const Values&... values)
{
    return QString::fromStdString(text).arg(Text_Argument(values)...).toStdString();
}

} // namespace kvd
