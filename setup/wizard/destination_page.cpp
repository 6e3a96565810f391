// Choose Destination Directory: the installation folder, typed or chosen with Browse, and,
// when the description asks for room, the space required and available on its file system.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "setup/command_codes.h"
#include "setup/wizard/page_rules.h"
#include "setup/wizard/pages.h"
#include "setup/wizard/setup_text.h"
#include "setupsupport/disk_space.h"

namespace kavrik::setup::wizard {

namespace {

// A wizard page that edits the AppDir variable. While RequiredDiskSpace is non-zero, it keeps Next
// enabled only when the measured free space covers it.
class DestinationPage final : public WizardPage {
public:
    DestinationPage(PageContext& context, QWidget* owner) : WizardPage(context, owner, "TargetDirTitle") {
        AddSidePicture();
        AddVarText(1009, {100, 10, 205, 26}, "TargetDirText1");
        AddVarText(1010, {98, 38, 205, 26}, "TargetDirText2");
        AddVarText(1011, {98, 66, 205, 26}, "TargetDirText3");
        AddVarText(1012, {98, 92, 205, 25}, "TargetDirText4");
        folder_ = new QLineEdit(FromSetupText(Var("AppDir")), this);
        Place(folder_, 1005, {100, 127, 205, 14});
        auto* browse = AddVarButton(1006, {249, 146, 56, 14}, "TargetDirBrowse");
        auto* requiredLabel = AddText(1013, {100, 146, 90, 10}, "");
        auto* requiredValue = AddText(1037, {190, 146, 59, 10}, "");
        auto* availableLabel = AddText(1015, {100, 158, 90, 10}, "");
        available_ = AddText(1038, {190, 158, 59, 10}, "");
        AddEtchedLine();
        buttons_ = AddNavigation("TargetDirBack", "TargetDirNext", "TargetDirCancel", {124, 186, 56, 14}, {180, 186, 56, 14},
                                 {250, 185, 56, 14});
        connect(browse, &QPushButton::clicked, this, [this] { Browse(); });

        // The requirement is read as a decimal number of kilobytes; 0, or text that is not a
        // number, hides all four space labels and never disables Next.
        required_ = description_.variables.GetNumber("RequiredDiskSpace", 10);
        if (required_ == 0) {
            for (QLabel* label : {requiredLabel, requiredValue, availableLabel, available_}) label->hide();
        } else {
            requiredLabel->setText(FromSetupText(Var("TargetDirText5")));
            availableLabel->setText(FromSetupText(Var("TargetDirText7")));
            requiredValue->setText(FromSetupText(KilobyteText(required_)));
            // The free space is measured once for the starting folder, so Next may already be
            // disabled when the page first shows.
            UpdateSpace(Var("AppDir"));
        }
    }

protected:
    // Whatever is in the box becomes the installation folder; only an empty one is refused.
    void Next() override {
        if (folder_->text().isEmpty()) return;
        // The typed text is stored exactly as entered, with no check that it names a usable
        // folder.
        description_.variables.Set("AppDir", ToSetupText(folder_->text()));
        done(kPageNext);
    }
    void Back() override {
        // Going back drops whatever was typed and resets AppDir to DefaultInstallationPath.
        description_.variables.Set("AppDir", Var("DefaultInstallationPath"));
        done(kPageBack);
    }

private:
    void Browse() {
        const auto chosen =
            context_.browser.Choose(this, Var("ChooseDirTitle"), Var("ChooseDirText1"), ToSetupText(folder_->text()));
        if (!chosen) return;
        // The box shows the path that BrowsedFolder builds from the chosen folder and
        // DefaultDirectoryName, not the chosen folder alone.
        const std::string path = BrowsedFolder(*chosen, Var("DefaultDirectoryName"));
        folder_->setText(FromSetupText(path));
        if (required_ != 0) UpdateSpace(path);
    }
    // Typing in the box does not come here: only the start and Browse measure the space.
    void UpdateSpace(const std::string& path) {
        const std::uint32_t freeKB = setupsupport::FreeDiskSpaceKB(context_.freeSpace, path);
        // For example, with 2048 required and 1000 free, Next is disabled until Browse measures a
        // folder with enough room.
        buttons_.next->setEnabled(freeKB >= required_);
        available_->setText(FromSetupText(KilobyteText(freeKB)));
    }

    QLineEdit* folder_;
    QLabel* available_;
    Buttons buttons_{};
    // 0 means no space is required.
    std::uint32_t required_ = 0;
};

}  // namespace

std::unique_ptr<WizardPage> MakeDestinationPage(PageContext& c, QWidget* o) { return std::make_unique<DestinationPage>(c, o); }

}  // namespace kavrik::setup::wizard
