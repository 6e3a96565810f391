// The Reinstall dialog, shown before the main window when an earlier installation of the same
// product version is found: Yes (1059, the default button) gives 1045, No (1060) 1046, Cancel
// (1056) and Escape 1047.
#pragma once

#include "setup/variable_table.h"
#include "setup/wizard/template_dialog.h"

namespace kavrik::setup::wizard {

class ReinstallDialog final : public TemplateDialog {
public:
    explicit ReinstallDialog(const VariableTable& variables, QWidget* owner = nullptr);

protected:
    void reject() override;
};

}  // namespace kavrik::setup::wizard
