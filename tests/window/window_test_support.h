// What the window tests share: the application on Qt's offscreen platform, message boxes a
// test answers, and a decoder wired to a window as its port.
#pragma once

#include <QApplication>
#include <QWidget>

#include <string>
#include <vector>

#include "message_boxes.h"

namespace kavrik::window::testing {

struct Question {
    std::string title, text;
};

class ScriptedBoxes : public MessageBoxes {
public:
    bool answer = false;  // Yes when true
    std::vector<Question> questions;
    std::vector<std::string> warnings;

    bool AskYesNo(QWidget*, const std::string& title, const std::string& text) override {
        questions.push_back({title, text});
        return answer;
    }
    void Warn(const std::string& text) override { warnings.push_back(text); }
};

// Lets queued calls to the window run.
inline void Settle() {
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

}  // namespace kavrik::window::testing
