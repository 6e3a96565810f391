/*
 * Shows a modal Qt message box with a single OK button, with caption and text converted from
 * std::string. The warning icon is shown for Icon::Warning and no icon otherwise.
 */
#include "uninstall/window/qt_message_boxes.h"

#include <QMessageBox>

namespace kavrik::uninstall {

void QtMessageBoxes::Show(const std::string& text, const std::string& caption, Icon icon) {
    QMessageBox box(icon == Icon::Warning ? QMessageBox::Warning : QMessageBox::NoIcon, QString::fromStdString(caption),
                    QString::fromStdString(text), QMessageBox::Ok);
    box.exec();
}

}  // namespace kavrik::uninstall
