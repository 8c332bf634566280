/*
 * Turns Station's texts and a job file's operation words into the words of the language asked for.
 * English gives the text as it stands; any other language asks the application's translators under
 * the text's context. Value keeps a fixed text, and Operation_Word keeps only the word, so the
 * lookup happens each time the message is said.
 */
#include "station_message.h"

#include <QCoreApplication>

namespace kvd {

namespace {

// The translation contexts: Station's own texts, and the operations' words of a job file.
constexpr const char* Station_Context = "Station";
constexpr const char* Operation_Context = "Operation";

QString Words(const char* context, const std::string& text, Station_Message::In in)
{
    if (in == Station_Message::In::English)
        return QString::fromStdString(text);
    return QCoreApplication::translate(context, text.c_str());
}

} // namespace

Station_Message Station_Message::Value(const std::string& text)
{
    // An empty text gives an empty message, which Empty reports and Say turns into an empty
    // QString.
    if (text.empty())
        return {};
    return Station_Message([value = QString::fromStdString(text)](In) { return value; });
}

QString Station_Words(const std::string& text, Station_Message::In in) { return Words(Station_Context, text, in); }

QString Operation_Words(const std::string& word, Station_Message::In in) { return Words(Operation_Context, word, in); }

Station_Message Operation_Word(const std::string& word)
{
    return Station_Message([word](Station_Message::In in) { return Operation_Words(word, in); });
}

} // namespace kvd
