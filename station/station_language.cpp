/*
 * Matches language codes against the shipped list, picks one for a locale by letting QTranslator
 * search the bundled files, and swaps Qt translators in and out for the active language.
 * Language_Switch flags which of its two translators it installed, so Take_Away removes only
 * those; English installs none. Operator preferences come from a name=code file, the first
 * matching line winning.
 */
#include "station_language.h"

#include "station_texts.h"

#include <QCoreApplication>
#include <QFile>
#include <QLibraryInfo>
#include <QLocale>
#include <QStandardPaths>
#include <QTextStream>

#include <utility>

namespace kvd {

namespace T = Station_Texts;

namespace {

// Where the build puts Station's compiled translations, station_CODE.qm (qt_add_translations).
const QString Translations = QStringLiteral(":/i18n");
const QString Translation_Stem = QStringLiteral("station");

} // namespace

const std::vector<Station_Language>& Station_Languages()
{
    static const std::vector<Station_Language> languages{
        {"en", T::English_Name}, {"de", T::German_Name}, {"es", T::Spanish_Name}, {"zh_CN", T::Chinese_Name}};
    return languages;
}

std::optional<std::string> Shipped_Language(const QString& text)
{
    // "zh-cn" becomes "zh_cn", which matches "zh_CN" ignoring case; the shipped spelling is
    // returned.
    const QString code = text.trimmed().replace('-', '_');
    for (const Station_Language& language : Station_Languages())
        if (code.compare(QString::fromStdString(language.Code), Qt::CaseInsensitive) == 0)
            return language.Code;
    return std::nullopt;
}

std::string System_Language() { return Language_Of(QLocale::system()); }

std::string Language_Of(const QLocale& locale)
{
    // Qt's own choice among the files for the locale's languages, in the locale's order.
    QTranslator probe;
    // Succeeds only when a station_*.qm for one of the locale's languages is in the resources;
    // language() then reports the loaded file's language.
    if (probe.load(locale, Translation_Stem, "_", Translations))
        if (const std::optional<std::string> code = Shipped_Language(probe.language()))
            return *code;
    return "en";
}

Language_Switch::~Language_Switch() { Take_Away(); }

void Language_Switch::Take_Away()
{
    // std::exchange clears each flag as it tests it, so a later call, as from the destructor,
    // removes nothing twice.
    if (std::exchange(Ours_In, false))
        QCoreApplication::removeTranslator(&Ours);
    if (std::exchange(Qts_In, false))
        QCoreApplication::removeTranslator(&Qts);
}

bool Language_Switch::Use(const std::string& code)
{
    if (!Shipped_Language(QString::fromStdString(code)))
        return false;
    if (code == Code)
        return true;
    Take_Away();
    Code = code;
    // English needs no translators: once Take_Away has run, the built-in texts show.
    if (code == "en")
        return true;
    const QString name = QString::fromStdString(code);
    // Qt's own first: Station's texts, installed last, are looked up first.
    Qts_In = Qts.load("qtbase_" + name, QLibraryInfo::path(QLibraryInfo::TranslationsPath))
             && QCoreApplication::installTranslator(&Qts);
    // A flag is set only when both load and install succeed; a missing file still leaves Use true
    // with Code recorded.
    Ours_In = Ours.load(Translation_Stem + "_" + name, Translations) && QCoreApplication::installTranslator(&Ours);
    return true;
}

QString Operator_Languages_File()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + "/operator-languages";
}

std::optional<std::string> Operator_Language(const QString& path, const std::string& who)
{
    const QString person = QString::fromStdString(who).trimmed();
    QFile file(path);
    if (person.isEmpty() || !file.open(QIODevice::ReadOnly | QIODevice::Text))
        return std::nullopt;
    QTextStream lines(&file);
    QString line;
    while (lines.readLineInto(&line)) {
        if (line.trimmed().startsWith('#'))
            continue;
        // A badge or a name may hold "=", a language code never does.
        const qsizetype equals = line.lastIndexOf('=');
        // In "Ann=B = de" the last '=' gives "Ann=B" to compare with who, ignoring case, and " de"
        // for Shipped_Language.
        if (equals < 0 || line.left(equals).trimmed().compare(person, Qt::CaseInsensitive) != 0)
            continue;
        // The first matching line decides, even when its code is not shipped and nothing is
        // returned.
        return Shipped_Language(line.mid(equals + 1));
    }
    return std::nullopt;
}

} // namespace kvd
