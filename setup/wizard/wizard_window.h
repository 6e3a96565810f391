// The window side of setup on a desktop: the background window, the pages as modal dialogs
// owned by it, and the message boxes.
#pragma once

#include <functional>

#include "platform/dialog/message_boxes.h"
#include "setup/main_window.h"
#include "setup/wizard/background_window.h"
#include "setup/wizard/wizard_page.h"

namespace kavrik::setup::wizard {

class WizardWindow final : public MainWindow {
public:
    // `restart` asks the system to restart.
    WizardWindow(PageContext& context, platform::MessageBoxes& boxes, std::function<void()> restart);

    void ShowBackground() override;
    void ShowMessage(const std::string& text, const std::string& caption, MessageIcon icon) override;
    bool AskYesNo(const std::string& text, const std::string& caption) override;
    int ShowPage(int page) override;
    void RestartSystem() override;
    void Close() override;

    BackgroundWindow& background() { return background_; }

private:
    PageContext& context_;
    platform::MessageBoxes& boxes_;
    std::function<void()> restart_;
    BackgroundWindow background_;
};

}  // namespace kavrik::setup::wizard
