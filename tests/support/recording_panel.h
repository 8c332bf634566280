// An operator panel for tests: remembers what the logic showed and answers its
// questions from a script, so that no test ever waits on a window.
#pragma once
#include "chip_operations.h"
#include "operator_panel.h"

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace kvd::test {

class Recording_Panel : public Operator_Panel {
public:
    std::string Status[3];
    int32_t Progress_Max = 0, Progress_Value = 0;
    std::vector<std::string> Messages;
    std::vector<int> Alerts;
    std::deque<std::string> Open_Names, Save_Names, Input_Answers;
    std::deque<bool> Confirm_Answers;
    std::vector<std::string> Prompts;
    std::string File_Name_Box, File_Date = "--/--/--";
    bool Auto_Reload_Ticked = true;
    bool Lock[4] = {false, false, false, false};
    std::map<Auto_Step, bool> Steps;
    bool Com_Enabled[9] = {}, Com_Ticked[9] = {};
    bool Scan_Port_Enabled = true;
    std::string Device_List_Text;
    Device_Labels Labels;
    std::vector<Fuse_Window_Kind> Fuse_Windows;
    std::function<void(Fuse_Window_Kind)> On_Fuse_Window;
    std::vector<bool> Running;

    std::string Device_Text() const override { return Device_List_Text; }
    void Set_Device_Labels(const Device_Labels& labels) override { Labels = labels; }
    void Show_Fuse_Window(Fuse_Window_Kind kind) override
    {
        Fuse_Windows.push_back(kind);
        if (On_Fuse_Window)
            On_Fuse_Window(kind);
    }
    void Operation_Running(bool running) override { Running.push_back(running); }

    void Set_Status(int panel, const std::string& text) override { Status[panel] = text; }
    void Set_Progress_Max(int32_t maximum) override { Progress_Max = maximum; }
    void Set_Progress_Value(int32_t value) override { Progress_Value = value; }
    void Message_Box(const std::string& text) override { Messages.push_back(text); }
    void Show_Alert(int alert_no) override { Alerts.push_back(alert_no); }
    bool Confirm(const std::string& question) override
    {
        Prompts.push_back(question);
        return Pop(Confirm_Answers, false);
    }
    std::string Open_File_Name() override { return Pop(Open_Names, std::string()); }
    std::string Save_File_Name() override { return Pop(Save_Names, std::string()); }
    std::string Input_Box(const std::string& prompt) override
    {
        Prompts.push_back(prompt);
        return Pop(Input_Answers, std::string());
    }
    std::string File_Name() const override { return File_Name_Box; }
    void Set_File_Name(const std::string& name) override { File_Name_Box = name; }
    void Set_File_Date(const std::string& text) override { File_Date = text; }
    bool Auto_Reload() const override { return Auto_Reload_Ticked; }
    bool Lock_Box(int k) const override { return Lock[k]; }
    // Like a check box: a change, and only a change, runs the box's rule.
    void Set_Lock_Box(int k, bool ticked) override
    {
        if (Lock[k] == ticked)
            return;
        Lock[k] = ticked;
        Lock_Box_Rule(*this, k, ticked);
    }
    bool Step_Ticked(Auto_Step step) const override
    {
        auto it = Steps.find(step);
        return it != Steps.end() && it->second;
    }
    void Set_Com_Item_Enabled(int n, bool enabled) override { Com_Enabled[n] = enabled; }
    bool Com_Item_Enabled(int n) const override { return Com_Enabled[n]; }
    void Set_Com_Item_Ticked(int n, bool ticked) override { Com_Ticked[n] = ticked; }
    bool Com_Item_Ticked(int n) const override { return Com_Ticked[n]; }
    void Set_Scan_Port_Enabled(bool enabled) override { Scan_Port_Enabled = enabled; }

private:
    template <typename T> static T Pop(std::deque<T>& queue, T fallback)
    {
        if (queue.empty())
            return fallback;
        T value = queue.front();
        queue.pop_front();
        return value;
    }
};

} // namespace kvd::test
