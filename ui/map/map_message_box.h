// The message the plotter shows when no map can be made, behind an interface so a test can
// take it instead of a person.
#pragma once

#include <string_view>

namespace kavrik::ui {

class MapMessageBox {
public:
    virtual ~MapMessageBox() = default;
    // A warning with an OK button and no owner window; returns when it is dismissed.
    virtual void Warning(std::string_view text) = 0;
};

// The real box: a modal QMessageBox with the warning icon and the application's own title.
class QtMapMessageBox : public MapMessageBox {
public:
    void Warning(std::string_view text) override;
};

}  // namespace kavrik::ui
