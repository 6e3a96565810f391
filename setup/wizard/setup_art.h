// The pictures setup brings along: the side picture of the pages and the setup icon.
#pragma once

#include <QIcon>
#include <QImage>
#include <QSize>

namespace kavrik::setup::wizard {

// The side picture for the pages' left column, of the given size.
QImage SidePicture(QSize size);
// The setup icon (window icons and the licence and readme pages).
QIcon SetupIcon();

}  // namespace kavrik::setup::wizard
