// The list of every file and folder that could not be removed, one per line, in the order
// they were met. "OK" ends it.
#pragma once

#include <QDialog>

#include "uninstall/uninstall_model.h"

namespace kavrik::uninstall::window {

class DetailsBox final : public QDialog {
public:
    explicit DetailsBox(const UninstallModel& model);

protected:
    void showEvent(QShowEvent* event) override;
};

}  // namespace kavrik::uninstall::window
