// Station in the operator's language: switched through every language mid-round with no
// English left where a translation exists, a pseudo-translation 40% longer cut off nowhere,
// what machines read (the log, JSON Lines, CSV, the control port) alike in every language,
// and the language kept with an operator's badge or name.
#include "station_line.h"

#include "cli_process.h"
#include "control_port.h"
#include "station_language.h"

#include <QDir>
#include <QFontMetrics>
#include <QHeaderView>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStyle>
#include <QTableWidget>
#include <QTranslator>
#include <QXmlStreamReader>

#include <algorithm>
#include <map>
#include <set>

namespace kvd {
namespace {

const std::vector<std::string> Translated{"de", "es", "zh_CN"};

QString Q(const std::string& text) { return QString::fromStdString(text); }

// The words of a text, lower case, without its placeholders and accelerators.
QStringList Words(QString text)
{
    text.remove(QRegularExpression("%\\d+")).remove('&');
    QStringList words;
    QRegularExpressionMatchIterator each = QRegularExpression("[A-Za-z]{2,}").globalMatch(text);
    while (each.hasNext())
        words << each.next().captured(0).toLower();
    return words;
}

// The words of Station's English texts that a language's translations do not use as well:
// what must not be read on a screen in that language.
std::set<QString> English_Words_Not_In(const std::string& code)
{
    std::set<QString> english, translated;
    QFile file(QString(STATION_TRANSLATIONS "/station_%1.ts").arg(Q(code)));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    QXmlStreamReader xml(&file);
    while (xml.readNextStartElement() || !xml.atEnd()) {
        if (!xml.isStartElement())
            continue;
        if (xml.name() == u"source" || xml.name() == u"translation") {
            std::set<QString>& into = xml.name() == u"source" ? english : translated;
            for (const QString& word : Words(xml.readElementText()))
                into.insert(word);
        }
    }
    std::set<QString> left;
    std::set_difference(english.begin(), english.end(), translated.begin(), translated.end(),
                        std::inserter(left, left.end()));
    return left;
}

struct Shown_Text {
    QString Where, Text;
};

// Every text the operator can read: each visible widget's text, placeholder, tool tip and
// accessible name, the list's headings and cells, the menus and the window's title.
std::vector<Shown_Text> Texts_On_Screen(QMainWindow& window)
{
    std::vector<Shown_Text> texts;
    const auto add = [&](const QString& where, const QString& text) {
        if (!text.isEmpty())
            texts.push_back({where, text});
    };
    add("title", window.windowTitle());
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        if (!widget->isVisible())
            continue;
        const QString name = widget->objectName().isEmpty() ? widget->metaObject()->className() : widget->objectName();
        add(name + " tool tip", widget->toolTip());
        add(name + " accessible name", widget->accessibleName());
        if (auto* label = qobject_cast<QLabel*>(widget))
            add(name, label->text());
        if (auto* button = qobject_cast<QAbstractButton*>(widget))
            add(name, button->text());
        if (auto* field = qobject_cast<QLineEdit*>(widget)) {
            add(name + " placeholder", field->placeholderText());
            add(name, field->text());
        }
        if (auto* story = qobject_cast<QPlainTextEdit*>(widget))
            add(name, story->toPlainText());
        if (auto* table = qobject_cast<QTableWidget*>(widget))
            for (int column = 0; column < table->columnCount(); ++column) {
                add(name + " heading", table->horizontalHeaderItem(column)->text());
                for (int row = 0; row < table->rowCount(); ++row)
                    add(name + " cell", table->item(row, column) ? table->item(row, column)->text() : QString());
            }
    }
    for (QAction* menu : window.menuBar()->actions()) {
        add("menu", menu->text());
        for (QAction* item : menu->menu()->actions())
            add("menu " + menu->text(), item->text());
    }
    return texts;
}

// The texts that still hold English words of Station's where the language has its own,
// once the values (names, paths, part numbers, numbers) are taken out.
QStringList English_Left(QMainWindow& window, const std::string& code, const QStringList& values)
{
    const std::set<QString> english = English_Words_Not_In(code);
    QStringList left;
    for (const Shown_Text& shown : Texts_On_Screen(window)) {
        QString text = shown.Text;
        for (const QString& value : values)
            text.replace(value, " ");
        for (const QString& word : Words(text))
            if (english.count(word)) {
                left << shown.Where + ": \"" + shown.Text + "\" (" + word + ")";
                break;
            }
    }
    return left;
}

// The texts cut off at the window's size: a label's beyond its width (or, wrapped, its
// height), a button's or a field's placeholder beyond its room, a list's heading beyond its column.
QStringList Cut_Off(QMainWindow& window)
{
    QStringList cut;
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        if (!widget->isVisible())
            continue;
        const QFontMetrics metrics(widget->font());
        const QString name = widget->objectName();
        if (auto* label = qobject_cast<QLabel*>(widget); label && !label->text().isEmpty()) {
            const int margin = label->margin();
            const QRect room = label->contentsRect().adjusted(margin, margin, -margin, -margin);
            const QRect needed = label->wordWrap()
                                     ? metrics.boundingRect(room, int(label->alignment()) | Qt::TextWordWrap, label->text())
                                     : QRect(0, 0, metrics.horizontalAdvance(label->text()), metrics.height());
            if (needed.width() > room.width() || needed.height() > room.height())
                cut << QString("%1 \"%2\": needs %3x%4, has %5x%6")
                           .arg(name, label->text())
                           .arg(needed.width()).arg(needed.height()).arg(room.width()).arg(room.height());
        }
        if (auto* button = qobject_cast<QPushButton*>(widget); button && !button->text().isEmpty()) {
            const int needed = metrics.horizontalAdvance(QString(button->text()).remove('&'))
                               + 2 * button->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button);
            if (needed > button->contentsRect().width())
                cut << QString("%1 \"%2\": needs %3, has %4").arg(name, button->text()).arg(needed).arg(button->contentsRect().width());
        }
        if (auto* field = qobject_cast<QLineEdit*>(widget); field && !field->placeholderText().isEmpty()) {
            const int needed = metrics.horizontalAdvance(field->placeholderText()) + 8; // its frame and text margins
            if (needed > field->contentsRect().width())
                cut << QString("%1 \"%2\": needs %3, has %4").arg(name, field->placeholderText()).arg(needed).arg(field->contentsRect().width());
        }
        if (auto* table = qobject_cast<QTableWidget*>(widget)) {
            const QHeaderView* header = table->horizontalHeader();
            const int margins = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
            for (int column = 0; column < table->columnCount(); ++column) {
                const QString heading = table->horizontalHeaderItem(column)->text();
                const int needed = QFontMetrics(header->font()).horizontalAdvance(heading) + margins;
                if (needed > header->sectionSize(column))
                    cut << QString("%1 heading \"%2\": needs %3, has %4").arg(name, heading).arg(needed).arg(header->sectionSize(column));
            }
        }
    }
    return cut;
}

// The window as the operator sees it once its layouts have taken the new texts in and it
// has drawn itself again (each second, with the chips per hour), its large words fitted.
void Settle() { QTest::qWait(1200); }

bool Busy(const Station& station)
{
    return station.Working() > 0;
}

// Four sites in the operator's sight mid-round: the fourth taken out by its failure in the
// first round (its banner up since, in the language of then), the others working in the
// second, and a look-up answered.
struct Mid_Round {
    static Line_Rules Rules()
    {
        Line_Rules rules;
        rules.Failures_In_A_Row = 1;
        return rules;
    }
    Mid_Round() : line({Line::Slow_Chip(), Line::Slow_Chip(), Line::Slow_Chip(), Failing_Chip()}, Rules(), true, {}, true), op(line) {}

    void Reach()
    {
        const Station& station = op.Window.State();
        ASSERT_TRUE(Wait_Until([&] { return station.Ready(); })) << station.Not_Ready().English();
        op.Key(Qt::Key_Space);
        ASSERT_TRUE(Wait_Until([&] { return station.Sites().at(3).Out && !Busy(station); })) << op.Tile_Says(4).toStdString();
        op.Key(Qt::Key_Space);
        ASSERT_TRUE(Wait_Until([&] { return station.Sites().at(0).State == Site_State::Working; }));
        QTest::keyClicks(op.Field("txtLookUp"), "abc");
        QTest::keyClick(op.Field("txtLookUp"), Qt::Key_Return);
    }
    // The values the window shows as they are, in every language.
    QStringList Values() const
    {
        QStringList values{line.Log, line.Job, line.Dir.path(), line.Ports_Dir.path(), "line3.job", "app.ihx", Part, "Ann", "abc"};
        for (const auto& board : line.Boards)
            values << board->Folder();
        // Why a chip failed, in the run's words as the log keeps them.
        for (const Site& site : op.Window.State().Sites())
            if (!site.Reason.empty())
                values << Q(site.Reason);
        return values;
    }

    Line line;
    Operator op;
};

// Every language in turn, as the Language menu switches it mid-round: every text on screen
// changes, the banner already up and the tiles at work included, and English comes back.
TEST(Station_Language, Every_Language_Switched_Mid_Round_Leaves_No_English_Where_A_Translation_Exists)
{
    Mid_Round round;
    round.Reach();
    Station_Window& window = round.op.Window;
    const QString english_banner = "Site 4 (COM4) is taken out after 1 failures in a row: check its socket, then press Put back";
    ASSERT_EQ(round.op.Banners(), english_banner);
    EXPECT_FALSE(English_Left(window, "de", round.Values()).isEmpty()) << "the check finds English where there is";

    const QString pictures = qEnvironmentVariable("KVD738_SCREENSHOTS", round.line.Dir.path());
    for (const std::string& code : Translated) {
        window.findChild<QAction*>(Q("mnuLanguage_" + code))->trigger();
        EXPECT_EQ(window.Language(), code);
        EXPECT_TRUE(window.findChild<QAction*>(Q("mnuLanguage_" + code))->isChecked());
        Settle();
        EXPECT_EQ(English_Left(window, code, round.Values()).join('\n').toStdString(), "") << code;
        EXPECT_NE(round.op.Banners(), english_banner) << code;
        EXPECT_TRUE(round.op.Banners().contains("COM4")) << round.op.Banners().toStdString();
        EXPECT_EQ(Cut_Off(window).join('\n').toStdString(), "") << code;
        EXPECT_TRUE(window.grab().save(QDir(pictures).filePath(Q("station-" + code + ".png"))));
    }
    EXPECT_TRUE(Busy(window.State())) << "the round still works: the chips take seconds";

    window.findChild<QAction*>("mnuLanguage_en")->trigger();
    EXPECT_EQ(round.op.Banners(), english_banner);
    EXPECT_EQ(window.findChild<QPushButton*>("cmdStop")->text(), "STOP");
    EXPECT_EQ(window.menuBar()->actions().first()->text(), "&File");
    EXPECT_EQ(window.findChild<QPlainTextEdit*>("txtChip")->toPlainText(), "a serial number is a whole number: \"abc\"");
}

// A pseudo-translation (each text 40% longer, marked at both ends) cuts off no text in the
// window at its default size, mid-round with a banner up.
TEST(Station_Language, A_Translation_Forty_Percent_Longer_Cuts_Off_No_Text_At_The_Default_Size)
{
    Mid_Round round;
    round.Reach();
    Station_Window& window = round.op.Window;
    const QSize default_size = window.size();
    QTranslator pseudo;
    ASSERT_TRUE(pseudo.load(STATION_PSEUDO_QM));
    ASSERT_TRUE(QCoreApplication::installTranslator(&pseudo));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    EXPECT_TRUE(round.op.Banners().startsWith("[SSiite 4 (COM4)")) << round.op.Banners().toStdString();
    EXPECT_EQ(window.size(), default_size);
    Settle();
    EXPECT_EQ(Cut_Off(window).join('\n').toStdString(), "");
    EXPECT_TRUE(window.grab().save(round.line.Dir.filePath("pseudo.png")));
    QCoreApplication::removeTranslator(&pseudo);
}

// Qt's own choice among the shipped files, for the locale's languages in its order.
TEST(Station_Language, The_Locale_S_Language_Is_The_One_Station_Starts_In)
{
    const std::vector<std::pair<const char*, std::string>> cases{
        {"de_DE", "de"}, {"de_AT", "de"}, {"es_MX", "es"}, {"zh_CN", "zh_CN"}, {"zh_TW", "en"}, {"fr_FR", "en"}, {"en_GB", "en"}};
    for (const auto& [locale, code] : cases)
        EXPECT_EQ(Language_Of(QLocale(locale)), code) << locale;
}

// The badge-to-language file, read at each operator change: a badge or name in it brings
// its language, one not in it (or with a language not shipped) leaves the language as it is.
TEST(Station_Language, An_Operator_S_Badge_Brings_The_Language_Kept_For_It)
{
    QTemporaryDir config;
    test::Variable_Guard home("XDG_CONFIG_HOME", config.path());
    QDir().mkpath(QFileInfo(Operator_Languages_File()).path());
    QFile file(Operator_Languages_File());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("# badge or name = language\n"
               "badge 4711 = de\n"
               "Ann = zh_CN\n"
               "a=b = es\n"
               "Bob = klingon\n");
    file.close();

    Station_Window window;
    window.show();
    QLineEdit* field = window.findChild<QLineEdit*>("txtOperator");
    const std::vector<std::pair<QString, std::string>> shifts{
        {"badge 4711", "de"}, {"Carl", "de"}, {"ANN", "zh_CN"}, {"Bob", "zh_CN"}, {"a=b", "es"}, {"# badge or name", "es"}};
    for (const auto& [who, language] : shifts) {
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, who);
        QTest::keyClick(field, Qt::Key_Return);
        EXPECT_TRUE(Wait_Until([&] { return window.Language() == language; }, 2000)) << who.toStdString();
        EXPECT_EQ(window.Language(), language) << who.toStdString();
    }
    EXPECT_EQ(window.findChild<QPushButton*>("cmdStop")->text(), "DETENER");
}

// What one round leaves for machines to read, its times, durations and folders taken out.
struct Round_Record {
    QString Log, Report_Json, Report_Csv, Chip_Json, Chip_Csv, Control;
};

QString Masked(QString text, const Line& line)
{
    text.replace(line.Dir.path(), "DIR").replace(line.Ports_Dir.path(), "PORTS");
    text.replace(QRegularExpression(R"(\d{4}-\d\d-\d\d[T ]\d\d:\d\d:\d\d(\.\d+)?( ?(Z|[+-]\d\d:?\d\d))?)"), "TIME");
    text.replace(QRegularExpression(R"re("(seconds|sequence|time|since)":[^,}]+)re"), "\"\\1\":X");
    text.replace(QRegularExpression(R"(\b\d+\.\d+ s\b)"), "X s");
    text.replace(QRegularExpression(R"(TIME,TIME,[\d.]+)"), "TIME,TIME,X"); // a chip's CSV row: started, ended, seconds
    return text;
}

// Every table of the log, row by row in order, each value as text.
QString Log_Dump(const QString& path)
{
    QString dump;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "language_dump");
        db.setDatabaseName(path);
        db.setConnectOptions("QSQLITE_OPEN_READONLY");
        EXPECT_TRUE(db.open());
        for (const QString& table : db.tables()) {
            QSqlQuery rows(db);
            EXPECT_TRUE(rows.exec("SELECT * FROM \"" + table + "\" ORDER BY rowid"));
            while (rows.next()) {
                QStringList values;
                for (int i = 0; i < rows.record().count(); ++i) {
                    const QString column = rows.record().fieldName(i);
                    // Times, durations and the hashes over them differ from round to round.
                    const bool varies = QRegularExpression("time|started|ended|_at$|hash|seconds|_ms$").match(column).hasMatch();
                    values << column + "=" + (varies ? "X" : rows.value(i).toString());
                }
                dump += table + ": " + values.join('|') + "\n";
            }
        }
    }
    QSqlDatabase::removeDatabase("language_dump");
    return dump;
}

QString Cli(const QStringList& arguments)
{
    test::Cli_Process cli(arguments, {}, {}, KVD738_CLI_PATH);
    const test::Cli_Run run = cli.Finish();
    EXPECT_EQ(run.Code, 0) << run.Err.toStdString();
    return run.Out;
}

// A chip passed on site 1, a chip failed on site 2 that takes it out, two starts a controller
// asks for and is refused, Put back and STOP: with the window in the language given.
Round_Record Round_In(const std::string& code)
{
    Language_Switch language;
    language.Use(code);
    Line line({Line::Chip(), Failing_Chip()}, Mid_Round::Rules(), true, {}, true);
    Operator op(line);
    const Station& station = op.Window.State();
    const QString path = Control_Beside(op, line);
    QLocalSocket controller;
    controller.connectToServer(path);
    EXPECT_TRUE(Wait_Until([&] { return controller.state() == QLocalSocket::ConnectedState; }, 5000));
    EXPECT_TRUE(Wait_Until([&] { return station.Ready(); })) << station.Not_Ready().English();

    op.Key(Qt::Key_1);
    EXPECT_TRUE(Wait_Until([&] { return station.Sites()[0].State == Site_State::Passed && !Busy(station); }));
    op.Key(Qt::Key_2);
    EXPECT_TRUE(Wait_Until([&] { return station.Sites()[1].Out && !Busy(station); }));
    controller.write(R"({"type": "start", "id": 2, "sites": [2]})" "\n");
    controller.write(R"({"type": "start", "id": 3, "sites": [9]})" "\n");
    QStringList heard;
    const auto hear = [&](const QString& what) {
        return Wait_Until([&] {
            while (controller.canReadLine()) {
                heard << QString::fromUtf8(controller.readLine()).trimmed();
                if (heard.back().contains(what))
                    return true;
            }
            return false;
        });
    };
    EXPECT_TRUE(hear(R"("id":3)"));
    op.Button("cmdSite2")->click();
    op.Button("cmdStop")->click();
    EXPECT_TRUE(hear(R"("type":"line_stopped")"));
    // The run opened again once every board has answered: a hello before then would find it
    // as far as the machine's load let it come.
    EXPECT_TRUE(Wait_Until([&] { return station.Ready(); })) << station.Not_Ready().English();
    controller.write(R"({"type": "hello", "id": 1})" "\n");
    EXPECT_TRUE(hear(R"("id":1)"));
    EXPECT_TRUE(Wait_Until([&] { return Line_Events(line.Log).size() == 3; }, 10000)) << Line_Events(line.Log).join(", ").toStdString();

    Round_Record record;
    record.Log = Masked(Log_Dump(line.Log), line);
    record.Report_Json = Masked(Cli({"report", "--log", line.Log, "--json"}), line);
    record.Report_Csv = Masked(Cli({"report", "--log", line.Log, "--csv"}), line);
    record.Chip_Json = Masked(Cli({"report", "--log", line.Log, "--serial", "100000", "--json"}), line);
    record.Chip_Csv = Masked(Cli({"report", "--log", line.Log, "--serial", "100001", "--csv"}), line);
    // The run's progress comes as often as the board allows: every other line is the same.
    heard.erase(std::remove_if(heard.begin(), heard.end(), [](const QString& line) { return line.contains(R"("type":"progress")"); }),
                heard.end());
    record.Control = Masked(heard.join('\n'), line);
    return record;
}

// What machines read stays English, byte for byte, whatever the window's language: the
// log's rows and line events, kvd738 report's JSON Lines and CSV, and the control port's
// replies and events (times, durations and folders aside).
TEST(Station_Language, What_Machines_Read_Is_The_Same_In_Every_Language)
{
    const Round_Record english = Round_In("en");
    EXPECT_TRUE(english.Log.contains("site_out")) << english.Log.toStdString();
    EXPECT_TRUE(english.Control.contains("there is no site 9")) << english.Control.toStdString();
    for (const std::string& code : Translated) {
        const Round_Record other = Round_In(code);
        EXPECT_EQ(other.Log.toStdString(), english.Log.toStdString()) << code;
        EXPECT_EQ(other.Report_Json.toStdString(), english.Report_Json.toStdString()) << code;
        EXPECT_EQ(other.Report_Csv.toStdString(), english.Report_Csv.toStdString()) << code;
        EXPECT_EQ(other.Chip_Json.toStdString(), english.Chip_Json.toStdString()) << code;
        EXPECT_EQ(other.Chip_Csv.toStdString(), english.Chip_Csv.toStdString()) << code;
        EXPECT_EQ(other.Control.toStdString(), english.Control.toStdString()) << code;
    }
}

} // namespace
} // namespace kvd
