// Message boxes as Qt shows them (needs a QApplication).
#pragma once

#include "uninstall/message_boxes.h"

namespace kavrik::uninstall {

class QtMessageBoxes final : public MessageBoxes {
public:
    void Show(const std::string& text, const std::string& caption, Icon icon) override;
};

}  // namespace kavrik::uninstall
