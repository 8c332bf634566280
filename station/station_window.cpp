#include "station_window.h"

#include "about_dialog.h"
#include "production_text_fill.h"
#include "station_texts.h"
#include "window_style.h"

#include <QAccessible>
#include <QCloseEvent>
#include <QFileDialog>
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

namespace kvd {

namespace T = Station_Texts;

namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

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

// The line under a tile's state: the operation under way, the serial written, or why it failed.
std::string Detail_Of(const Site& site)
{
    switch (site.State) {
    case Site_State::Working: return site.Operation + (site.Serial ? ", " + Filled(T::Serial_Written, *site.Serial) : "");
    case Site_State::Passed: return site.Serial ? Filled(T::Serial_Written, *site.Serial) : "";
    case Site_State::Failed: return site.Operation.empty() ? site.Reason : Filled(T::Failed_At, site.Operation, site.Reason);
    case Site_State::Unreachable: return site.Reason;
    default: return {};
    }
}

// What a tile says to assistive technology and tests: its number, port, state and detail.
std::string Spoken(size_t index, const Site& site)
{
    const std::string detail = Detail_Of(site);
    return Filled(T::Site_Named, index + 1, site.Port, State_Word(site) + (detail.empty() ? "" : ", " + detail));
}

QLabel* Large(const QString& name, double points, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    QFont font = label->font();
    font.setPointSizeF(points);
    font.setBold(true);
    label->setFont(font);
    return label;
}

QPushButton* Button(const QString& name, const std::string& text, QWidget* parent)
{
    auto* button = new QPushButton(Q(text), parent);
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

constexpr int Tiles_A_Row = 4;
constexpr int Refresh_Totals_Ms = 1000;

} // namespace

Station_Window::Station_Window(QWidget* parent) : QMainWindow(parent), Line([this] { Changed(); })
{
    setObjectName("frmStation");
    setWindowTitle(Q(T::Program_Name));
    Use_Interface_Font(this);
    setFocusPolicy(Qt::StrongFocus);
    Build_Menus();

    auto* central = new QWidget(this);
    central->setObjectName("pnlStation");
    auto* layout = new QVBoxLayout(central);

    auto* fields = new QHBoxLayout;
    Job_Field = new QLineEdit(central);
    Job_Field->setObjectName("txtJob");
    Job_Field->setPlaceholderText(Q(T::Job_Field));
    Job_Field->setAccessibleName(Q(T::Job_Field));
    Operator_Field = new QLineEdit(central);
    Operator_Field->setObjectName("txtOperator");
    Operator_Field->setPlaceholderText(Q(T::Operator_Field));
    Operator_Field->setAccessibleName(Q(T::Operator_Field));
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

    Tile_Area = new QWidget(central);
    Tile_Area->setObjectName("grdSites");
    new QGridLayout(Tile_Area);
    layout->addWidget(Tile_Area, 3);

    auto* controls = new QHBoxLayout;
    Start = Button("cmdStart", T::Start_All, central);
    Start->setMinimumHeight(56);
    QFont big = Start->font();
    big.setPointSizeF(18);
    big.setBold(true);
    Start->setFont(big);
    Stop = Button("cmdStop", T::Stop, central);
    Stop->setMinimumHeight(56);
    Stop->setFont(big);
    Acknowledge = Button("cmdAcknowledge", T::Acknowledge, central);
    Acknowledge->setMinimumHeight(56);
    Acknowledge->setAccessibleName(Q(T::Acknowledge));
    Stop->setAccessibleName(Q(T::Stop));
    controls->addWidget(Start, 3);
    controls->addWidget(Stop, 1);
    controls->addWidget(Acknowledge, 1);
    layout->addLayout(controls);
    connect(Start, &QPushButton::clicked, this, [this] { Line.Start_All(); });
    connect(Stop, &QPushButton::clicked, this, [this] { Line.Stop(); });
    connect(Acknowledge, &QPushButton::clicked, this, [this] { Line.Acknowledge(); });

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
    Chips->setAccessibleName(Q(T::Last_Chips));
    Chips->setHorizontalHeaderLabels({Q(T::Column_Time), Q(T::Column_Site), Q(T::Column_Serial), Q(T::Column_Result),
                                      Q(T::Column_Reason)});
    Chips->horizontalHeader()->setStretchLastSection(true);
    Chips->verticalHeader()->hide();
    Chips->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Chips->setFocusPolicy(Qt::NoFocus);
    lower->addWidget(Chips, 3);
    auto* look = new QVBoxLayout;
    Look_Up_Field = new QLineEdit(central);
    Look_Up_Field->setObjectName("txtLookUp");
    Look_Up_Field->setPlaceholderText(Q(T::Look_Up));
    Look_Up_Field->setAccessibleName(Q(T::Look_Up));
    auto* look_button = Button("cmdLookUp", T::Look_Up, central);
    look_button->setAccessibleName(Q(T::Look_Up));
    Chip_Story = new QPlainTextEdit(central);
    Chip_Story->setObjectName("txtChip");
    Chip_Story->setReadOnly(true);
    Chip_Story->setFocusPolicy(Qt::NoFocus);
    look->addWidget(Look_Up_Field);
    look->addWidget(look_button);
    look->addWidget(Chip_Story);
    lower->addLayout(look, 2);
    layout->addLayout(lower, 2);
    connect(Look_Up_Field, &QLineEdit::returnPressed, this, &Station_Window::Look_Up);
    connect(look_button, &QPushButton::clicked, this, &Station_Window::Look_Up);

    setCentralWidget(central);
    resize(1100, 760);

    // Chips per hour go on with the clock.
    auto* clock = new QTimer(this);
    connect(clock, &QTimer::timeout, this, &Station_Window::Changed);
    clock->start(Refresh_Totals_Ms);
    Refresh();
}

Station_Window::~Station_Window() = default;

void Station_Window::Build_Menus()
{
    QMenu* file = menuBar()->addMenu(Q(T::Menu_File));
    file->setObjectName("mnuFile");
    QAction* open = file->addAction(Q(T::Open_Job));
    open->setObjectName("mnuOpen_Job");
    open->setShortcut(QKeySequence::Open);
    connect(open, &QAction::triggered, this, [this] {
        const QString path = QFileDialog::getOpenFileName(this, Q(T::Open_Job), {}, Q(T::Job_Files));
        if (!path.isEmpty())
            Open_Job(path);
    });
    file->addSeparator();
    QAction* quit = file->addAction(Q(T::Quit));
    quit->setObjectName("mnuQuit");
    connect(quit, &QAction::triggered, this, &QWidget::close);
    QMenu* help = menuBar()->addMenu(Q(T::Menu_Help));
    QAction* about = help->addAction(Q(T::About));
    about->setObjectName("mnuAbout");
    connect(about, &QAction::triggered, this, [this] { About_Dialog(this).exec(); });
}

QWidget* Station_Window::Build_Job_Panel()
{
    auto* panel = new QWidget(this);
    panel->setObjectName("pnlJob");
    auto* form = new QFormLayout(panel);
    form->setContentsMargins(0, 0, 0, 0);
    const auto line = [&](const char* name, const std::string& label) {
        auto* value = new QLabel(panel);
        value->setObjectName(name);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        form->addRow(Q(label), value);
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
    Readiness = Large("lblReady", 13, panel);
    Readiness->setWordWrap(true);
    form->addRow(Readiness);
    return panel;
}

void Station_Window::Open_Job(const QString& path)
{
    Line.Open_Job(path.toStdString());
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
        tile.Frame->setMinimumSize(220, 170);
        auto* column = new QVBoxLayout(tile.Frame);
        tile.Heading = Large("lblSite" + n, 12, tile.Frame);
        tile.State = Large("lblState" + n, 22, tile.Frame);
        tile.State->setWordWrap(true);
        tile.Progress = new QProgressBar(tile.Frame);
        tile.Progress->setObjectName("prgSite" + n);
        tile.Detail = new QLabel(tile.Frame);
        tile.Detail->setObjectName("lblDetail" + n);
        tile.Detail->setWordWrap(true);
        QFont detail = tile.Detail->font();
        detail.setPointSizeF(11);
        tile.Detail->setFont(detail);
        tile.Counts = new QLabel(tile.Frame);
        tile.Counts->setObjectName("lblCounts" + n);
        tile.Button = Button("cmdSite" + n, Filled(T::Start_Site, i + 1), tile.Frame);
        for (QWidget* w : std::initializer_list<QWidget*>{tile.Heading, tile.State, tile.Progress, tile.Detail,
                                                          tile.Counts, tile.Button})
            column->addWidget(w);
        column->addStretch();
        connect(tile.Button, &QPushButton::clicked, this, [this, i] { Site_Button(i); });
        grid->addWidget(tile.Frame, int(i) / Tiles_A_Row, int(i) % Tiles_A_Row);
        Tiles.push_back(tile);
    }
}

void Station_Window::Site_Button(size_t site)
{
    if (Line.Sites().at(site).Out)
        Line.Put_Back(site);
    else
        Line.Start_Site(site);
}

// Space or Enter starts a round; 1 to 8 start one site (a foot switch or a hand button is
// a keyboard to the program). Typing in a field keeps its keys.
void Station_Window::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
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

// The chips in work end and are recorded before the window goes.
void Station_Window::closeEvent(QCloseEvent* event)
{
    Line.Stop();
    QMainWindow::closeEvent(event);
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
    const Job_Panel& panel = Line.Panel();
    setWindowTitle(panel.Name.empty() ? Q(T::Program_Name) : Q(panel.Name) + " - " + Q(T::Program_Name));
    Job_Name->setText(Q(Line.Has_Job() ? panel.Name : T::No_Job));
    Part->setText(Q(panel.Part));
    Image->setText(Q(panel.Image));
    Operations->setText(Q(panel.Operations));
    Serial->setText(Q(panel.Serial));
    Fields->setText(Q(panel.Fields));
    Log->setText(Q(panel.Log));
    Lot->setText(Q(panel.Lot));
    if (Operator_Field->text().toStdString() != Line.Operator() && !Operator_Field->hasFocus())
        Operator_Field->setText(Q(Line.Operator()));

    const std::string why = Line.Not_Ready();
    Readiness->setText(Q(why.empty() ? T::Ready : Filled(T::Not_Ready, why)));
    Restyle(Readiness, why.empty() ? "color: #1b8a2f" : "color: #c62828");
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
        Banner_Labels[i]->setText(Q(banner.Text));
        Restyle(Banner_Labels[i], red ? "background: #c62828; color: white" : "background: #fff3c4; color: black");
        Say(Banner_Labels[i], Q(banner.Text));
    }

    // A job opened from elsewhere (a control port) brings its own sites.
    if (Tiles.size() != Line.Sites().size())
        Build_Tiles();
    for (size_t i = 0; i < Tiles.size(); ++i)
        Refresh_Tile(i);

    const Run_Counts totals = Line.Totals();
    Totals->setText(Q(Filled(T::Totals, totals.Passed, totals.Failed, QString::number(totals.Yield(), 'f', 1),
                             QString::number(Line.Chips_Per_Hour(QDateTime::currentDateTime()), 'f', 0))));
    Say(Totals, Totals->text());
    const std::optional<uint64_t> lot = Line.Lot_Size();
    Lot_Progress->setVisible(bool(lot));
    if (lot) {
        Lot_Progress->setRange(0, int(std::min<uint64_t>(*lot, INT32_MAX)));
        Lot_Progress->setValue(int(std::min<uint64_t>(uint64_t(totals.Passed), *lot)));
        Say(Lot_Progress, Q(Filled(T::Lot_Progress, totals.Passed, *lot)));
    }
    // With a job that is not ready, START asks the log and the boards again.
    Start->setEnabled(Line.Has_Job());
    Say(Start, Q(Filled(T::Start_All_Named, why.empty() ? T::Ready : Filled(T::Not_Ready, why))));
    Acknowledge->setVisible(Line.Alarm_Raised());

    if (Chip_Story->toPlainText() != Q(Line.Chip_Story()))
        Chip_Story->setPlainText(Q(Line.Chip_Story()));

    const std::deque<Chip_Line>& chips = Line.Last_Chips();
    Chips->setRowCount(int(chips.size()));
    for (size_t row = 0; row < chips.size(); ++row) {
        const Chip_Line& chip = chips[row];
        const QStringList cells{chip.Time.toString("HH:mm:ss"), QString::number(chip.Site),
                                chip.Serial ? QString::number(*chip.Serial) : QString(),
                                Q(chip.Passed ? T::Passed_Word : T::Failed_Word), Q(chip.Reason)};
        for (int column = 0; column < cells.size(); ++column) {
            QTableWidgetItem* item = Chips->item(int(row), column);
            if (!item) {
                item = new QTableWidgetItem;
                Chips->setItem(int(row), column, item);
            }
            item->setText(cells[column]);
        }
    }
}

void Station_Window::Refresh_Tile(size_t i)
{
    const Site& site = Line.Sites().at(i);
    Tile& tile = Tiles[i];
    const Colours colours = Colours_Of(site);
    Restyle(tile.Frame, QString("QFrame#%1 { background: %2; } QFrame#%1 QLabel { color: %3; }")
                            .arg(tile.Frame->objectName(), colours.Back, colours.Text));
    tile.Heading->setText(Q(Filled(T::Site, i + 1)) + "   " + Q(site.Port));
    tile.State->setText(Q(State_Word(site)));
    tile.Detail->setText(Q(Detail_Of(site)));
    tile.Counts->setText(Q(Filled(T::Site_Counts, site.Passed, site.Failed)));
    tile.Progress->setVisible(site.State == Site_State::Working);
    tile.Progress->setRange(0, std::max(site.Total, 1));
    tile.Progress->setValue(std::min(site.Done, std::max(site.Total, 1)));
    const std::string spoken = Spoken(i, site);
    Say(tile.Frame, Q(spoken));
    tile.Button->setText(Q(site.Out ? T::Put_Back : Filled(T::Start_Site, i + 1)));
    tile.Button->setEnabled(site.Out || Line.Can_Start(i));
    const std::string& button = site.Out ? T::Put_Back_Named : T::Start_Site_Named;
    Say(tile.Button, Q(Filled(button, i + 1, site.Port, State_Word(site))));
}

} // namespace kvd
