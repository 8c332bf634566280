/*
 * Stores the window's settings as CR LF text lines in a fixed order: header, COM port, device
 * position, auto-reload, the ten box lines (full form only), then the HEX file's name. Save_Config
 * pulls each value from the Settings_Controls panel. Load_Config reads the lines back in the same
 * order and pushes them through the panel and the click_com callback. Both walk one Box_Lines
 * table, so its order is the file's order. A failure shows one message box and returns false, and
 * a load that fails partway keeps what it already applied, such as a port already clicked.
 */
#include "settings.h"

#include "com_menu.h"
#include "operator_dialogs.h"
#include "text_lines.h"
#include "whole_file.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace kvd {

namespace {

// Lines 5 to 14: the auto-program steps, then the three lock boxes.
struct Box_Line {
    const char* Label;
    Auto_Step Step;
    int Lock; // 1 to 3 for a lock box, 0 for a step
};
// Loading never compares labels. It reads only each line's last character, so a line reaches its
// box by its place in this table alone. For entries with a Lock number, the Step is not consulted.
const Box_Line Box_Lines[] = {
    {"DETECT ID = ", Auto_Step::Detect_ID, 0},       {"ERASE CHIP = ", Auto_Step::Erase_Chip, 0},
    {"BLANK CHECK = ", Auto_Step::Blank_Check, 0},   {"PROGRAM CODE = ", Auto_Step::Program_Code, 0},
    {"DETECT ID = ", Auto_Step::Verify_Code, 0},     {"WRITE CONFIG = ", Auto_Step::Write_Config, 0},
    {"WRITE LOCK BIT = ", Auto_Step::Lock_Bit, 0},   {"LOCK BIT-1 = ", Auto_Step::Lock_Bit, 1},
    {"LOCK BIT-2 = ", Auto_Step::Lock_Bit, 2},       {"LOCK BIT-3 = ", Auto_Step::Lock_Bit, 3},
};

// A space before a number that is not negative, a minus sign before one that is.
std::string Number_Text(int n) { return (n >= 0 ? " " : "") + std::to_string(n); }

// The number the text after the first "=" starts with; 0 when there is none.
double Value_After_Equals(const std::string& line)
{
    const size_t equals = line.find('=');
    if (equals == std::string::npos)
        return 0;
    const char* text = line.c_str() + equals + 1;
    // Number_Text's leading space gives "DEVICE =  3" with two blanks; these are skipped before
    // parsing.
    while (*text == ' ' || *text == '\t')
        ++text;
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    // No digits, as in "COM PORT = x", or an infinite or NaN value both give 0.
    return end == text || !std::isfinite(value) ? 0 : value;
}

// Only the final character counts: "LOCK BIT-1 =  1" gives 1, "= 12" gives 2, and a non-digit
// ending gives 0.
int Last_Character_Value(const std::string& line)
{
    if (line.empty() || !std::isdigit(static_cast<unsigned char>(line.back())))
        return 0;
    return line.back() - '0';
}

// Far more than fifteen lines with the longest path; a larger file is not ours.
constexpr int64_t Largest_Settings_File = 1 << 16;

} // namespace

std::string Settings_Path(const std::string& file_name, const QString& program_folder)
{
    const QDir own(program_folder);
    const QString name = QString::fromStdString(file_name);
    // A build tree keeps its programs one folder below its CMakeCache.txt (build/apps/).
    const bool build_tree = QFileInfo::exists(QDir(program_folder + "/..").filePath("CMakeCache.txt"));
    // An empty program_folder skips the own-folder choice and goes straight to the configuration
    // folder.
    if (!program_folder.isEmpty() && (QFileInfo::exists(own.filePath(name)) || build_tree))
        return own.filePath(name).toStdString();
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    // The folder is created first so that a later save into it does not find it missing.
    QDir().mkpath(folder);
    return QDir(folder).filePath(name).toStdString();
}

bool Save_Config(const std::string& path, Settings_Controls& panel, Operator_Dialogs& dialogs, int com_port,
                 Settings_Form form)
{
    std::string text = Settings_Texts::Header + "\r\n";
    text += "COM PORT = " + Number_Text(com_port) + "\r\n";
    text += "DEVICE = " + Number_Text(panel.Device_Index()) + "\r\n";
    text += std::string("AUTO-RELOAD FILE = ") + (panel.Auto_Reload() ? "1" : "0") + "\r\n";
    if (form == Settings_Form::Full) {
        for (const Box_Line& box : Box_Lines) {
            const bool ticked = box.Lock ? panel.Lock_Box(box.Lock) : panel.Step_Ticked(box.Step);
            text += box.Label + Number_Text(ticked ? 1 : 0) + "\r\n";
        }
    }
    text += panel.File_Name() + "\r\n";

    if (!Write_Whole_File(path, text)) {
        dialogs.Message_Box(Settings_Texts::Save_Error);
        return false;
    }
    return true;
}

bool Load_Config(const std::string& path, Settings_Controls& panel, Operator_Dialogs& dialogs, const Com_Menu_View& com,
                 const std::function<void(int)>& click_com, Settings_Form form)
{
    const auto fail = [&] {
        dialogs.Message_Box(Settings_Texts::Load_Error + path);
        return false;
    };
    const auto bytes = Read_Whole_File(path, Largest_Settings_File);
    if (!bytes)
        return fail();
    const std::vector<std::string> lines = Lines_Of(*bytes);
    size_t next = 0;
    const auto line = [&](std::string& out) {
        if (next >= lines.size())
            return false;
        out = lines[next++];
        return true;
    };

    std::string text;
    if (!line(text)) // the header
        return fail();
    if (!line(text))
        return fail();
    const double port = Value_After_Equals(text);
    // A port that is not a whole number from 1 to 8, or whose item is disabled, is skipped rather
    // than treated as a fault. "COM PORT =  2.5" loads on without a click.
    if (port >= 1 && port <= 8 && port == std::floor(port) && com.Com_Item_Enabled(int(port)))
        click_com(int(port));

    if (!line(text))
        return fail();
    // Rounding, then bounding before the cast, keeps the double-to-int conversion defined. A value
    // of -1 (no device) is allowed, while "DEVICE = 2e9" fails.
    const double position = std::nearbyint(Value_After_Equals(text));
    if (position < -1 || position > 1e6 || !panel.Select_Device_Index(int(position)))
        return fail();

    if (!line(text))
        return fail();
    // The full form demands the exact text Save_Config writes, while the short form takes any
    // nonzero last digit.
    panel.Set_Auto_Reload(form == Settings_Form::Full ? text == "AUTO-RELOAD FILE = 1" : Last_Character_Value(text) != 0);

    if (form == Settings_Form::Full) {
        for (const Box_Line& box : Box_Lines) {
            if (!line(text))
                return fail();
            const int value = Last_Character_Value(text);
            if (value > 2) // a check box takes 0, 1 or 2 (greyed, which counts as not ticked)
                return fail();
            if (box.Lock)
                panel.Set_Lock_Box(box.Lock, value == 1);
            else
                panel.Set_Step_Ticked(box.Step, value == 1);
        }
    }
    if (!line(text))
        return fail();
    panel.Set_File_Name(text);
    return true;
}

} // namespace kvd
