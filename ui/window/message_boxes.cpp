/*
 * Implements the message-box interface with Qt's modal boxes, converting the standard strings to
 * QString.
 */
#include "message_boxes.h"

#include <QMessageBox>

#include "decoder_window_logic.h"

namespace kavrik::window {

bool QtMessageBoxes::AskYesNo(QWidget* owner, const std::string& title, const std::string& text) {
    return QMessageBox::question(owner, QString::fromStdString(title), QString::fromStdString(text),
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) == QMessageBox::Yes;
}

void QtMessageBoxes::Warn(const std::string& text) {
    // exec blocks until the box is closed.
    QMessageBox box(QMessageBox::Warning, QString::fromLatin1(kProgramName), QString::fromStdString(text), QMessageBox::Ok);
    box.exec();
}

}  // namespace kavrik::window
