// The program icon (window, About box, desktop entry), drawn in resources/kavrik.svg and kept
// as PNG renderings so that no image plug-in is needed.
#pragma once

#include <QIcon>

namespace kavrik::window {

QIcon ProgramIcon();

}  // namespace kavrik::window
