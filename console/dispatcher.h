// Runs one operation in program mode, and the auto-program sequence of the ticked steps.
#pragma once
#include "chip_operations.h"
#include "device_family.h"

#include <string>

namespace kvd {

class Dispatcher {
public:
    Dispatcher(const Device_Family& family, Program_State& state, Board_Link& link, Operator_Panel& panel);

    // "OK" or "ERR". Refused with "ERR", and nothing sent, while another operation runs.
    std::string Program_Control(const std::string& Mode);
    std::string Auto_Program();
    // The toolbar: a button's key to its mode word; keys without one do nothing.
    void Toolbar_Click(const std::string& key);
    // READ LOCK: the lock bits into the boxes.
    void Read_Lock();
    // The mode word of a toolbar key, "" for none.
    std::string Mode_Of_Key(const std::string& key) const;

    Chip_Context Context() const { return {State, Link, Panel, Family.Table}; }

private:
    // Whether this family has the mode word.
    bool Offers(const std::string& Mode) const;
    std::string Run(const std::string& Mode);
    std::string Branch(const std::string& Mode);
    std::string Lock();
    void Show_Lock_Bits(const Lock_Bits& bits);

    const Device_Family& Family;
    Program_State& State;
    Board_Link& Link;
    Operator_Panel& Panel;
};

} // namespace kvd
