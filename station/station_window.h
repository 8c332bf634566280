// frmStation: the operator's window of a line: the job, a tile per site in large words and
// colours, the start keys, the banners, the totals and the last chips, over Station.
#pragma once
#include "station_language.h"
#include "station_state.h"

#include <QMainWindow>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QLabel;
class QMenu;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;
class QVBoxLayout;
class QFrame;

namespace kvd {

class Stop_Signals;

class Station_Window : public QMainWindow {
    Q_OBJECT
public:
    // trust: the line's trusted keys and supervisors (the system's unless a test or
    // --trusted-keys names others).
    explicit Station_Window(Line_Trust trust = System_Trust(), QWidget* parent = nullptr);
    ~Station_Window() override;

    // Opens the job file, as File ▸ Open Job does.
    void Open_Job(const QString& path);
    const Station& State() const { return Line; }
    // From now on SIGTERM, SIGINT, SIGHUP (and a closed pipe or a file past its limit) end
    // the station as closing the window does. One window of a process takes them.
    void Stop_On_Signals();
    // The station itself, for what drives it beside the window's keys (a control port).
    Station& State() { return Line; }
    // Keeps helper (a control port over the station) for the window's life; it goes
    // before the station does.
    void Keep(std::unique_ptr<QObject> helper) { Kept.push_back(std::move(helper)); }
    // Every text on screen in the language (a code of Station_Languages()), as the Language
    // menu does; false for a language not shipped.
    bool Use_Language(const std::string& code);
    const std::string& Language() const { return Languages.Current(); }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // The chips in work are finished and recorded first: the window stays up meanwhile.
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Tile {
        QFrame* Frame;
        QLabel *Heading, *State, *Detail, *Counts;
        QProgressBar* Progress;
        QPushButton* Button;
    };
    void Build_Menus();
    QWidget* Build_Job_Panel();
    // The texts that change only with the language.
    void Retranslate();
    // The language kept for a new operator, if any; true when it changed.
    bool Follow_Operator();
    void Build_Tiles();
    void Site_Button(size_t site);
    void Look_Up();
    void Open_Job_Approved(const QString& path, const Supervisor_Answer* approved);
    // Does what where act asks no supervisor; else asks one's badge and PIN (act's words)
    // in a dialog of its own, and does what once one is approved.
    void Supervised(Supervised_Act act, const Station_Message& words, std::function<void(const Supervisor_Answer*)> what);
    void Changed();
    void Refresh();
    void Refresh_Tile(size_t site);
    void Keep_Texts_Whole();

    Station Line;
    Language_Switch Languages;
    std::string Operator_Seen; // the operator whose language was last looked for
    bool Refresh_Pending = false;
    QMenu *File_Menu, *Language_Menu, *Help_Menu;
    QAction *Open_Action, *Quit_Action, *About_Action;
    std::vector<std::pair<QLabel*, const std::string*>> Panel_Labels; // a label and its text
    QPushButton* Look_Up_Button;
    QLineEdit *Job_Field, *Operator_Field, *Look_Up_Field;
    QLabel *Job_Name, *Part, *Image, *Operations, *Serial, *Fields, *Log, *Lot, *Signed, *Readiness, *Totals;
    QProgressBar* Lot_Progress;
    QVBoxLayout* Banner_Area;
    std::vector<QLabel*> Banner_Labels;
    QWidget* Tile_Area;
    std::vector<Tile> Tiles;
    QPushButton *Start, *Stop, *Acknowledge;
    QTableWidget* Chips;
    QPlainTextEdit* Chip_Story;
    std::unique_ptr<Stop_Signals> Signals;
    std::vector<std::unique_ptr<QObject>> Kept; // after Line: destroyed before it
};

} // namespace kvd
