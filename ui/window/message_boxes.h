// The window's questions and warnings, behind an interface so that a test can answer them.
#pragma once

#include <string>

class QWidget;

namespace kavrik::window {

class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;
    // Yes and No buttons; true for Yes.
    virtual bool AskYesNo(QWidget* owner, const std::string& title, const std::string& text) = 0;
    // A warning with no owner window, titled with the program's name (the sound card would not
    // open, no map could be made).
    virtual void Warn(const std::string& text) = 0;
};

// Qt's modal message boxes.
class QtMessageBoxes : public MessageBoxes {
public:
    bool AskYesNo(QWidget* owner, const std::string& title, const std::string& text) override;
    void Warn(const std::string& text) override;
};

}  // namespace kavrik::window
