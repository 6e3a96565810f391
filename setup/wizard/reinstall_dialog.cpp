/*
 * Builds the Reinstall dialog from the ReinstallDialog* variables and ends it with one result code
 * for each button.
 */
#include "setup/wizard/reinstall_dialog.h"

#include <QPushButton>

#include "setup/command_codes.h"
#include "setup/wizard/setup_text.h"

namespace kavrik::setup::wizard {

ReinstallDialog::ReinstallDialog(const VariableTable& v, QWidget* owner) : TemplateDialog(owner, 321, 71) {
    setObjectName(QStringLiteral("reinstall"));
    setWindowTitle(FromSetupText(v.Get("ReinstallDialogTitle", true)));
    AddText(1009, {7, 8, 304, 35}, v.Get("ReinstallDialogText", true));
    auto* yes = AddButton(1059, {81, 51, 50, 14}, v.Get("ReinstallDialogYes", true));
    auto* no = AddButton(1060, {141, 51, 50, 14}, v.Get("ReinstallDialogNo", true));
    auto* cancel = AddButton(1056, {199, 51, 50, 14}, v.Get("ReinstallDialogCancel", true));
    // Yes is both the default button and the focused one, so Enter answers Yes.
    yes->setDefault(true);
    yes->setFocus();
    connect(yes, &QPushButton::clicked, this, [this] { done(kReinstallYes); });
    connect(no, &QPushButton::clicked, this, [this] { done(kReinstallNo); });
    connect(cancel, &QPushButton::clicked, this, [this] { done(kReinstallCancel); });
}

// Escape and the close button go through reject, which here ends with the Cancel code instead of
// QDialog's Rejected.
void ReinstallDialog::reject() { done(kReinstallCancel); }

}  // namespace kavrik::setup::wizard
