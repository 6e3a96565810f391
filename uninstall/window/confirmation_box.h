// The confirmation box: asks whether the product is to be removed. "&Yes" ends it with
// kStartRemoval; "&No", Escape and the close box with kEndUninstall.
#pragma once

#include <QDialog>

#include "uninstall/uninstall_model.h"

class QLabel;

namespace kavrik::uninstall::window {

class ConfirmationBox final : public QDialog {
public:
    explicit ConfirmationBox(const UninstallModel& model);
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
};

}  // namespace kavrik::uninstall::window
