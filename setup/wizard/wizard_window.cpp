/*
 * Implements the MainWindow operations for the desktop wizard on top of one full-screen
 * BackgroundWindow. Pages are made by MakePage with the background as owner and shown modally,
 * Yes/No questions are asked over the background, and Close closes it. Plain messages go to the
 * message boxes without an owner.
 */
#include "setup/wizard/wizard_window.h"

#include <QGuiApplication>
#include <QScreen>

#include "setup/command_codes.h"
#include "setup/wizard/pages.h"
#include "setup/wizard/setup_text.h"

namespace kavrik::setup::wizard {

namespace {

// Maps setup's message icons to the platform's; Question, and any value outside the enum, give the
// Question icon.
platform::MessageIcon BoxIcon(MessageIcon icon) {
    switch (icon) {
        case MessageIcon::Error: return platform::MessageIcon::Error;
        case MessageIcon::Warning: return platform::MessageIcon::Warning;
        case MessageIcon::Question: break;
    }
    return platform::MessageIcon::Question;
}

}  // namespace

WizardWindow::WizardWindow(PageContext& context, platform::MessageBoxes& boxes, std::function<void()> restart)
    : context_(context),
      boxes_(boxes),
      restart_(std::move(restart)),
      background_(BackgroundSettings::FromVariables(context.description.variables),
                  FromSetupText(context.description.variables.Get("SWWindowTitle", true))) {}

void WizardWindow::ShowBackground() {
    // Without a window manager nobody would size a full-screen window: cover the screen ourselves.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) background_.setGeometry(screen->geometry());
    background_.showFullScreen();
}

void WizardWindow::ShowMessage(const std::string& text, const std::string& caption, MessageIcon icon) {
    boxes_.Show(nullptr, caption, text, BoxIcon(icon));
}

bool WizardWindow::AskYesNo(const std::string& text, const std::string& caption) {
    return boxes_.AskYesNo(&background_, caption, text);
}

int WizardWindow::ShowPage(int page) {
    const auto dialog = MakePage(page, context_, &background_);
    // A page number that MakePage does not make gives kSetupEnd, which ends setup rather than
    // showing nothing.
    return dialog ? dialog->Show() : kSetupEnd;
}

void WizardWindow::RestartSystem() {
    if (restart_) restart_();
}

void WizardWindow::Close() { background_.close(); }

}  // namespace kavrik::setup::wizard
