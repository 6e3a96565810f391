/*
 * Shows each message as a modal QMessageBox on the stack, its caption and text decoded from bytes
 * by Utf8OrLatin1Text; exec blocks until the box closes.
 */
#include "platform/dialog/qt_message_boxes.h"

#include <QMessageBox>

#include "platform/dialog/dialog_text.h"

namespace kavrik::platform {

namespace {

// Error maps to Critical; None, and any value outside the enum, fall through to NoIcon.
QMessageBox::Icon BoxIcon(MessageIcon icon) {
    switch (icon) {
        case MessageIcon::Warning: return QMessageBox::Warning;
        case MessageIcon::Error: return QMessageBox::Critical;
        case MessageIcon::Question: return QMessageBox::Question;
        case MessageIcon::None: break;
    }
    return QMessageBox::NoIcon;
}

}  // namespace

void QtMessageBoxes::Show(QWidget* owner, std::string_view caption, std::string_view text, MessageIcon icon) {
    QMessageBox box(BoxIcon(icon), Utf8OrLatin1Text(caption), Utf8OrLatin1Text(text), QMessageBox::Ok, owner);
    // Plain text, so markup such as "<b>" in a message shows literally.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

bool QtMessageBoxes::AskYesNo(QWidget* owner, std::string_view caption, std::string_view text) {
    QMessageBox box(QMessageBox::Question, Utf8OrLatin1Text(caption), Utf8OrLatin1Text(text), QMessageBox::Yes | QMessageBox::No,
                    owner);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::Yes);
    // Any result other than Yes, including No, gives false.
    return box.exec() == QMessageBox::Yes;
}

}  // namespace kavrik::platform
