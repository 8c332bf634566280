// The settings file: the port, the part, the options, the boxes and the HEX file's
// name, from one run to the next.
#pragma once
#include <functional>
#include <string>

namespace kvd {

class Operator_Panel;

namespace Settings_Texts {
inline const std::string Header = "OSPREY PROGRAMMER CONFIGURATION FILE";
inline const std::string Load_Error = "Error to load config ";
inline const std::string Save_Error = "Error to save config";
} // namespace Settings_Texts

enum class Settings_Form { Full, Short }; // fifteen lines; Harrier's five

// Where a program keeps file_name: its own folder when that can be written (a
// portable install), else the user's configuration folder.
std::string Settings_Path(const std::string& file_name);

// Writes atomically: an interrupted write or a full disk never loses the last good
// settings.
bool Save_Config(const std::string& path, Operator_Panel& panel, int com_port, Settings_Form form);
// Applies each line through the panel as the operator's action would; click_com is
// the COM item's action. Stops with "Error to load config <path>" at the first fault.
bool Load_Config(const std::string& path, Operator_Panel& panel, const std::function<void(int)>& click_com,
                 Settings_Form form);

} // namespace kvd
