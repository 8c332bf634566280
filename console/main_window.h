// frmMain: one program's window. It maps clicks to the logic and the logic's requests
// to widgets; the family decides what differs between the three programs.
#pragma once
#include "com_menu.h"
#include "dispatcher.h"
#include "operator_panel.h"
#include "program_state.h"
#include "serial_link.h"
#include "settings.h"
#include "view_code_window.h"

#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <map>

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



class Main_Window : public QMainWindow, public Operator_Panel {
    Q_OBJECT
public:
    using Fuse_Window_Opener = std::function<void(QWidget*, Fuse_Window_Kind, const Chip_Context&)>;

    // settings_path: where the settings file lives; tick_ms: the link's time-out tick.
    Main_Window(const Device_Family& family, std::string settings_path, int tick_ms = 1000);
    ~Main_Window() override;

    // Start-up: the device list, the port scan, the settings.
    void Start();
    void Set_Fuse_Window_Opener(Fuse_Window_Opener opener) { Open_Fuse = std::move(opener); }
    // A family that dispatches its toolbar itself.
    void Set_Toolbar_Handler(std::function<void(const std::string&)> handler) { Toolbar_Handler = std::move(handler); }

    Program_State& State() { return Program; }
    Serial_Link& Link() { return Serial; }
    Dispatcher& Dispatch() { return Operations; }
    View_Code_Window* Viewer() const { return Viewer_Window; }
    void Show_Viewer() override;

    // Operator_Panel
    void Set_Status(int panel, const std::string& text) override;
    void Set_Progress_Max(int32_t maximum) override;
    void Set_Progress_Value(int32_t value) override;
    void Message_Box(const std::string& text) override;
    void Show_Alert(int alert_no) override;
    bool Confirm(const std::string& question) override;
    std::string Open_File_Name() override;
    std::string Save_File_Name() override;
    std::string Input_Box(const std::string& prompt) override;
    std::string Device_Text() const override;
    void Set_Device_Labels(const Device_Labels& labels) override;
    void Show_Fuse_Window(Fuse_Window_Kind kind) override;
    void Operation_Running(bool running) override;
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
    void Set_Com_Item_Enabled(int n, bool enabled) override;
    bool Com_Item_Enabled(int n) const override;
    void Set_Com_Item_Ticked(int n, bool ticked) override;
    bool Com_Item_Ticked(int n) const override;
    void Set_Scan_Port_Enabled(bool enabled) override;

protected:
    void closeEvent(QCloseEvent* event) override;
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
    Settings_Form Settings_Form_Of() const;

    const Device_Family& Family;
    std::string Settings_File;
    Program_State Program;
    Serial_Link Serial;
    Com_Menu Ports;
    Dispatcher Operations;
    Fuse_Window_Opener Open_Fuse;
    std::function<void(const std::string&)> Toolbar_Handler;
    int Client_Width, Client_Height;

    QToolBar* Toolbar = nullptr;
    QComboBox* Device_List = nullptr;
    QLineEdit* File_Name_Box = nullptr;
    QLabel* File_Date = nullptr;
    QLabel *Type_Label = nullptr, *Memory_Label = nullptr, *Buffer_Label = nullptr, *Adapter_Label = nullptr,
           *Note_Label = nullptr;
    std::map<Auto_Step, QCheckBox*> Steps;
    QCheckBox* Lock_Boxes[4] = {};
    QPushButton* Auto_Button = nullptr;
    QPushButton* Read_Lock_Button = nullptr;
    QProgressBar* Progress = nullptr;
    QLabel* Status_Panels[3] = {};
    QAction* Com_Items[9] = {};
    QAction* Scan_Port = nullptr;
    QAction* Auto_Reload_Item = nullptr;
    QAction* Load_File_Item = nullptr;
    QAction* Firmware_Item = nullptr;
    QMenu* Com_Menu_Bar = nullptr;
    QMenu* Action_Menu = nullptr;
    QTimer* File_Timer = nullptr;
    QPointer<View_Code_Window> Viewer_Window;

    int Running_Depth = 0;
    bool Close_Pending = false;
    bool Exiting = false;
};

} // namespace kvd
