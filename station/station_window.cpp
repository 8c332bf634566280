#include "station_window.h"

#include "about_dialog.h"
#include "production_text_fill.h"
#include "station_texts.h"
#include "supervisor_dialog.h"
#include "stop_signals.h"
#include "window_style.h"

#include <QAccessible>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace kvd {

namespace T = Station_Texts;

namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }
// One of Station's texts in the language on screen.
QString Tr(const std::string& text) { return Station_Words(text, Station_Message::In::Shown); }

// A tile's colours: its background and its words.
struct Colours {
    const char* Back;
    const char* Text;
};

Colours Colours_Of(const Site& site)
{
    if (site.Out)
        return {"#7f0000", "#ffffff"};
    switch (site.State) {
    case Site_State::Idle: return {"#d0d0d0", "#404040"};
    case Site_State::Waiting: return {"#e8eef7", "#1a1a1a"};
    case Site_State::Working: return {"#fff3c4", "#1a1a1a"};
    case Site_State::Passed: return {"#1b8a2f", "#ffffff"};
    case Site_State::Failed: return {"#c62828", "#ffffff"};
    case Site_State::Unreachable: return {"#5d4037", "#ffffff"};
    }
    return {"#ffffff", "#000000"};
}

// The line under a tile's state: the operation under way, the serial written, or why it
// failed (in the run's words, as the log keeps them).
Station_Message Detail_Of(const Site& site)
{
    const Station_Message operation = Operation_Word(site.Operation);
    const Station_Message reason = Station_Message::Value(site.Reason);
    switch (site.State) {
    case Site_State::Working:
        return site.Serial ? Said(T::Detail_And, operation, Said(T::Serial_Written, *site.Serial)) : operation;
    case Site_State::Passed: return site.Serial ? Said(T::Serial_Written, *site.Serial) : Station_Message();
    case Site_State::Failed: return site.Operation.empty() ? reason : Said(T::Failed_At, operation, reason);
    case Site_State::Unreachable: return reason;
    case Site_State::Idle: return site.Reason.empty() ? Station_Message() : Said(T::Not_Begun, reason);
    default: return {};
    }
}

// What a tile says to assistive technology and tests: its number, port, state and detail.
Station_Message Spoken(size_t index, const Site& site)
{
    const Station_Message detail = Detail_Of(site);
    return Said(T::Site_Named, index + 1, site.Port,
                detail.Empty() ? State_Word(site) : Said(T::Detail_And, State_Word(site), detail));
}

// Texts that come from jobs, logs and boards are shown as they are, never read as markup.
QLabel* Plain(const QString& name, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    return label;
}

QLabel* Large(const QString& name, double points, QWidget* parent)
{
    QLabel* label = Plain(name, parent);
    QFont font = label->font();
    font.setPointSizeF(points);
    font.setBold(true);
    label->setFont(font);
    return label;
}

constexpr double State_Points = 22;
constexpr double Smallest_Large_Points = 12;

// Sets a label's text in large letters, smaller where one of its words would not fit the
// label's width (a long word of a language, which no wrapping can break).
void Set_Large_Text(QLabel* label, const QString& text, double points)
{
    label->setText(text);
    QFont font = label->font();
    font.setPointSizeF(points);
    const int room = label->contentsRect().width();
    const QStringList words = text.split(' ', Qt::SkipEmptyParts);
    const auto fits = [&] {
        const QFontMetrics metrics(font);
        return std::all_of(words.begin(), words.end(), [&](const QString& word) { return metrics.horizontalAdvance(word) <= room; });
    };
    while (label->isVisible() && room > 0 && font.pointSizeF() > Smallest_Large_Points && !fits())
        font.setPointSizeF(font.pointSizeF() - 1);
    if (font != label->font())
        label->setFont(font);
}

QPushButton* Button(const QString& name, QWidget* parent)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(name);
    // The keys belong to the window: a button never takes Space or Enter from them.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

// Sets what a widget says to assistive technology, and tells it when that changed.
void Say(QWidget* widget, const QString& name)
{
    if (widget->accessibleName() == name)
        return;
    widget->setAccessibleName(name);
    QAccessibleEvent event(widget, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
}

// A style sheet set again restyles the widget and all within it: only when it changes.
void Restyle(QWidget* widget, const QString& style)
{
    if (widget->styleSheet() != style)
        widget->setStyleSheet(style);
}

// A text field as a barcode scanner fills it: its Enter confirms the field and nothing
// else (a QLineEdit passes Return on to the window once it has said so).
class Scan_Field : public QLineEdit {
public:
    Scan_Field(const QString& name, QWidget* parent) : QLineEdit(parent) { setObjectName(name); }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        QLineEdit::keyPressEvent(event);
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
            event->accept();
    }
};

// Whether a text field has the keys: then they are its own, and start nothing.
bool Typing()
{
    QWidget* focus = QApplication::focusWidget();
    return qobject_cast<QLineEdit*>(focus) || qobject_cast<QPlainTextEdit*>(focus);
}

constexpr int Tiles_A_Row = 4;
constexpr int Refresh_Totals_Ms = 1000;
// Lines a tile keeps for its state in large words, and for the line under it.
constexpr int State_Lines = 2;
constexpr int Detail_Lines = 3;

} // namespace

Station_Window::Station_Window(Line_Trust trust, QWidget* parent)
    : QMainWindow(parent), Line([this] { Changed(); }, std::move(trust))
{
    setObjectName("frmStation");
    Use_Interface_Font(this);
    setFocusPolicy(Qt::StrongFocus);
    Build_Menus();

    auto* central = new QWidget(this);
    central->setObjectName("pnlStation");
    auto* layout = new QVBoxLayout(central);

    auto* fields = new QHBoxLayout;
    Job_Field = new Scan_Field("txtJob", central);
    Operator_Field = new Scan_Field("txtOperator", central);
    fields->addWidget(Job_Field, 3);
    fields->addWidget(Operator_Field, 2);
    layout->addLayout(fields);
    // A barcode scanner types like a keyboard and ends with Enter.
    connect(Job_Field, &QLineEdit::returnPressed, this, [this] {
        const QString path = Job_Field->text().trimmed();
        Job_Field->clear();
        if (!path.isEmpty())
            Open_Job(path);
    });
    connect(Operator_Field, &QLineEdit::returnPressed, this, [this] {
        Line.Set_Operator(Operator_Field->text().toStdString());
        setFocus();
    });

    layout->addWidget(Build_Job_Panel());

    Banner_Area = new QVBoxLayout;
    layout->addLayout(Banner_Area);

    // The tiles keep their size, whatever their words and the banners above them: the
    // last chips below give way.
    Tile_Area = new QWidget(central);
    Tile_Area->setObjectName("grdSites");
    Tile_Area->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* grid = new QGridLayout(Tile_Area);
    for (int column = 0; column < Tiles_A_Row; ++column)
        grid->setColumnStretch(column, 1);
    layout->addWidget(Tile_Area);

    auto* controls = new QHBoxLayout;
    Start = Button("cmdStart", central);
    Start->setMinimumHeight(56);
    QFont big = Start->font();
    big.setPointSizeF(18);
    big.setBold(true);
    Start->setFont(big);
    Stop = Button("cmdStop", central);
    Stop->setMinimumHeight(56);
    Stop->setFont(big);
    Acknowledge = Button("cmdAcknowledge", central);
    Acknowledge->setMinimumHeight(56);
    controls->addWidget(Start, 3);
    controls->addWidget(Stop, 1);
    controls->addWidget(Acknowledge, 1);
    layout->addLayout(controls);
    connect(Start, &QPushButton::clicked, this, [this] { Line.Start_All(); });
    connect(Stop, &QPushButton::clicked, this, [this] { Line.Stop(); });
    connect(Acknowledge, &QPushButton::clicked, this, [this] {
        Supervised(Supervised_Act::Acknowledge, Said(T::Act_Acknowledge),
                   [this](const Supervisor_Answer* approved) { Line.Acknowledge(approved); });
    });

    auto* totals = new QHBoxLayout;
    Totals = Large("lblTotals", 12, central);
    Lot_Progress = new QProgressBar(central);
    Lot_Progress->setObjectName("prgLot");
    Lot_Progress->setFormat("%v / %m");
    totals->addWidget(Totals, 3);
    totals->addWidget(Lot_Progress, 1);
    layout->addLayout(totals);

    auto* lower = new QHBoxLayout;
    Chips = new QTableWidget(0, 5, central);
    Chips->setObjectName("tblChips");
    // Each column as wide as its heading and cells, in whatever language; the reason takes the rest.
    Chips->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    Chips->horizontalHeader()->setStretchLastSection(true);
    Chips->verticalHeader()->hide();
    Chips->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Chips->setFocusPolicy(Qt::NoFocus);
    lower->addWidget(Chips, 3);
    auto* look = new QVBoxLayout;
    Look_Up_Field = new Scan_Field("txtLookUp", central);
    Look_Up_Button = Button("cmdLookUp", central);
    Chip_Story = new QPlainTextEdit(central);
    Chip_Story->setObjectName("txtChip");
    Chip_Story->setReadOnly(true);
    Chip_Story->setFocusPolicy(Qt::NoFocus);
    look->addWidget(Look_Up_Field);
    look->addWidget(Look_Up_Button);
    look->addWidget(Chip_Story);
    lower->addLayout(look, 2);
    layout->addLayout(lower, 1);
    connect(Look_Up_Field, &QLineEdit::returnPressed, this, &Station_Window::Look_Up);
    connect(Look_Up_Button, &QPushButton::clicked, this, &Station_Window::Look_Up);

    setCentralWidget(central);
    resize(1100, 760);

    // Chips per hour go on with the clock.
    auto* clock = new QTimer(this);
    connect(clock, &QTimer::timeout, this, &Station_Window::Changed);
    clock->start(Refresh_Totals_Ms);
    Use_Language(System_Language());
    Retranslate();
}

Station_Window::~Station_Window() = default;

void Station_Window::Build_Menus()
{
    File_Menu = menuBar()->addMenu(QString());
    File_Menu->setObjectName("mnuFile");
    Open_Action = File_Menu->addAction(QString());
    Open_Action->setObjectName("mnuOpen_Job");
    Open_Action->setShortcut(QKeySequence::Open);
    connect(Open_Action, &QAction::triggered, this, [this] {
        const QString path = QFileDialog::getOpenFileName(this, Tr(T::Open_Job), {}, Tr(T::Job_Files));
        if (!path.isEmpty())
            Open_Job(path);
    });
    File_Menu->addSeparator();
    Quit_Action = File_Menu->addAction(QString());
    Quit_Action->setObjectName("mnuQuit");
    connect(Quit_Action, &QAction::triggered, this, &QWidget::close);

    // Each language named in its own words, so that anyone finds theirs.
    Language_Menu = menuBar()->addMenu(QString());
    Language_Menu->setObjectName("mnuLanguage");
    auto* languages = new QActionGroup(Language_Menu);
    for (const Station_Language& language : Station_Languages()) {
        QAction* item = Language_Menu->addAction(Q(language.Name));
        item->setObjectName(Q("mnuLanguage_" + language.Code));
        item->setCheckable(true);
        languages->addAction(item);
        connect(item, &QAction::triggered, this, [this, code = language.Code] { Use_Language(code); });
    }

    Help_Menu = menuBar()->addMenu(QString());
    Help_Menu->setObjectName("mnuHelp");
    About_Action = Help_Menu->addAction(QString());
    About_Action->setObjectName("mnuAbout");
    connect(About_Action, &QAction::triggered, this, [this] { About_Dialog(this).exec(); });
}

bool Station_Window::Use_Language(const std::string& code)
{
    if (!Languages.Use(code))
        return false;
    // Qt tells the windows of the change through posted events: each is in the new language
    // once this returns.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    return true;
}

void Station_Window::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        Retranslate();
    QMainWindow::changeEvent(event);
}

void Station_Window::Retranslate()
{
    File_Menu->setTitle(Tr(T::Menu_File));
    Open_Action->setText(Tr(T::Open_Job));
    Quit_Action->setText(Tr(T::Quit));
    Language_Menu->setTitle(Tr(T::Menu_Language));
    for (QAction* item : Language_Menu->actions())
        item->setChecked(item->objectName() == Q("mnuLanguage_" + Languages.Current()));
    Help_Menu->setTitle(Tr(T::Menu_Help));
    About_Action->setText(Tr(T::About));

    for (QLineEdit* field : {Job_Field, Operator_Field, Look_Up_Field}) {
        const std::string& text = field == Job_Field ? T::Job_Field : field == Operator_Field ? T::Operator_Field : T::Look_Up;
        field->setPlaceholderText(Tr(text));
        Say(field, Tr(text));
    }
    for (const auto& [label, text] : Panel_Labels)
        label->setText(Tr(*text));
    Start->setText(Tr(T::Start_All));
    Stop->setText(Tr(T::Stop));
    Say(Stop, Tr(T::Stop));
    Acknowledge->setText(Tr(T::Acknowledge));
    Say(Acknowledge, Tr(T::Acknowledge));
    Look_Up_Button->setText(Tr(T::Look_Up));
    Say(Look_Up_Button, Tr(T::Look_Up));
    Say(Chips, Tr(T::Last_Chips));
    Chips->setHorizontalHeaderLabels({Tr(T::Column_Time), Tr(T::Column_Site), Tr(T::Column_Serial),
                                      Tr(T::Column_Result), Tr(T::Column_Reason)});
    Refresh();
}

bool Station_Window::Follow_Operator()
{
    if (Line.Operator() == Operator_Seen)
        return false;
    Operator_Seen = Line.Operator();
    const std::optional<std::string> language = Operator_Language(Operator_Languages_File(), Operator_Seen);
    const std::string before = Languages.Current();
    return language && Use_Language(*language) && Languages.Current() != before;
}

QWidget* Station_Window::Build_Job_Panel()
{
    auto* panel = new QWidget(this);
    panel->setObjectName("pnlJob");
    auto* form = new QFormLayout(panel);
    form->setContentsMargins(0, 0, 0, 0);
    const auto line = [&](const char* name, const std::string& label) {
        QLabel* value = Plain(name, panel);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        auto* heading = new QLabel(panel);
        Panel_Labels.emplace_back(heading, &label);
        form->addRow(heading, value);
        return value;
    };
    Job_Name = line("lblJob", T::Label_Job);
    Part = line("lblPart", T::Label_Part);
    Image = line("lblImage", T::Label_Image);
    Operations = line("lblOperations", T::Label_Operations);
    Serial = line("lblSerial", T::Label_Serial);
    Fields = line("lblFields", T::Label_Fields);
    Log = line("lblLog", T::Label_Log);
    Lot = line("lblLot", T::Label_Lot);
    Signed = line("lblSigned", T::Label_Signed);
    Readiness = Large("lblReady", 13, panel);
    Readiness->setWordWrap(true);
    form->addRow(Readiness);
    return panel;
}

void Station_Window::Open_Job(const QString& path)
{
    if (!Line.Asks_Supervisor(Supervised_Act::Open_Job)) {
        Open_Job_Approved(path, nullptr);
        return;
    }
    const Run_Counts totals = Line.Totals();
    const QString name = QFileInfo(path).fileName();
    Supervised(Supervised_Act::Open_Job,
               Line.Lot_Open() ? Said(T::Act_Open_Job, name, Line.Panel().Name, totals.Passed, *Line.Lot_Size())
                               : Said(T::Act_New_Lot, name, Line.Panel().Name, totals.Passed),
               [this, path](const Supervisor_Answer* approved) { Open_Job_Approved(path, approved); });
}

void Station_Window::Supervised(Supervised_Act act, const Station_Message& words,
                                std::function<void(const Supervisor_Answer*)> what)
{
    if (!Line.Asks_Supervisor(act)) {
        what(nullptr);
        return;
    }
    auto* dialog = new Supervisor_Dialog(
        words.Shown(),
        [this, words](const std::string& badge, std::string& pin) {
            return Line.Check_Supervisor(badge, pin, words.English());
        },
        [what](const Supervisor_Answer& answer) { what(&answer); }, this);
    dialog->open();
}

void Station_Window::Open_Job_Approved(const QString& path, const Supervisor_Answer* approved)
{
    Line.Open_Job(path.toStdString(), approved);
    Build_Tiles();
    if (Line.Operator().empty())
        Operator_Field->setFocus();
    else
        setFocus();
    Refresh();
}

void Station_Window::Build_Tiles()
{
    for (Tile& tile : Tiles)
        delete tile.Frame;
    Tiles.clear();
    auto* grid = static_cast<QGridLayout*>(Tile_Area->layout());
    for (size_t i = 0; i < Line.Sites().size(); ++i) {
        const QString n = QString::number(i + 1);
        Tile tile{};
        tile.Frame = new QFrame(Tile_Area);
        tile.Frame->setObjectName("tileSite" + n);
        tile.Frame->setFrameShape(QFrame::Box);
        tile.Frame->setMinimumWidth(220);
        tile.Frame->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        auto* column = new QVBoxLayout(tile.Frame);
        tile.Heading = Large("lblSite" + n, 12, tile.Frame);
        tile.State = Large("lblState" + n, State_Points, tile.Frame);
        tile.State->setWordWrap(true);
        tile.Progress = new QProgressBar(tile.Frame);
        tile.Progress->setObjectName("prgSite" + n);
        tile.Detail = Plain("lblDetail" + n, tile.Frame);
        tile.Detail->setWordWrap(true);
        QFont detail = tile.Detail->font();
        detail.setPointSizeF(11);
        tile.Detail->setFont(detail);
        tile.Counts = Plain("lblCounts" + n, tile.Frame);
        tile.Button = Button("cmdSite" + n, tile.Frame);
        // Words never widen a tile; a reason longer than its lines is whole in the last
        // chips and in its tooltip.
        for (QLabel* label : {tile.Heading, tile.State, tile.Detail, tile.Counts})
            label->setSizePolicy(QSizePolicy::Ignored, label->sizePolicy().verticalPolicy());
        const int state_lines = tile.State->fontMetrics().lineSpacing() * State_Lines;
        const int detail_lines = tile.Detail->fontMetrics().lineSpacing() * Detail_Lines;
        tile.State->setMinimumHeight(tile.State->fontMetrics().lineSpacing());
        tile.Detail->setMaximumHeight(detail_lines);
        tile.Detail->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        for (QWidget* w : std::initializer_list<QWidget*>{tile.Heading, tile.State, tile.Progress, tile.Detail,
                                                          tile.Counts, tile.Button})
            column->addWidget(w);
        column->addStretch();
        // Room for the most a tile shows at once: its state on two lines and a reason on three.
        const QMargins margins = column->contentsMargins();
        tile.Frame->setFixedHeight(margins.top() + margins.bottom() + 5 * column->spacing()
                                   + tile.Heading->fontMetrics().lineSpacing() + state_lines + detail_lines
                                   + tile.Counts->fontMetrics().lineSpacing() + tile.Button->sizeHint().height()
                                   + 2 * tile.Frame->frameWidth());
        connect(tile.Button, &QPushButton::clicked, this, [this, i] { Site_Button(i); });
        grid->addWidget(tile.Frame, int(i) / Tiles_A_Row, int(i) % Tiles_A_Row);
        Tiles.push_back(tile);
    }
}

void Station_Window::Site_Button(size_t site)
{
    if (Line.Sites().at(site).Out)
        Supervised(Supervised_Act::Put_Back, Said(T::Act_Put_Back, site + 1, Line.Sites()[site].Port),
                   [this, site](const Supervisor_Answer* approved) { Line.Put_Back(site, approved); });
    else
        Line.Start_Site(site);
}

// Space or Enter starts a round; 1 to 8 start one site (a foot switch or a hand button is
// a keyboard to the program). Only while no text field has the focus: typing or scanning
// into a field keeps its keys, and its Enter confirms the field alone.
void Station_Window::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if (Typing()) {
        QMainWindow::keyPressEvent(event);
        return;
    }
    if (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) {
        Line.Start_All();
    } else if (key >= Qt::Key_1 && key <= Qt::Key_8) {
        Line.Start_Site(size_t(key - Qt::Key_1));
    } else {
        QMainWindow::keyPressEvent(event);
        return;
    }
    event->accept();
}

// The chips in work end and are recorded before the window goes: it stays up, its tiles
// showing them end, and closes once every run has ended.
void Station_Window::closeEvent(QCloseEvent* event)
{
    if (Line.Shut()) {
        QMainWindow::closeEvent(event);
        return;
    }
    event->ignore();
    Line.Shut_Down([this] { close(); });
}

void Station_Window::Stop_On_Signals()
{
    Signals = std::make_unique<Stop_Signals>([this](const std::string&) { close(); });
}

void Station_Window::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    Keep_Texts_Whole();
}

// A banner or the readiness wraps in full: the window keeps the height its wrapped texts
// need at its width (the last chips give way first, then the window grows).
void Station_Window::Keep_Texts_Whole()
{
    QWidget* central = centralWidget();
    if (!central || !central->layout())
        return;
    const int needed = central->layout()->minimumHeightForWidth(central->width());
    if (needed > 0 && central->minimumHeight() != needed)
        central->setMinimumHeight(needed);
}

void Station_Window::Look_Up()
{
    Line.Look_Up(Look_Up_Field->text().toStdString());
}

// Events come up to ten a second a board: the window is drawn once for all that came together.
void Station_Window::Changed()
{
    if (Refresh_Pending)
        return;
    Refresh_Pending = true;
    QTimer::singleShot(0, this, [this] {
        Refresh_Pending = false;
        Refresh();
    });
}

void Station_Window::Refresh()
{
    // An operator's language changes every text, and draws the window anew.
    if (Follow_Operator())
        return;
    const Job_Panel& panel = Line.Panel();
    setWindowTitle(panel.Name.Empty() ? Q(T::Program_Name) : panel.Name.Shown() + " - " + Q(T::Program_Name));
    Job_Name->setText(Line.Has_Job() ? panel.Name.Shown() : Tr(T::No_Job));
    Part->setText(panel.Part.Shown());
    Image->setText(panel.Image.Shown());
    Operations->setText(panel.Operations.Shown());
    Serial->setText(panel.Serial.Shown());
    Fields->setText(panel.Fields.Shown());
    Log->setText(panel.Log.Shown());
    Lot->setText(panel.Lot.Shown());
    Signed->setText(panel.Signed.Shown());
    Say(Signed, Signed->text());
    if (Operator_Field->text().toStdString() != Line.Operator() && !Operator_Field->hasFocus())
        Operator_Field->setText(Q(Line.Operator()));

    const Station_Message why = Line.Not_Ready();
    const Station_Message readiness = why.Empty() ? Said(T::Ready) : Said(T::Not_Ready, why);
    Readiness->setText(readiness.Shown());
    Restyle(Readiness, why.Empty() ? "color: #1b8a2f" : "color: #c62828");
    Say(Readiness, Readiness->text());

    while (Banner_Labels.size() > Line.Banners().size()) {
        delete Banner_Labels.back();
        Banner_Labels.pop_back();
    }
    for (size_t i = 0; i < Line.Banners().size(); ++i) {
        if (i == Banner_Labels.size()) {
            QLabel* label = Large("lblBanner" + QString::number(i + 1), 12, centralWidget());
            label->setWordWrap(true);
            label->setMargin(6);
            Banner_Labels.push_back(label);
            Banner_Area->addWidget(label);
        }
        const Banner& banner = Line.Banners()[i];
        const bool red = banner.What != Banner::Kind::Stopped && banner.What != Banner::Kind::Lot_Complete
                         && banner.What != Banner::Kind::Job_Kept;
        Banner_Labels[i]->setText(banner.Text.Shown());
        Restyle(Banner_Labels[i], red ? "background: #c62828; color: white" : "background: #fff3c4; color: black");
        Say(Banner_Labels[i], Banner_Labels[i]->text());
    }

    // A job opened from elsewhere (a control port) brings its own sites.
    if (Tiles.size() != Line.Sites().size())
        Build_Tiles();
    for (size_t i = 0; i < Tiles.size(); ++i)
        Refresh_Tile(i);

    const Run_Counts totals = Line.Totals();
    Totals->setText(Said(T::Totals, totals.Passed, totals.Failed, QString::number(totals.Yield(), 'f', 1),
                         QString::number(Line.Chips_Per_Hour(QDateTime::currentDateTime()), 'f', 0))
                        .Shown());
    Say(Totals, Totals->text());
    const std::optional<uint64_t> lot = Line.Lot_Size();
    Lot_Progress->setVisible(bool(lot));
    if (lot) {
        Lot_Progress->setRange(0, int(std::min<uint64_t>(*lot, INT32_MAX)));
        Lot_Progress->setValue(int(std::min<uint64_t>(uint64_t(totals.Passed), *lot)));
        Say(Lot_Progress, Said(T::Lot_Progress, totals.Passed, *lot).Shown());
    }
    // With a job that is not ready, START asks the log and the boards again.
    Start->setEnabled(Line.Has_Job());
    Say(Start, Said(T::Start_All_Named, readiness).Shown());
    Acknowledge->setVisible(Line.Alarm_Raised());

    if (const QString story = Line.Chip_Story().Shown(); Chip_Story->toPlainText() != story)
        Chip_Story->setPlainText(story);

    const std::deque<Chip_Line>& chips = Line.Last_Chips();
    Chips->setRowCount(int(chips.size()));
    for (size_t row = 0; row < chips.size(); ++row) {
        const Chip_Line& chip = chips[row];
        const QStringList cells{chip.Time.toString("HH:mm:ss"), QString::number(chip.Site),
                                chip.Serial ? QString::number(*chip.Serial) : QString(),
                                Tr(chip.Passed ? T::Passed_Word : T::Failed_Word), chip.Reason.Shown()};
        for (int column = 0; column < cells.size(); ++column) {
            QTableWidgetItem* item = Chips->item(int(row), column);
            if (!item) {
                item = new QTableWidgetItem;
                Chips->setItem(int(row), column, item);
            }
            item->setText(cells[column]);
        }
    }
    Keep_Texts_Whole();
}

void Station_Window::Refresh_Tile(size_t i)
{
    const Site& site = Line.Sites().at(i);
    Tile& tile = Tiles[i];
    const Colours colours = Colours_Of(site);
    Restyle(tile.Frame, QString("QFrame#%1 { background: %2; } QFrame#%1 QLabel { color: %3; }")
                            .arg(tile.Frame->objectName(), colours.Back, colours.Text));
    tile.Heading->setText(Said(T::Site, i + 1).Shown() + "   " + Q(site.Port));
    Set_Large_Text(tile.State, State_Word(site).Shown(), State_Points);
    tile.Detail->setText(Detail_Of(site).Shown());
    tile.Detail->setToolTip(tile.Detail->text());
    tile.Counts->setText(Said(T::Site_Counts, site.Passed, site.Failed).Shown());
    tile.Progress->setVisible(site.State == Site_State::Working);
    tile.Progress->setRange(0, std::max(site.Total, 1));
    tile.Progress->setValue(std::min(site.Done, std::max(site.Total, 1)));
    Say(tile.Frame, Spoken(i, site).Shown());
    tile.Button->setText(site.Out ? Tr(T::Put_Back) : Said(T::Start_Site, i + 1).Shown());
    tile.Button->setEnabled(site.Out || Line.Can_Start(i));
    const std::string& button = site.Out ? T::Put_Back_Named : T::Start_Site_Named;
    Say(tile.Button, Said(button, i + 1, site.Port, State_Word(site)).Shown());
}

} // namespace kvd
