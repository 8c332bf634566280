// The languages Station speaks: those it ships, the one the system's locale asks for, the
// one on screen (its own translations and Qt's for the standard dialogs, in place in the
// application), and the one kept for an operator.
#pragma once
#include <QLocale>
#include <QString>
#include <QTranslator>

#include <optional>
#include <string>
#include <vector>

namespace kvd {

struct Station_Language {
    std::string Code; // as the translation files are named: "de", "zh_CN"; "en" for English
    std::string Name; // in its own language, as a menu lists it
};

// English first, then each language whose translation ships.
const std::vector<Station_Language>& Station_Languages();

// The shipped language that the locale (its user interface languages, in order) asks for
// first; English when it asks for none of them.
std::string Language_Of(const QLocale& locale);
// The system locale's.
std::string System_Language();

// The shipped language code meant by text ("de", "DE", "zh-CN", "zh_CN" …), or nothing.
std::optional<std::string> Shipped_Language(const QString& text);

// Puts a language's translations in place in the application: every window is told with a
// LanguageChange event. Only one at a time has its translations in place.
class Language_Switch {
public:
    Language_Switch() = default;
    ~Language_Switch();
    Language_Switch(const Language_Switch&) = delete;
    Language_Switch& operator=(const Language_Switch&) = delete;

    // False, and the language left as it is, for one not shipped.
    bool Use(const std::string& code);
    const std::string& Current() const { return Code; }

private:
    void Take_Away();
    std::string Code = "en";
    QTranslator Ours, Qts;
    bool Ours_In = false, Qts_In = false;
};

// The file that keeps each operator's language: the badge or name as typed or scanned, "=",
// and a language code, one operator a line; a line that begins with '#' is a comment.
QString Operator_Languages_File();

// The language kept for who (a badge or a name, letter case aside) in the file at path;
// nothing when who is not in it, the file is missing or the language is not shipped.
std::optional<std::string> Operator_Language(const QString& path, const std::string& who);

} // namespace kvd
