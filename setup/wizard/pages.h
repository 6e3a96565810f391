// The wizard's pages, one class each, made by MakePage for the page number of the command
// sequence: 0 Select Language, 1 Welcome, 2 Software License Agreement, 3 Readme Information,
// 4 User Information, 5 Choose Destination Directory, 6 Select Program Folder, 7 Start Copying
// Files, 8 progress (runs the copying job), 9 Setup Complete.
//
// What a page leaves behind goes into the SetupDescription: AppDir, OutputProgramGroup, the
// language, the finish choices. Pages are made anew at each showing, so their texts follow the
// current language and variables.
#pragma once

#include <memory>

#include "setup/wizard/wizard_page.h"

namespace kavrik::setup::wizard {

// The page is named "page<number>". Throws FileException(path, 2) when the licence or readme
// file cannot be read; null for a number that is no page.
std::unique_ptr<WizardPage> MakePage(int page, PageContext& context, QWidget* owner);

// One maker per page, for MakePage.
std::unique_ptr<WizardPage> MakeLanguagePage(PageContext& context, QWidget* owner);
std::unique_ptr<WizardPage> MakeWelcomePage(PageContext& context, QWidget* owner);
std::unique_ptr<WizardPage> MakeLicensePage(PageContext& context, QWidget* owner);
std::unique_ptr<WizardPage> MakeReadmePage(PageContext& context, QWidget* owner);
std::unique_ptr<WizardPage> MakeUserInfoPage(PageContext& context, QWidget* owner);
std::unique_ptr<WizardPage> MakeDestinationPage(PageContext& context, QWidget* owner);
std::unique_ptr<WizardPage> MakeProgramFolderPage(PageContext& context, QWidget* owner);
std::unique_ptr<WizardPage> MakeStartCopyingPage(PageContext& context, QWidget* owner);
std::unique_ptr<WizardPage> MakeProgressPage(PageContext& context, QWidget* owner);
std::unique_ptr<WizardPage> MakeFinishPage(PageContext& context, QWidget* owner);

}  // namespace kavrik::setup::wizard
