// The operator's dialogs and status for tests: remembers what the logic showed and
// answers its questions from a script, so that no test ever waits on a window.
#pragma once
#include "file_inputs.h"
#include "operation_status.h"
#include "operator_dialogs.h"

#include <array>
#include <deque>
#include <string>
#include <vector>

namespace kvd::test {

template <typename T> T Pop_Front(std::deque<T>& queue, T fallback)
{
    if (queue.empty())
        return fallback;
    T value = queue.front();
    queue.pop_front();
    return value;
}

class Recording_Dialogs : public Operator_Dialogs, public Operation_Status {
public:
    std::array<std::string, 3> Status; // panels 1 and 2 at their numbers
    int32_t Progress_Max = 0, Progress_Value = 0;
    std::vector<std::string> Messages;
    std::vector<int> Alerts;
    std::deque<std::string> Open_Names, Save_Names, Input_Answers;
    std::deque<bool> Confirm_Answers;
    std::vector<std::string> Prompts;
    std::vector<bool> Running;

    void Set_Status(int panel, const std::string& text) override { Status.at(size_t(panel)) = text; }
    void Set_Progress_Max(int32_t maximum) override { Progress_Max = maximum; }
    void Set_Progress_Value(int32_t value) override { Progress_Value = value; }
    void Operation_Running(bool running) override { Running.push_back(running); }
    void Message_Box(const std::string& text) override { Messages.push_back(text); }
    void Show_Alert(int alert_no) override { Alerts.push_back(alert_no); }
    bool Confirm(const std::string& question) override
    {
        Prompts.push_back(question);
        return Pop_Front(Confirm_Answers, false);
    }
    std::string Open_File_Name() override { return Pop_Front(Open_Names, std::string()); }
    std::string Save_File_Name() override { return Pop_Front(Save_Names, std::string()); }
    std::string Input_Box(const std::string& prompt) override
    {
        Prompts.push_back(prompt);
        return Pop_Front(Input_Answers, std::string());
    }
};

// The file-name box, its date label and the reload option, on top of Inputs: the file
// role alone, or a larger role that includes it.
template <typename Inputs = File_Inputs> class Recording_Files : public Inputs {
public:
    std::string File_Name_Box, File_Date = "--/--/--";
    bool Auto_Reload_Ticked = true;

    std::string File_Name() const override { return File_Name_Box; }
    void Set_File_Name(const std::string& name) override { File_Name_Box = name; }
    void Set_File_Date(const std::string& text) override { File_Date = text; }
    bool Auto_Reload() const override { return Auto_Reload_Ticked; }
};

// All that loading and saving a file asks of the operator.
struct File_Panel : Recording_Dialogs, Recording_Files<> {
};

} // namespace kvd::test
