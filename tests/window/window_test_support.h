// What the window tests share: the application on Qt's offscreen platform, message boxes a
// test answers, and a decoder wired to a window as its port.
#pragma once

#include <QApplication>
#include <QWidget>

#include <chrono>
#include <functional>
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

// Runs the event loop until `done` says so; false when `limit` passed first.
inline bool RunUntil(const std::function<bool()>& done, std::chrono::seconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

}  // namespace kavrik::window::testing
