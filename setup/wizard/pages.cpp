/*
 * Builds a wizard page from its number through a table of makers in command-sequence order, and
 * names the page after that number.
 */
#include "setup/wizard/pages.h"

namespace kavrik::setup::wizard {

std::unique_ptr<WizardPage> MakePage(int page, PageContext& context, QWidget* owner) {
    using Maker = std::unique_ptr<WizardPage> (*)(PageContext&, QWidget*);
    static constexpr Maker kMakers[] = {
        MakeLanguagePage,    MakeWelcomePage,       MakeLicensePage,      MakeReadmePage,   MakeUserInfoPage,
        MakeDestinationPage, MakeProgramFolderPage, MakeStartCopyingPage, MakeProgressPage, MakeFinishPage,
    };
    // A number outside the table gives null before the table is indexed.
    if (page < 0 || page >= static_cast<int>(std::size(kMakers))) return nullptr;
    auto dialog = kMakers[page](context, owner);
    // Example: page 5 is named "page5".
    dialog->setObjectName(QStringLiteral("page%1").arg(page));
    return dialog;
}

}  // namespace kavrik::setup::wizard
