// The main window of setup: a frameless window over the whole screen under the pages, showing
// the background picture (redrawn for every size, copied on every paint). It is made hidden;
// the wizard shows it when the description asks for it, and the pages are owned by it either
// way.
#pragma once

#include <QImage>
#include <QWidget>

#include "setup/wizard/background_picture.h"

namespace kavrik::setup::wizard {

class BackgroundWindow final : public QWidget {
public:
    BackgroundWindow(BackgroundSettings settings, const QString& title);
    const QImage& picture() const { return picture_; }

protected:
    // The user cannot close it: it stands under the pages until setup ends.
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    BackgroundSettings settings_;
    QImage picture_;
};

}  // namespace kavrik::setup::wizard
