/*
 * Shows the map warning as a modal Qt message box with a warning icon and one OK button, blocking
 * until dismissed.
 */
#include "ui/map/map_message_box.h"

#include <QMessageBox>
#include <QString>

namespace kavrik::ui {

void QtMapMessageBox::Warning(std::string_view text) {
    QMessageBox box(QMessageBox::Warning, QString(), QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())),
                    QMessageBox::Ok);
    box.exec();
}

}  // namespace kavrik::ui
