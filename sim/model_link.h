// The board model as a Board_Link in the same process: exact and fast, for tests.
#pragma once
#include "board_link.h"
#include "board_model.h"

#include <string>
#include <vector>

namespace kvd {
class Operator_Dialogs;
}

namespace kvd::sim {

class Board_Model_Link : public Board_Link {
public:
    explicit Board_Model_Link(Board_Model& model, Operator_Dialogs* dialogs = nullptr);

    std::string Send_Command(const std::string& Str_Cmd) override;
    bool Port_Open() const override { return Open; }
    void Pause(int) override {}

    void Set_Port_Open(bool open) { Open = open; }
    // Every line that reached the board, without its carriage return.
    const std::vector<std::string>& Wire() const { return Lines; }
    void Clear_Wire() { Lines.clear(); }

private:
    Board_Model& Model;
    Operator_Dialogs* Dialogs;
    bool Open = true;
    std::string Reply;
    std::vector<std::string> Lines;
};

} // namespace kvd::sim
