// A text of Station's kept as what it is made of (its template and its values), never only
// as finished words: said in English to the log, the control port and kvd738, and in the
// operator's language wherever it is shown, also once the language has changed.
#pragma once
#include "production_text_fill.h"

#include <QString>

#include <functional>
#include <string>
#include <tuple>
#include <utility>

namespace kvd {

class Station_Message {
public:
    enum class In { English, Shown };

    // Nothing to say.
    Station_Message() = default;
    // Any text made in the language asked for, such as one of many lines (a chip's story).
    explicit Station_Message(std::function<QString(In)> make) : Make(std::move(make)) {}
    // A value, said as it is in every language: a name, a number, words of the run or the log.
    static Station_Message Value(const std::string& text);

    bool Empty() const { return !Make; }
    QString Say(In in) const { return Make ? Make(in) : QString(); }
    std::string English() const { return Say(In::English).toStdString(); }
    // In the language the application speaks now.
    QString Shown() const { return Say(In::Shown); }

private:
    std::function<QString(In)> Make;
};

// One of Station's texts (a Station_Texts template) in the language asked for.
QString Station_Words(const std::string& text, Station_Message::In in);
// An operation's word ("erase", "verify" …) as a job file names it, in the language asked for.
QString Operation_Words(const std::string& word, Station_Message::In in);

inline Station_Message Message_Part(const Station_Message& message) { return message; }
template <class Value> Station_Message Message_Part(const Value& value)
{
    return Station_Message::Value(Text_Argument(value).toStdString());
}

// Station's text with its %1, %2 … filled in, in whichever language it is said; each value
// is a Station_Message (said in the same language) or a name, a number or words said as
// they are.
template <class... Values> Station_Message Said(const std::string& text, const Values&... values)
{
    return Station_Message([text, parts = std::make_tuple(Message_Part(values)...)](Station_Message::In in) {
        if constexpr (sizeof...(Values) == 0)
            return Station_Words(text, in);
        else
            return std::apply([&](const auto&... part) { return Station_Words(text, in).arg(part.Say(in)...); },
                              parts);
    });
}

// An operation's word, said in the language asked for.
Station_Message Operation_Word(const std::string& word);

} // namespace kvd
