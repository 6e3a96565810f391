// Message boxes as Qt shows them: modal, plain text (needs a QApplication).
#pragma once

#include "platform/dialog/message_boxes.h"

namespace kavrik::platform {

class QtMessageBoxes final : public MessageBoxes {
public:
    void Show(QWidget* owner, std::string_view caption, std::string_view text, MessageIcon icon) override;
    bool AskYesNo(QWidget* owner, std::string_view caption, std::string_view text) override;
};

}  // namespace kavrik::platform
