// A program's real main window whose dialogs answer from a script, so that widget
// tests never wait on a modal window.
#pragma once
#include "main_window.h"
#include "recording_dialogs.h"

#include <QAction>
#include <QApplication>
#include <QWidget>

#include <deque>
#include <string>
#include <vector>

namespace kvd::test {

class Test_Window : public Main_Window {
public:
    using Main_Window::Main_Window;

    std::vector<std::string> Messages, Prompts;
    std::vector<int> Alerts;
    std::vector<Fuse_Window> Fuse_Windows;
    std::deque<std::string> Open_Names, Save_Names, Answers;
    int Open_Asked = 0, Save_Asked = 0;

    void Message_Box(const std::string& text) override { Messages.push_back(text); }
    void Show_Alert(int alert_no) override { Alerts.push_back(alert_no); }
    bool Confirm(const std::string& question) override
    {
        Prompts.push_back(question);
        return true;
    }
    std::string Open_File_Name() override
    {
        ++Open_Asked;
        return Pop_Front(Open_Names, std::string());
    }
    std::string Save_File_Name() override
    {
        ++Save_Asked;
        return Pop_Front(Save_Names, std::string());
    }
    std::string Input_Box(const std::string& prompt) override
    {
        Prompts.push_back(prompt);
        return Pop_Front(Answers, std::string());
    }

    // The fuse windows have tests of their own; here it is enough to know which one opened.
    void Show_Fuse_Window(Fuse_Window kind) override { Fuse_Windows.push_back(kind); }

    template <typename T> T* Find(const char* name) { return findChild<T*>(name); }
    QAction* Action(const char* name) { return findChild<QAction*>(name); }
    QString Status(int panel) { return Find<QWidget>(panel == 1 ? "StatusBar1_Panel1" : "StatusBar1_Panel2")->property("text").toString(); }
};

} // namespace kvd::test
