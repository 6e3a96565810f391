// The About box: the program icon, its name and version, and OK.
#pragma once

#include <QDialog>

namespace kavrik::window {

class AboutBox : public QDialog {
    Q_OBJECT
public:
    explicit AboutBox(QWidget* parent = nullptr);
};

}  // namespace kavrik::window
