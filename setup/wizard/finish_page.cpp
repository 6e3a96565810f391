// Setup Complete: the two choices for after setup (view the readme, run the application).
// There is no way back and no Cancel; Escape does nothing.
#include <QCheckBox>
#include <QPushButton>

#include "setup/command_codes.h"
#include "setup/wizard/pages.h"
#include "setup/wizard/setup_text.h"

namespace kavrik::setup::wizard {

namespace {

class FinishPage final : public WizardPage {
public:
    FinishPage(PageContext& context, QWidget* owner) : WizardPage(context, owner, "FinishTitle") {
        AddSidePicture();
        AddVarText(1009, {100, 10, 205, 44}, "FinishText1");
        const FinishFlags& flags = description_.finish;
        // Each box's visibility, caption and starting tick come from the description's finish
        // flags.
        readme_ = AddBox(1020, {100, 62, 205, 12}, flags.showReadmeBox, "FinishCheck1", flags.readmeBoxChecked);
        application_ = AddBox(1021, {100, 74, 205, 12}, flags.showAppBox, "FinishCheck2", flags.appBoxChecked);
        AddVarText(1010, {100, 88, 205, 79}, "FinishText2");
        AddEtchedLine();
        // Back is placed but disabled, so the page cannot be left backwards.
        AddVarButton(1000, {124, 186, 56, 14}, "FinishBack")->setEnabled(false);
        auto* finish = AddVarButton(1018, {180, 186, 56, 14}, "FinishFinish");
        finish->setDefault(true);
        finish->setFocus();
        // Finish takes the same path as the Next action, storing both choices before the page
        // closes.
        connect(finish, &QPushButton::clicked, this, [this] { Next(); });
    }

protected:
    void Next() override {
        // A hidden box is never ticked, so its choice is always stored as false.
        description_.viewReadme = readme_->isChecked();
        description_.runApplication = application_->isChecked();
        done(kPageNext);
    }
    // Empty, so Cancel and Escape leave the page open.
    void Cancel() override {}

private:
    // A hidden box is still created and placed, so Next can read it in every case.
    QCheckBox* AddBox(int id, UnitRect rect, bool shown, std::string_view text, bool ticked) {
        auto* box = new QCheckBox(this);
        Place(box, id, rect);
        if (shown) {
            box->setText(FromSetupText(Var(text)));
            box->setChecked(ticked);
        } else {
            box->hide();
        }
        return box;
    }

    QCheckBox* readme_;
    QCheckBox* application_;
};

}  // namespace

std::unique_ptr<WizardPage> MakeFinishPage(PageContext& c, QWidget* o) { return std::make_unique<FinishPage>(c, o); }

}  // namespace kavrik::setup::wizard
