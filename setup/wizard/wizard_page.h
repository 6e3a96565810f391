// What every wizard page has in common: its size (314 x 204 dialog units), the side picture,
// the etched line above the buttons, texts from the expanded variables, and Cancel (also
// Escape and the close button) asking through the Exit Setup dialog.
//
// A page ends with a command code (PageNext, PageBack or SetupEnd). A failure while it is
// open (a language file that cannot be loaded) ends it and is thrown again by Show, outside
// the toolkit's event handling.
#pragma once

#include <exception>
#include <string>
#include <string_view>

#include "platform/free_space.h"
#include "platform/library_call.h"
#include "platform/registry.h"
#include "setup/install_job.h"
#include "setup/setup_description.h"
#include "setup/wizard/folder_browser.h"
#include "setup/wizard/template_dialog.h"

class QPushButton;

namespace kavrik::setup::wizard {

// What the pages work with; outlives every page.
struct PageContext {
    SetupDescription& description;
    platform::Registry& registry;        // for the copying job
    platform::LibraryCaller& libraries;  // for the copying job
    const platform::FreeSpaceProbe& freeSpace;
    FolderBrowser& browser;
    JobOptions jobOptions;
};

class WizardPage : public TemplateDialog {
public:
    // Shows the page modally and gives back the code it ended with.
    int Show();

protected:
    static constexpr int kWidth = 314;
    static constexpr int kHeight = 204;

    WizardPage(PageContext& context, QWidget* owner, std::string_view titleVariable, int widthUnits = kWidth,
               int heightUnits = kHeight);

    // The variable's text, expanded.
    std::string Var(std::string_view name) const;
    QLabel* AddVarText(int id, UnitRect rect, std::string_view variable) { return AddText(id, rect, Var(variable)); }
    QPushButton* AddVarButton(int id, UnitRect rect, std::string_view variable) { return AddButton(id, rect, Var(variable)); }
    // Back (1000), Next (1003, the default button) and Cancel (2) at the usual places.
    struct Buttons {
        QPushButton* back;
        QPushButton* next;
        QPushButton* cancel;
    };
    Buttons AddNavigation(std::string_view backVariable, std::string_view nextVariable, std::string_view cancelVariable,
                          UnitRect back = {124, 186, 56, 14}, UnitRect next = {180, 186, 56, 14},
                          UnitRect cancel = {250, 186, 56, 14});
    void AddSidePicture();
    void AddSetupIcon();
    void AddEtchedLine();

    // Next and Back end the page with PageNext and PageBack unless the page says otherwise.
    virtual void Next();
    virtual void Back();
    // Cancel: the Exit Setup dialog; SetupEnd ends the page.
    virtual void Cancel();
    // The Exit Setup dialog's answer: SetupEnd or ResumeSetup.
    int AskExit();
    void Fail(std::exception_ptr failure);

    void reject() override { Cancel(); }

    PageContext& context_;
    SetupDescription& description_;

private:
    std::exception_ptr failure_;
};

}  // namespace kavrik::setup::wizard
