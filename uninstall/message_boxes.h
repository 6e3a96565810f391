// The uninstaller's message boxes, behind an interface so that a test can see and answer them.
#pragma once

#include <string>

namespace kavrik::uninstall {

class MessageBoxes {
public:
    enum class Icon { None, Warning };
    virtual ~MessageBoxes() = default;
    // A box with the text, the caption and one OK button; returns when it is closed.
    virtual void Show(const std::string& text, const std::string& caption, Icon icon) = 0;
};

// The text as one line on standard error: for the runs without a display.
class ConsoleMessageBoxes final : public MessageBoxes {
public:
    void Show(const std::string& text, const std::string& caption, Icon icon) override;
};

}  // namespace kavrik::uninstall
