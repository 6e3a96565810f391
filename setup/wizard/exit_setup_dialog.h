// The Exit Setup dialog, asked by Cancel (and Escape) on every page: Exit Setup (1001, the
// default button) or Escape gives SetupEnd, Resume (1000) gives ResumeSetup.
#pragma once

#include "setup/variable_table.h"
#include "setup/wizard/template_dialog.h"

namespace kavrik::setup::wizard {

class ExitSetupDialog final : public TemplateDialog {
public:
    ExitSetupDialog(const VariableTable& variables, QWidget* owner);

protected:
    void reject() override;
};

}  // namespace kavrik::setup::wizard
