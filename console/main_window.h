// frmMain: one program's window. It maps clicks to the logic and the logic's requests
// to widgets; it builds itself from its family's layout.
#pragma once
#include "com_menu.h"
#include "dispatcher.h"
#include "operation_status.h"
#include "operator_dialogs.h"
#include "program_state.h"
#include "serial_link.h"
#include "settings.h"
#include "view_code_window.h"

#include <QMainWindow>
#include <QPointer>

#include <array>
#include <functional>
#include <map>

// Only pointers to these Qt classes appear below, so forward declarations are enough and their
// headers stay out of every file that includes this one.
class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QTimer;
class QToolBar;

namespace kvd {

// One object answers all five interfaces, so the logic, the settings code and the COM menu can
// each be handed this window as the narrow interface they need, and every request they make lands
// on a widget here.
class Main_Window : public QMainWindow,
                    public Operator_Dialogs,
                    public Operation_Status,
                    public Settings_Controls,
                    public Com_Menu_View,
                    public Window_Requests {
    Q_OBJECT
public:
    // settings_path: where the settings file lives; tick_ms: the link's time-out tick.
    Main_Window(const Device_Family& family, std::string settings_path, int tick_ms = 1000);
    ~Main_Window() override;

    // Start-up: the device list, the port scan, the settings.
    void Start();

    // These return references to members, so they stay valid only while the window exists.
    Program_State& State() { return Program; }
    Serial_Link& Link() { return Serial; }
    Dispatcher& Dispatch() { return Operations; }
    // The QPointer turns null when the viewer is deleted, so this returns null rather than a
    // dangling pointer once that window is gone.
    View_Code_Window* Viewer() const { return Viewer_Window; }

    // Operator_Dialogs
    void Message_Box(const std::string& text) override;
    void Show_Alert(int alert_no) override;
    bool Confirm(const std::string& question) override;
    std::string Open_File_Name() override;
    std::string Save_File_Name() override;
    std::string Input_Box(const std::string& prompt) override;
    // Operation_Status
    void Set_Status(int panel, const std::string& text) override;
    void Set_Progress_Max(int32_t maximum) override;
    void Set_Progress_Value(int32_t value) override;
    void Operation_Running(bool running) override;
    // Settings_Controls
    std::string Device_Text() const override;
    std::string File_Name() const override;
    void Set_File_Name(const std::string& name) override;
    void Set_File_Date(const std::string& text) override;
    bool Auto_Reload() const override;
    void Set_Auto_Reload(bool ticked) override;
    int Device_Index() const override;
    bool Select_Device_Index(int index) override;
    bool Lock_Box(int k) const override;
    void Set_Lock_Box(int k, bool ticked) override;
    bool Step_Ticked(Auto_Step step) const override;
    void Set_Step_Ticked(Auto_Step step, bool ticked) override;
    // Com_Menu_View
    void Set_Com_Item_Enabled(int n, bool enabled) override;
    bool Com_Item_Enabled(int n) const override;
    void Set_Com_Item_Ticked(int n, bool ticked) override;
    bool Com_Item_Ticked(int n) const override;
    void Set_Scan_Port_Enabled(bool enabled) override;
    // Window_Requests
    void Show_Fuse_Window(Fuse_Window kind) override;
    void Show_Viewer() override;

protected:
    // Qt calls this when the window is asked to close; ignoring the event keeps the window open.
    void closeEvent(QCloseEvent* event) override;
    // Returning true stops the event before it reaches the watched object; returning false lets it
    // through.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Build_Menus();
    void Build_Toolbar();
    void Build_Controls(QWidget* client);
    void Apply_Chosen_Device();
    // The COM items talk to the board too: while they wait, no operation may start.
    void Exclusively(const std::function<void()>& action);
    void Exit();
    void Save_Settings();

    // Held by reference, so the Device_Family given to the constructor must outlive the window.
    const Device_Family& Family;
    const Window_Layout& Layout;
    std::string Settings_File;
    // Members are built in declaration order and destroyed in reverse, so reordering these four
    // changes which of them already exist when another's constructor runs.
    Program_State Program;
    Serial_Link Serial;
    Com_Menu Ports;
    Dispatcher Operations;

    // The widget pointers start null and point at nothing until the widgets are created.
    QToolBar* Toolbar = nullptr;
    QComboBox* Device_List = nullptr;
    QLineEdit* File_Name_Box = nullptr;
    QLabel* File_Date = nullptr;
    QLabel *Type_Label = nullptr, *Memory_Label = nullptr, *Buffer_Label = nullptr, *Adapter_Label = nullptr,
           *Note_Label = nullptr;
    std::map<Auto_Step, QCheckBox*> Steps;
    // The settings file addresses these boxes with k from 1 to 3 through Lock_Box and
    // Set_Lock_Box.
    std::array<QCheckBox*, 3> Lock_Boxes{};   // Lock Bit1 to Bit3
    QPushButton* Auto_Button = nullptr;
    QPushButton* Read_Lock_Button = nullptr;
    QProgressBar* Progress = nullptr;
    std::array<QLabel*, 2> Status_Panels{};   // panels 1 and 2
    // One menu action per port; the settings loader asks about ports 1 to 8 through
    // Com_Item_Enabled.
    std::array<QAction*, Com_Menu::Port_Count> Com_Items{};
    QAction* Scan_Port = nullptr;
    QAction* Auto_Reload_Item = nullptr;
    QAction* Load_File_Item = nullptr;
    QAction* Firmware_Item = nullptr;
    QMenu* Com_Menu_Bar = nullptr;
    QMenu* Action_Menu = nullptr;
    QTimer* File_Timer = nullptr;
    QPointer<View_Code_Window> Viewer_Window;

    bool Progress_Over_Status = false;
    int Running_Depth = 0;
    bool Close_Pending = false;
    bool Exiting = false;
};

} // namespace kvd
