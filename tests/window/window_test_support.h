// What the window tests share: the application on Qt's offscreen platform, message boxes a
// test answers, and a decoder wired to a window as its port.
#pragma once

#include <QApplication>
#include <QWidget>

#include <string>
#include <vector>

#include "platform/dialog/message_boxes.h"

namespace kavrik::window::testing {

struct Question {
    std::string title, text;
};

class ScriptedBoxes : public platform::MessageBoxes {
public:
    bool answer = false;  // Yes when true
    std::vector<Question> questions;
    std::vector<std::string> warnings;

    bool AskYesNo(QWidget*, std::string_view title, std::string_view text) override {
        questions.push_back({std::string(title), std::string(text)});
        return answer;
    }
    void Show(QWidget*, std::string_view, std::string_view text, platform::MessageIcon) override { warnings.emplace_back(text); }
};

// Lets queued calls to the window run.
inline void Settle() {
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

}  // namespace kavrik::window::testing
