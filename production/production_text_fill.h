// The production texts with their %1, %2 … filled in.
#pragma once
#include <QString>

#include <cstdint>
#include <string>

namespace kvd {

// Each value becomes a QString for arg: strings as UTF-8, numbers through QString::number; a
// string literal takes the const char* overload, not the template.
inline QString Text_Argument(const std::string& value) { return QString::fromStdString(value); }
inline QString Text_Argument(const QString& value) { return value; }
inline QString Text_Argument(const char* value) { return QString::fromUtf8(value); }
inline QString Text_Argument(QLatin1StringView value) { return QString(value); }
template <class Number> QString Text_Argument(Number value) { return QString::number(value); }

// %1 takes the first value, %2 the next, and so on.
template <class... Values> std::string Filled(const std::string& text, const Values&... values)
{
    return QString::fromStdString(text).arg(Text_Argument(values)...).toStdString();
}

} // namespace kvd
