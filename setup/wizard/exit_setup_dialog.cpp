/*
 * Builds the Exit Setup dialog from the ExitSetup... variables. Exit is the default button and has
 * the focus, and reject is overridden, so that Enter, Escape and a close all end setup the same
 * way; only Resume reports that setup should go on.
 */
#include "setup/wizard/exit_setup_dialog.h"

#include <QPushButton>

#include "setup/command_codes.h"
#include "setup/wizard/setup_text.h"

namespace kavrik::setup::wizard {

ExitSetupDialog::ExitSetupDialog(const VariableTable& v, QWidget* owner) : TemplateDialog(owner, 231, 110) {
    setObjectName(QStringLiteral("exitSetup"));
    setWindowTitle(FromSetupText(v.Get("ExitSetupTitle", true)));
    AddText(1009, {7, 7, 220, 20}, v.Get("ExitSetupText1", true));
    AddText(1010, {7, 32, 220, 20}, v.Get("ExitSetupText2", true));
    AddText(1011, {7, 57, 220, 32}, v.Get("ExitSetupText3", true));
    auto* resume = AddButton(1000, {109, 93, 54, 14}, v.Get("ExitResume", true));
    auto* exit = AddButton(1001, {169, 93, 54, 14}, v.Get("ExitExit", true));
    exit->setDefault(true);
    exit->setFocus();
    connect(resume, &QPushButton::clicked, this, [this] { done(kResumeSetup); });
    connect(exit, &QPushButton::clicked, this, [this] { done(kSetupEnd); });
}

// Escape and closing the window end setup rather than resume it.
void ExitSetupDialog::reject() { done(kSetupEnd); }

}  // namespace kavrik::setup::wizard
