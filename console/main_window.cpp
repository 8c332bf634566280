/*
 * Builds the fixed-size main window by hand and passes itself, several times over, to Serial,
 * Ports and Operations. The panel methods from Set_Status onward give them the state of the
 * widgets and take their results. Menus, toolbar and controls are made in the constructor. Start
 * fills the device list, scans the ports and loads the saved settings, so it must come after
 * construction. Operation_Running keeps a count of running operations and disables each control
 * that starts one while the count is above zero; a close asked for meanwhile waits until the count
 * returns to zero.
 */
#include "main_window.h"

#include "about_dialog.h"
#include "alert_dialog.h"
#include "fuse_windows.h"
#include "image_file.h"
#include "port_names.h"
#include "window_style.h"
#include "view_code_window.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>

#include <algorithm>

namespace kvd {

namespace {


// A status panel whose text, when longer than the panel, ends in "…" instead of
// running under whatever lies beside it; the whole text is its tooltip.
class Status_Panel : public QLabel {
public:
    using QLabel::QLabel;
    // A minimum width of 0 lets the status bar shrink the panel below its text, which paintEvent
    // then cuts short.
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        drawFrame(&painter);
        // The indent stays on the left, and the text is cut to the remaining width with "…" at its
        // end.
        const QRect room = contentsRect().adjusted(indent(), 0, 0, 0);
        painter.drawText(room, int(Qt::AlignLeft | Qt::AlignVCenter),
                         fontMetrics().elidedText(text(), Qt::ElideRight, room.width()));
    }
};

// The label is sized to its text after the font is set; callers that need a fixed width resize it
// afterwards.
QLabel* Make_Label(const QString& text, QWidget* parent, const QString& name, int x, int y, bool bold = false)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->move(x, y);
    if (bold) {
        QFont font = label->font();
        font.setBold(true);
        label->setFont(font);
    }
    label->adjustSize();
    return label;
}

} // namespace

// Ports and Operations take Serial, so Serial must be built before them.
Main_Window::Main_Window(const Device_Family& family, std::string settings_path, int tick_ms)
    : Family(family), Layout(family.Layout), Settings_File(std::move(settings_path)), Serial(*this, *this, tick_ms),
      Ports(Serial, *this, *this, *this), Operations(family, Program, Serial, *this, *this, *this, this)
{
    setObjectName("frmMain");
    setWindowTitle(QString(family.Program_Name) + Layout.Title_Suffix);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);

    Use_Interface_Font(this);

    auto* client = new QWidget(this);
    client->setObjectName("frmMain_Client");
    // The client area has the layout's fixed size; the window's fixed size below adds the menu
    // bar's height to it.
    client->setFixedSize(Layout.Client_Width, Layout.Client_Height);
    // The filter catches right clicks on the client area to open the Action menu.
    client->installEventFilter(this);
    setCentralWidget(client);
    Build_Menus();
    Build_Toolbar();
    Build_Controls(client);
    setFixedSize(Layout.Client_Width, Layout.Client_Height + menuBar()->sizeHint().height());

    File_Timer = new QTimer(this);
    File_Timer->setObjectName("tmrFile_Update");
    File_Timer->setInterval(1000);
    // File_Timer_Tick gets the window once a second.
    connect(File_Timer, &QTimer::timeout, this, [this] { File_Timer_Tick(*this); });
    File_Timer->start();
}

Main_Window::~Main_Window() = default;

void Main_Window::Build_Menus()
{
    QMenu* file = menuBar()->addMenu("&File");
    file->setObjectName("mnuFile");
    Load_File_Item = file->addAction("&Load File");
    Load_File_Item->setObjectName("mnuFile_LoadFile");
    connect(Load_File_Item, &QAction::triggered, this, [this] {
        Load_File_Action(Program, *this, *this, *this);
        // After a load, an open viewer recomputes its checksums.
        if (Viewer_Window)
            Viewer_Window->Show_Checksums();
    });
    QAction* view = file->addAction("View Buffer");
    view->setObjectName("mnuFile_View_Buffer");
    connect(view, &QAction::triggered, this, &Main_Window::Show_Viewer);
    file->addSeparator();
    QAction* exit = file->addAction("E&xit");
    exit->setObjectName("mnuFile_Exit");
    connect(exit, &QAction::triggered, this, &Main_Window::Exit);

    Action_Menu = new QMenu("&Action", this);
    Action_Menu->setObjectName("mnuAction");
    for (const char* item : {"Reset", "Erase", "Secure Device", "Read Checksum", "Read ID"})
        Action_Menu->addAction(item); // offered, as on the board's own panel, but they do nothing

    Com_Menu_Bar = menuBar()->addMenu("&COM");
    Com_Menu_Bar->setObjectName("mnuCom");
    for (int n = 1; n <= Com_Menu::Port_Count; ++n) {
        QAction* item = Com_Menu_Bar->addAction(QString("COM-%1").arg(n));
        item->setObjectName(QString("mnuCom_Com%1").arg(n));
        item->setCheckable(true);
        connect(item, &QAction::triggered, this, [this, item, n](bool checked) {
            // Qt toggles a checkable action before triggered; undoing it here means the tick
            // changes only when the port logic sets it.
            item->setChecked(!checked); // the tick is the logic's to set
            // Exclusively refuses the click while another operation holds the guard.
            Exclusively([this, n] { Ports.Click_Com(n); });
        });
        // at() keeps n within the Com_Items array.
        Com_Items.at(size_t(n - 1)) = item;
    }
    // Each item tells where it leads, looked up afresh whenever the menu opens.
    Com_Menu_Bar->setToolTipsVisible(true);
    connect(Com_Menu_Bar, &QMenu::aboutToShow, this, [this] {
        const Com_Routes routes = Com_Port_Routes();
        for (size_t i = 0; i < Com_Items.size(); ++i) {
            const Com_Route& route = routes.at(i);
            // An item with no path but an adapter shows Nowhere_Text; otherwise it shows its path,
            // which is empty when there is neither.
            const QString where = route.Path.isEmpty() && !route.Adapter.isEmpty() ? Nowhere_Text(int(i) + 1, route) : route.Path;
            Com_Items[i]->setStatusTip(where);
            Com_Items[i]->setToolTip(where);
        }
    });
    Com_Menu_Bar->addSeparator();
    Scan_Port = Com_Menu_Bar->addAction("Scan Port");
    Scan_Port->setObjectName("mnuCom_Scan_Port");
    connect(Scan_Port, &QAction::triggered, this, [this] { Exclusively([this] { Ports.Click_Scan_Port(); }); });

    QMenu* option = menuBar()->addMenu("&Option");
    option->setObjectName("mnuOption");
    Auto_Reload_Item = option->addAction("Auto reload HEX file");
    Auto_Reload_Item->setObjectName("mnuOption_Auto_Reload");
    Auto_Reload_Item->setCheckable(true);
    // Auto reload starts ticked.
    Auto_Reload_Item->setChecked(true);

    QMenu* help = menuBar()->addMenu("&Help");
    help->setObjectName("mnuHelp");
    Firmware_Item = help->addAction("Check firmware version");
    Firmware_Item->setObjectName("mnuHelp_Firmware");
    connect(Firmware_Item, &QAction::triggered, this,
            [this] { Exclusively([this] { Ports.Click_Check_Firmware(); }); });
    help->addSeparator();
    QAction* about = help->addAction("&About");
    about->setObjectName("mnuHelp_About");
    // The About box is modal and is destroyed when exec returns.
    connect(about, &QAction::triggered, this, [this] { About_Dialog(this).exec(); });
}

void Main_Window::Build_Toolbar()
{
    struct Button {
        const char* Key;
        const char* Caption;
        const char* Tooltip;
        QStyle::StandardPixmap Picture;
    };
    static const Button buttons[] = {
        {"tbrLoad", "LOAD", "LOAD", QStyle::SP_DialogOpenButton},
        {"tbrSave", "SAVE", "SAVE", QStyle::SP_DialogSaveButton},
        {"tbrRead", "READ", "READ", QStyle::SP_ArrowUp},
        {"tbrBlank", "BLANK", "BLANK CHECK", QStyle::SP_FileDialogContentsView},
        {"tbrErase", "ERASE", "ERASE", QStyle::SP_TrashIcon},
        {"tbrProgram", "PROG", "PROGRAM", QStyle::SP_ArrowDown},
        {"tbrVerify", "VERIFY", "VERIFY", QStyle::SP_DialogApplyButton},
        {"tbrLock", "LOCK", "LOCK", QStyle::SP_BrowserStop},
        {"tbrConfig", "CONFIG", "CONFIG", QStyle::SP_FileDialogDetailedView},
        {"tbrDetect_ID", "ID", "DETECT ID", QStyle::SP_MessageBoxQuestion},
        {"tbrViewCode", "VIEW", "VIEW CODE BUFFER", QStyle::SP_FileDialogInfoView},
    };
    Toolbar = new QToolBar(centralWidget());
    Toolbar->setObjectName("Toolbar1");
    Toolbar->setGeometry(0, 0, Layout.Client_Width, 54);
    Toolbar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    Toolbar->setIconSize(QSize(20, 20));
    Toolbar->setStyleSheet("QToolButton { padding: 0px; margin: 0px; font-size: 7pt; }");
    // The layout's toolbar list decides which buttons appear and in what order; a key with no
    // entry in buttons becomes a separator.
    for (size_t i = 0; i < Layout.Toolbar_Count; ++i) {
        const std::string key = Layout.Toolbar[i];
        const auto* b = std::find_if(std::begin(buttons), std::end(buttons), [&](const Button& b) { return key == b.Key; });
        if (b == std::end(buttons)) {
            Toolbar->addSeparator();
            continue;
        }
        QAction* action = Toolbar->addAction(style()->standardIcon(b->Picture), b->Caption);
        action->setObjectName(b->Key);
        action->setToolTip(b->Tooltip);
        if (QWidget* tool = Toolbar->widgetForAction(action))
            tool->setFixedWidth(43);
        // The key is captured by value, because the loop's string ends with each pass.
        connect(action, &QAction::triggered, this, [this, key] { Operations.Toolbar_Click(key); });
    }
}

void Main_Window::Build_Controls(QWidget* client)
{
    Make_Label("File Name", client, "Label1", 8, 56, true);
    File_Name_Box = new QLineEdit(client);
    File_Name_Box->setObjectName("txtFile_Name");
    File_Name_Box->setGeometry(88, 56, Layout.File_Box_Width, 19);
    Make_Label("Last Update", client, "lblFile_Update", 8, 80);
    File_Date = Make_Label("--/--/--", client, "lblFile_Date_Time", 80, 80);
    File_Date->resize(169, 17);

    auto* device = new QGroupBox("Device Information", client);
    device->setGeometry(8, 96, 321, 201);
    Make_Label("Device No.", device, "Label7", 8, 24);
    Device_List = new QComboBox(device);
    Device_List->setObjectName("cmbDevice_List");
    Device_List->setEditable(true);
    // The list is editable but never inserts typed text; Apply_Chosen_Device looks up whatever
    // Device_Text returns.
    Device_List->setInsertPolicy(QComboBox::NoInsert);
    Device_List->setGeometry(104, 16, 209, 24);
    connect(Device_List, QOverload<int>::of(&QComboBox::activated), this, [this] { Apply_Chosen_Device(); });
    Make_Label("Device Type", device, "Label9", 8, 48);
    Type_Label = Make_Label("", device, "lblDevice_Type", 104, 48, true);
    Make_Label("Flash Memory", device, "Label10", 8, 72);
    Memory_Label = Make_Label("", device, "lblFlash_Memory", 104, 72);
    Make_Label("Buffer Size", device, "Label8", 8, 96);
    Buffer_Label = Make_Label("", device, "lblBuffer_Size", 104, 96);
    Make_Label("Option Adapter", device, "Label11", 8, 120);
    Adapter_Label = Make_Label("", device, "lblOption_Adaptor", 104, 120);
    for (QLabel* label : {Type_Label, Memory_Label, Buffer_Label, Adapter_Label})
        label->resize(200, 17);
    Note_Label = Make_Label("", device, "lblDevice_Note", 8, 144);
    Note_Label->setGeometry(8, 144, 305, 49);
    Note_Label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Note_Label->setWordWrap(true);
    Note_Label->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    auto* automatic = new QGroupBox("Auto Function", client);
    automatic->setGeometry(Layout.Auto_Group_X, 96, 137, 201);
    for (size_t i = 0; i < Layout.Steps.size(); ++i) {
        const Step_Box& step = Layout.Steps[i];
        auto* box = new QCheckBox(step.Caption, automatic);
        box->setObjectName(step.Name);
        // The step boxes stack 24 pixels apart, the first at y 24.
        box->setGeometry(8, 24 + int(i) * 24, 121, 17);
        box->setEnabled(step.Enabled);
        // Steps is keyed by the step that Step_Ticked and Set_Step_Ticked look up.
        Steps[step.Step] = box;
    }

    Auto_Button = new QPushButton("AUTO PROGRAM", client);
    Auto_Button->setObjectName("cmdAuto");
    Auto_Button->setGeometry(Layout.Auto_Group_X, 304, 137, 41);
    QFont bold = Auto_Button->font();
    bold.setBold(true);
    Auto_Button->setFont(bold);
    // On a layout where auto program does not run, the button is shown but connected to nothing.
    if (Layout.Auto_Program_Runs)
        connect(Auto_Button, &QPushButton::clicked, this, [this] { Operations.Auto_Program(); });

    auto* lock = new QGroupBox("Lock Bit", client);
    lock->setGeometry(8, Layout.Lock_Group_Y, 321, 41);
    for (int k = 1; k <= 3; ++k) {
        auto* box = new QCheckBox(QString("Lock Bit%1").arg(k), lock);
        box->setObjectName(QString("chkLock_Bit%1").arg(k));
        // The lock boxes sit 80 pixels apart, are numbered 1 to 3 and are stored at k-1.
        box->setGeometry(8 + (k - 1) * 80, 16, 80, 17);
        // Each toggle goes to Lock_Box_Rule with the box number and its new state.
        connect(box, &QCheckBox::toggled, this, [this, k](bool ticked) { Lock_Box_Rule(*this, k, ticked); });
        Lock_Boxes.at(size_t(k - 1)) = box;
    }
    // Box 3 is enabled only where the layout allows it.
    Lock_Boxes[2]->setEnabled(Layout.Lock_Bit3_Enabled);

    if (Family.Operations.Find(Mode::Read_Lock)) {
        // Below the client area's lower edge: reached by the keyboard only.
        Read_Lock_Button = new QPushButton("READ LOCK", client);
        Read_Lock_Button->setObjectName("cmdRead_Lock");
        Read_Lock_Button->setGeometry(8, 376, 121, 25);
        connect(Read_Lock_Button, &QPushButton::clicked, this, [this] { Operations.Run_Mode(Mode::Read_Lock); });
    }

    auto* status = new QStatusBar(client);
    status->setObjectName("StatusBar1");
    status->setSizeGripEnabled(false);
    status->setGeometry(0, Layout.Client_Height - 23, Layout.Client_Width, 23);
    for (size_t p = 0; p < Status_Panels.size(); ++p) {
        Status_Panels[p] = new Status_Panel(status);
        Status_Panels[p]->setObjectName(QString("StatusBar1_Panel%1").arg(p + 1));
        Status_Panels[p]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        Status_Panels[p]->setIndent(3);
    }
    // Panel 1 is 96 pixels wide, and panel 2 takes the rest through its stretch of 1.
    Status_Panels[0]->setFixedWidth(96);
    status->addWidget(Status_Panels[0]);
    status->addWidget(Status_Panels[1], 1);
    // The first panel starts as "Disconnect" until the port logic sets it.
    Status_Panels[0]->setText("Disconnect");

    Progress = new QProgressBar(client);
    Progress->setObjectName("ProgressBar1");
    Progress->setGeometry(Layout.Progress.X, Layout.Progress.Y, Layout.Progress.Width, Layout.Progress.Height);
    Progress->setTextVisible(false);
    Progress->setValue(0);
    // raise keeps the bar above the status bar where the two overlap.
    Progress->raise();
    // Where the bar lies over the status bar it shows only while an operation runs, and
    // panel 2 then ends where the bar begins: no text is ever hidden under it.
    Progress_Over_Status = Progress->geometry().intersects(status->geometry());
    Progress->setVisible(!Progress_Over_Status);
}

void Main_Window::Start()
{
    // The buffer range is set before the first device is applied.
    Program.Max_Address = 65535;
    for (const Device_Record& row : Family.Table)
        Device_List->addItem(row.Part_Name);
    // Index 0 applies the first row and fills the device labels.
    Select_Device_Index(0);
    Ports.Scan_Com_Ports(Com_Menu::Port_Count);
    // Load_Config gets a callback, so a saved port is opened through the same Click_Com as the COM
    // menu.
    Load_Config(Settings_File, *this, *this, *this, [this](int n) { Ports.Click_Com(n); }, Family.Settings);
}

void Main_Window::Exclusively(const std::function<void()>& action)
{
    Operation_Guard guard(Program, *this);
    if (!guard.Refused())
        action();
}

void Main_Window::Apply_Chosen_Device()
{
    const Device_Record* row = Apply_Device(Program, Family.Table, Device_Text());
    // With no row from Apply_Device the labels keep their text.
    if (!row)
        return;
    const Device_Labels labels = Labels_Of(*row);
    Type_Label->setText(QString::fromStdString(labels.Type));
    Memory_Label->setText(QString::fromStdString(labels.Memory));
    Buffer_Label->setText(QString::fromStdString(labels.Buffer_Size));
    Adapter_Label->setText(QString::fromStdString(labels.Adapter));
    Note_Label->setText(QString::fromStdString(labels.Note));
    // The figures cover the part's whole range, and a part of another size changes it.
    if (Viewer_Window)
        Viewer_Window->Show_Checksums();
}

void Main_Window::Show_Viewer()
{
    if (Viewer_Window) {
        Viewer_Window->raise();
        Viewer_Window->activateWindow();
    } else {
        Viewer_Window = new View_Code_Window(Program, *this, *this, this);
        Viewer_Window->show();
        Viewer_Window->Load_Grid();
    }
    // After a failed verify the operator wants to see where.
    if (Program.Last_Verify.First_Difference >= 0)
        Viewer_Window->Show_Address(Program.Last_Verify.First_Difference);
}

void Main_Window::Save_Settings() { Save_Config(Settings_File, *this, *this, Serial.Com_Port_Number(), Family.Settings); }

void Main_Window::Exit()
{
    if (Program.Busy) {
        Close_Pending = true; // the operation ends first, then the window closes
        return;
    }
    // Exiting marks the settings as saved, so closeEvent does not save them a second time.
    Save_Settings();
    Exiting = true;
    close();
}

void Main_Window::closeEvent(QCloseEvent* event)
{
    if (Program.Busy) {
        // An exchange waits inside this window: closing now would pull the port from under it.
        Close_Pending = true;
        event->ignore();
        return;
    }
    if (!Exiting)
        Save_Settings();
    Exiting = true;
    // The viewer is closed with the window.
    if (Viewer_Window)
        Viewer_Window->close();
    event->accept();
}

bool Main_Window::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == centralWidget() && event->type() == QEvent::MouseButtonPress) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::RightButton) {
            // The right click is consumed here and goes no further.
            Action_Menu->popup(mouse->globalPosition().toPoint());
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void Main_Window::Set_Status(int panel, const std::string& text)
{
    // Only panels 1 and 2 exist; other numbers are ignored.
    if (panel == 1 || panel == 2)
    {
        QLabel* label = Status_Panels.at(size_t(panel - 1));
        label->setText(QString::fromStdString(text));
        // The tooltip holds the whole text, since the panel may show it cut short.
        label->setToolTip(label->text());
    }
}

void Main_Window::Set_Progress_Max(int32_t maximum)
{
    // A new walk starts from an empty bar, whatever the last one left.
    Progress->setValue(0);
    // A maximum of 0 would give the bar an empty range, which Qt shows as a busy bar, so it is
    // raised to 1.
    Progress->setMaximum(std::max(maximum, 1));
}

void Main_Window::Set_Progress_Value(int32_t value) { Progress->setValue(value); }

void Main_Window::Message_Box(const std::string& text)
{
    QMessageBox::information(this, Family.Program_Name, QString::fromStdString(text));
}

void Main_Window::Show_Alert(int alert_no) { kvd::Show_Alert(this, alert_no); }

bool Main_Window::Confirm(const std::string& question)
{
    return QMessageBox::warning(this, Family.Program_Name, QString::fromStdString(question),
                                QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
           == QMessageBox::Yes;
}

std::string Main_Window::Open_File_Name()
{
    return QFileDialog::getOpenFileName(this, "Load File", File_Name_Box->text(),
                                        QString::fromStdString(Image_File_Texts::Open_Filter))
        .toStdString();
}

std::string Main_Window::Save_File_Name()
{
    return QFileDialog::getSaveFileName(this, "Save File", File_Name_Box->text(),
                                        QString::fromStdString(Image_File_Texts::Save_Filter))
        .toStdString();
}

std::string Main_Window::Input_Box(const std::string& prompt)
{
    // The prompt opens over the viewer when it is open.
    return QInputDialog::getText(Viewer_Window ? static_cast<QWidget*>(Viewer_Window) : this,
                                 Family.Program_Name, QString::fromStdString(prompt))
        .toStdString();
}

std::string Main_Window::Device_Text() const { return Device_List->currentText().toStdString(); }

void Main_Window::Show_Fuse_Window(Fuse_Window kind) { Open_Fuse_Window(this, kind, Operations.Context()); }

void Main_Window::Operation_Running(bool running)
{
    // A count rather than a flag, so controls come back only when the outermost operation ends:
    // start, start, end leaves 1 and the controls stay off.
    Running_Depth += running ? 1 : -1;
    const bool idle = Running_Depth == 0;
    Toolbar->setEnabled(idle);
    Auto_Button->setEnabled(idle);
    if (Read_Lock_Button)
        Read_Lock_Button->setEnabled(idle);
    Com_Menu_Bar->setEnabled(idle);
    Load_File_Item->setEnabled(idle);
    Firmware_Item->setEnabled(idle);
    Device_List->setEnabled(idle);
    if (Progress_Over_Status) {
        Progress->setVisible(!idle);
        QLabel* panel = Status_Panels[1];
        const int left = panel->mapTo(centralWidget(), QPoint(0, 0)).x();
        // While the bar shows, panel 2 ends one pixel left of it; for example, a panel at x 96 and
        // a bar at x 200 give a width of at most 103. When idle, the width has no limit.
        panel->setMaximumWidth(idle ? QWIDGETSIZE_MAX : std::max(0, Progress->x() - left - 1));
    }
    // A load or a read may have changed the buffer.
    if (idle && Viewer_Window)
        Viewer_Window->Show_Checksums();
    if (idle && Close_Pending)
        QTimer::singleShot(0, this, [this] {
            Close_Pending = false;
            Exit();
        });
}

std::string Main_Window::File_Name() const { return File_Name_Box->text().toStdString(); }

void Main_Window::Set_File_Name(const std::string& name) { File_Name_Box->setText(QString::fromStdString(name)); }

void Main_Window::Set_File_Date(const std::string& text) { File_Date->setText(QString::fromStdString(text)); }

bool Main_Window::Auto_Reload() const { return Auto_Reload_Item->isChecked(); }

void Main_Window::Set_Auto_Reload(bool ticked) { Auto_Reload_Item->setChecked(ticked); }

int Main_Window::Device_Index() const { return Device_List->currentIndex(); }

bool Main_Window::Select_Device_Index(int index)
{
    // Index -1 is accepted and clears the choice; an index past the list is refused.
    if (index < -1 || index >= Device_List->count())
        return false;
    Device_List->setCurrentIndex(index);
    Apply_Chosen_Device();
    return true;
}

// Box numbers run from 1 to 3, and at() throws outside that range.
bool Main_Window::Lock_Box(int k) const { return Lock_Boxes.at(size_t(k - 1))->isChecked(); }

void Main_Window::Set_Lock_Box(int k, bool ticked) { Lock_Boxes.at(size_t(k - 1))->setChecked(ticked); }

bool Main_Window::Step_Ticked(Auto_Step step) const { return Steps.at(step)->isChecked(); }

void Main_Window::Set_Step_Ticked(Auto_Step step, bool ticked) { Steps.at(step)->setChecked(ticked); }

// COM items are numbered from 1, as in the menu's captions.
void Main_Window::Set_Com_Item_Enabled(int n, bool enabled) { Com_Items.at(size_t(n - 1))->setEnabled(enabled); }

bool Main_Window::Com_Item_Enabled(int n) const { return Com_Items.at(size_t(n - 1))->isEnabled(); }

void Main_Window::Set_Com_Item_Ticked(int n, bool ticked) { Com_Items.at(size_t(n - 1))->setChecked(ticked); }

bool Main_Window::Com_Item_Ticked(int n) const { return Com_Items.at(size_t(n - 1))->isChecked(); }

void Main_Window::Set_Scan_Port_Enabled(bool enabled) { Scan_Port->setEnabled(enabled); }

} // namespace kvd
