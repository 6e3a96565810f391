// The message boxes of setup, behind an interface so that a test can answer them.
#pragma once

#include <string>

#include "setup/main_window.h"

class QWidget;

namespace kavrik::setup::wizard {

class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;
    // A box with an OK button; owner null: a box of its own, without owner window.
    virtual void Show(QWidget* owner, const std::string& text, const std::string& caption, MessageIcon icon) = 0;
    // Yes and No with the question icon; true on Yes.
    virtual bool AskYesNo(QWidget* owner, const std::string& text, const std::string& caption) = 0;
};

class QtMessageBoxes final : public MessageBoxes {
public:
    void Show(QWidget* owner, const std::string& text, const std::string& caption, MessageIcon icon) override;
    bool AskYesNo(QWidget* owner, const std::string& text, const std::string& caption) override;
};

}  // namespace kavrik::setup::wizard
