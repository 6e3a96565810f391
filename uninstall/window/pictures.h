// The uninstaller's pictures, drawn rather than loaded: the side picture of the progress box,
// the check mark of its lines, and the program's icon.
#pragma once

#include <QIcon>
#include <QPixmap>
#include <QSize>

namespace kavrik::uninstall::window {

QPixmap SidePicture(QSize size);
QPixmap CheckMark(QSize size);
QIcon ProgramIcon();

}  // namespace kavrik::uninstall::window
