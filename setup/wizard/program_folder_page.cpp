// Select Program Folder: the menu folder for the shortcuts, typed or picked from the folders
// already in the applications menu.
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalBlocker>

#include "setup/command_codes.h"
#include "setup/wizard/page_rules.h"
#include "setup/wizard/pages.h"
#include "setup/wizard/setup_text.h"

namespace kavrik::setup::wizard {

namespace {

// The typed folder lives in a line edit seeded from OutputProgramGroup; the list below offers the
// existing menu folders and copies a picked name into the edit.
class ProgramFolderPage final : public WizardPage {
public:
    ProgramFolderPage(PageContext& context, QWidget* owner) : WizardPage(context, owner, "ProgmanTitle") {
        AddSidePicture();
        AddVarText(1009, {100, 10, 205, 34}, "ProgmanText1");
        AddVarText(1010, {100, 50, 200, 10}, "ProgmanText2");
        folder_ = new QLineEdit(FromSetupText(Var("OutputProgramGroup")), this);
        Place(folder_, 1005, {100, 60, 205, 12});
        AddVarText(1011, {100, 85, 200, 10}, "ProgmanText3");
        auto* list = new QListWidget(this);
        Place(list, 1017, {100, 95, 205, 75});
        // Folders come from StartMenuPrograms, sorted without regard to case; a folder that cannot
        // be read leaves the list empty.
        const std::vector<std::string> folders = ProgramFolders(Var("StartMenuPrograms"));
        for (const auto& name : folders) list->addItem(FromSetupText(name));
        {
            // Only the user's choice fills the box, not the first selection.
            const QSignalBlocker quiet(list);
            // The default shortcut folder is found by a case-insensitive prefix match; when
            // nothing matches, no row is selected.
            const int current = FirstWithPrefix(folders, Var("DefaultShortcutFolderName"));
            if (current >= 0) list->setCurrentRow(current);
        }
        connect(list, &QListWidget::currentTextChanged, this, [this](const QString& text) {
            // A null text arrives when the current item is cleared; skipping it keeps what the
            // user typed.
            if (!text.isNull()) folder_->setText(text);
        });
        AddEtchedLine();
        AddNavigation("ProgmanBack", "ProgmanNext", "ProgmanCancel");
    }

protected:
    void Next() override {
        // Next does nothing while the box is empty, so this page never stores an empty group name.
        if (folder_->text().isEmpty()) return;
        description_.variables.Set("OutputProgramGroup", ToSetupText(folder_->text()));
        done(kPageNext);
    }
    void Back() override {
        // Going back resets the group to the default, so the next visit starts from it and not
        // from this page's earlier choice.
        description_.variables.Set("OutputProgramGroup", Var("DefaultShortcutFolderName"));
        done(kPageBack);
    }

private:
    QLineEdit* folder_;
};

}  // namespace

std::unique_ptr<WizardPage> MakeProgramFolderPage(PageContext& c, QWidget* o) {
    return std::make_unique<ProgramFolderPage>(c, o);
}

}  // namespace kavrik::setup::wizard
