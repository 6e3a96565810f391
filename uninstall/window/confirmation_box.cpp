/*
 * Builds the modal question that asks whether the product is to be removed, laid out in dialog
 * units on a fixed size. Its text comes from the record, with the product name put in for %1. The
 * result of exec is a command code for the hidden main window: Yes gives kStartRemoval, while No
 * and any rejection give kEndUninstall.
 */
#include "uninstall/window/confirmation_box.h"

#include <QLabel>
#include <QPushButton>
#include <QStyle>

#include "platform/dialog/dialog_units.h"
#include "platform/dialog/label_mnemonics.h"
#include "uninstall/command_codes.h"
#include "uninstall/window/control_text.h"
#include "uninstall/window/pictures.h"

namespace kavrik::uninstall {

ConfirmationBox::ConfirmationBox(const UninstallModel& model) {
    const platform::DialogUnits du = platform::FixDialog(*this, platform::DialogFont(), 321, 71);
    setWindowTitle(ControlText(model.Text(text_key::kConfirmTitle)));
    setWindowIcon(ProgramIcon());

    auto* icon = new QLabel(this);
    du.Place(*icon, 1015, {14, 9, 20, 20});
    // The standard question icon is rendered at the label's size as it stands after placing, so
    // this must follow Place.
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(icon->size()));

    auto* question = new QLabel(ControlText(model.TextWithProduct(text_key::kConfirmQuestion)), this);
    du.Place(*question, 1009, {52, 8, 259, 35});
    question->setWordWrap(true);
    question->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    auto* yes = new QPushButton("&Yes", this);
    du.Place(*yes, 1059, {96, 50, 56, 14});
    yes->setDefault(true);
    auto* no = new QPushButton("&No", this);
    du.Place(*no, 1060, {169, 50, 56, 14});
    connect(yes, &QPushButton::clicked, this, [this] { done(kStartRemoval); });
    connect(no, &QPushButton::clicked, this, [this] { done(kEndUninstall); });
    yes->setFocus();
    platform::ConnectLabelMnemonics(*this);
}

// Escape and the close box reach reject; done here returns kEndUninstall instead of QDialog's 0,
// so the window ends the run.
void ConfirmationBox::reject() { done(kEndUninstall); }

void ConfirmationBox::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Centred on every show, after the base class has handled the event.
    platform::CentreOnDesktop(*this);
}

}  // namespace kavrik::uninstall
