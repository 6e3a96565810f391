// The question for a shared file whose count reached zero. Each of its four buttons ends it
// with its own identifier (kAnswerYes, kAnswerYesToAll, kAnswerNo, kAnswerNoToAll); Escape and
// the close box do nothing.
#pragma once

#include <QDialog>
#include <string>

#include "uninstall/uninstall_model.h"

namespace kavrik::uninstall::window {

class SharedFileBox final : public QDialog {
public:
    // The text is 1302 with its first "%1" replaced by the file name, then its first "%2" by the
    // folder (the path split at its last "/").
    SharedFileBox(const UninstallModel& model, const std::string& path, QWidget* owner);
    // Escape and the close box come here: only an answer leaves the box.
    void reject() override {}
};

}  // namespace kavrik::uninstall::window
