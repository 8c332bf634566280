// The settings file: the port, the part, the options, the boxes and the HEX file's
// name, from one run to the next.
#pragma once
#include "device_family.h"
#include "program_inputs.h"

#include <QString>

#include <functional>
#include <string>

namespace kvd {

class Com_Menu_View;
class Operator_Dialogs;

// The controls the settings file reads from and fills, beside the program's inputs.
class Settings_Controls : public Program_Inputs {
public:
    // The device list's position, -1 for none; selecting one applies its row. False
    // when the list refuses the position.
    virtual int Device_Index() const { return -1; }
    virtual bool Select_Device_Index(int /*index*/) { return false; }
    virtual void Set_Auto_Reload(bool /*ticked*/) {}
    virtual void Set_Step_Ticked(Auto_Step /*step*/, bool /*ticked*/) {}
};

namespace Settings_Texts {
inline const std::string Header = "OSPREY PROGRAMMER CONFIGURATION FILE";
inline const std::string Load_Error = "Error to load config ";
inline const std::string Save_Error = "Error to save config";
} // namespace Settings_Texts

// Where the program in program_folder keeps file_name: beside itself when the file is
// already there (a portable copy) or it runs from its build tree, else in the user's
// configuration folder, never in an installed bin/.
std::string Settings_Path(const std::string& file_name, const QString& program_folder);

// Writes atomically: an interrupted write or a full disk never loses the last good
// settings.
bool Save_Config(const std::string& path, Settings_Controls& panel, Operator_Dialogs& dialogs, int com_port,
                 Settings_Form form);
// Applies each line through the controls as the operator's action would; click_com is
// the action of an enabled COM item. Stops with "Error to load config <path>" at the first fault.
bool Load_Config(const std::string& path, Settings_Controls& panel, Operator_Dialogs& dialogs, const Com_Menu_View& com,
                 const std::function<void(int)>& click_com, Settings_Form form);

} // namespace kvd
