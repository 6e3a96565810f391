/*
 * Qt implementations of the MessageBoxes interface. Each box is built on the stack, its texts go
 * through FromSetupText so that every byte shows, and it runs modally with exec. The call
 * therefore returns only once the user has closed the box.
 */
#include "setup/wizard/message_boxes.h"

#include <QMessageBox>

#include "setup/wizard/setup_text.h"

namespace kavrik::setup::wizard {

namespace {

// Maps setup's icon kinds to the toolkit's. Question, and any value outside the enum, falls
// through to the question icon after the switch.
QMessageBox::Icon BoxIcon(MessageIcon icon) {
    switch (icon) {
        case MessageIcon::Error: return QMessageBox::Critical;
        case MessageIcon::Warning: return QMessageBox::Warning;
        case MessageIcon::Question: break;
    }
    return QMessageBox::Question;
}

}  // namespace

void QtMessageBoxes::Show(QWidget* owner, const std::string& text, const std::string& caption, MessageIcon icon) {
    QMessageBox box(BoxIcon(icon), FromSetupText(caption), FromSetupText(text), QMessageBox::Ok, owner);
    // Plain text keeps a message containing '<' from being read as rich-text markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

bool QtMessageBoxes::AskYesNo(QWidget* owner, const std::string& text, const std::string& caption) {
    QMessageBox box(QMessageBox::Question, FromSetupText(caption), FromSetupText(text), QMessageBox::Yes | QMessageBox::No,
                    owner);
    box.setTextFormat(Qt::PlainText);
    // Any way of closing the box other than Yes gives false.
    return box.exec() == QMessageBox::Yes;
}

}  // namespace kavrik::setup::wizard
