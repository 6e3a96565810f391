/*
 * Base for setup's fixed-size dialogs. The constructor sizes the window in dialog units of the
 * desktop font, AddText and AddButton create controls and place them by id and unit rectangle, and
 * showEvent connects label mnemonics and centres the window before the default show handling runs.
 */
#include "setup/wizard/template_dialog.h"

#include <QLabel>
#include <QPushButton>

#include "platform/dialog/label_mnemonics.h"
#include "setup/wizard/setup_art.h"
#include "setup/wizard/setup_text.h"

namespace kavrik::setup::wizard {

TemplateDialog::TemplateDialog(QWidget* owner, int widthUnits, int heightUnits)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      units_(platform::FixDialog(*this, platform::DialogFont(platform::FontFace::Desktop), widthUnits, heightUnits)) {
    setWindowIcon(SetupIcon());
}

QLabel* TemplateDialog::AddText(int id, UnitRect rect, const std::string& text) {
    auto* label = new QLabel(FromSetupText(text), this);
    // Plain text keeps description texts from being read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Place(label, id, rect);
    return label;
}

QPushButton* TemplateDialog::AddButton(int id, UnitRect rect, const std::string& text) {
    auto* button = new QPushButton(FromSetupText(text), this);
    Place(button, id, rect);
    return button;
}

void TemplateDialog::showEvent(QShowEvent* event) {
    // This runs at show time, after the subclasses have added all their controls, so every label
    // is connected to its mnemonic.
    platform::ConnectLabelMnemonics(*this);
    platform::CentreOnDesktop(*this);
    QDialog::showEvent(event);
}

}  // namespace kavrik::setup::wizard
