/*
 * Gives every wizard page its shared behaviour: the title and button texts come from expanded
 * setup variables, and Back, Next and Cancel end the modal dialog through done with a command
 * code. A failure recorded by Fail ends the dialog with -1, and Show rethrows it once exec has
 * returned. Cancel, including Escape and closing through reject, asks the Exit Setup dialog first
 * and ends the page only on SetupEnd.
 */
#include "setup/wizard/wizard_page.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>

#include "setup/command_codes.h"
#include "setup/wizard/exit_setup_dialog.h"
#include "setup/wizard/setup_art.h"
#include "setup/wizard/setup_text.h"

namespace kavrik::setup::wizard {

namespace {

// Ends a page that failed; no command code.
constexpr int kFailed = -1;

}  // namespace

WizardPage::WizardPage(PageContext& context, QWidget* owner, std::string_view titleVariable, int widthUnits, int heightUnits)
    : TemplateDialog(owner, widthUnits, heightUnits), context_(context), description_(context.description) {
    setWindowTitle(FromSetupText(Var(titleVariable)));
}

int WizardPage::Show() {
    const int result = exec();
    // exec has returned by now, so the stored failure is rethrown outside the toolkit's event
    // handling; when it is set, the -1 result is never returned.
    if (failure_) std::rethrow_exception(failure_);
    return result;
}

std::string WizardPage::Var(std::string_view name) const { return description_.variables.Get(name, true); }

WizardPage::Buttons WizardPage::AddNavigation(std::string_view backVariable, std::string_view nextVariable,
                                              std::string_view cancelVariable, UnitRect back, UnitRect next, UnitRect cancel) {
    Buttons buttons{AddVarButton(1000, back, backVariable), AddVarButton(1003, next, nextVariable),
                    AddVarButton(2, cancel, cancelVariable)};
    // As the default button, Next is triggered by Return, and it also takes the first focus.
    buttons.next->setDefault(true);
    buttons.next->setFocus();
    connect(buttons.back, &QPushButton::clicked, this, [this] { Back(); });
    connect(buttons.next, &QPushButton::clicked, this, [this] { Next(); });
    connect(buttons.cancel, &QPushButton::clicked, this, [this] { Cancel(); });
    return buttons;
}

void WizardPage::AddSidePicture() {
    auto* picture = new QLabel(this);
    Place(picture, 134, {10, 10, 80, 160});
    picture->setPixmap(QPixmap::fromImage(SidePicture(picture->size())));
    picture->setFrameShape(QFrame::Panel);
    picture->setFrameShadow(QFrame::Sunken);
    picture->setLineWidth(1);
}

void WizardPage::AddSetupIcon() {
    auto* icon = new QLabel(this);
    Place(icon, 107, {10, 10, 20, 20});
    icon->setPixmap(SetupIcon().pixmap(icon->size()));
}

void WizardPage::AddEtchedLine() {
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    Place(line, 0, {10, 178, 295, 1});
    // The height is fixed at 2 pixels after Place, so it does not follow the one-unit height given
    // there.
    line->setFixedHeight(2);
}

int WizardPage::AskExit() {
    ExitSetupDialog dialog(description_.variables, this);
    return dialog.exec();
}

void WizardPage::Next() { done(kPageNext); }
void WizardPage::Back() { done(kPageBack); }

void WizardPage::Cancel() {
    // Any other answer from the Exit Setup dialog leaves the page open.
    if (AskExit() == kSetupEnd) done(kSetupEnd);
}

void WizardPage::Fail(std::exception_ptr failure) {
    failure_ = std::move(failure);
    // kFailed is no command code; Show rethrows instead of returning it whenever failure_ is set.
    done(kFailed);
}

}  // namespace kavrik::setup::wizard
