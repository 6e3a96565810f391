// The pages that only show texts and ask nothing but Back, Next or Cancel: Welcome, Software
// License Agreement, Readme Information, User Information and Start Copying Files.
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "setup/command_codes.h"
#include "setup/wizard/page_rules.h"
#include "setup/wizard/pages.h"
#include "setup/wizard/setup_text.h"
#include "setupsupport/file_exception.h"
#include "setupsupport/paths.h"

namespace kavrik::setup::wizard {

namespace {

// A read-only box with an always-visible vertical scroll bar; the caller places it, because the
// rectangle differs from page to page.
QPlainTextEdit* AddReadOnlyText(QWidget* page, const QString& text) {
    auto* edit = new QPlainTextEdit(page);
    edit->setReadOnly(true);
    edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    edit->setPlainText(text);
    return edit;
}

// The whole file, its hard-wrapped paragraphs joined so that the box wraps them to its own
// width evenly; a file that cannot be read ends setup.
QString FileText(const std::string& path) {
    // ReadWholeFile gives no value when the file cannot be read, and the exception then names the
    // path.
    const auto bytes = setupsupport::ReadWholeFile(path);
    if (!bytes) throw setupsupport::FileException(path, setupsupport::FileException::kCannotOpen);
    // CR LF and lone CR become LF before the joining, which splits on LF only.
    return JoinParagraphLines(FileTextForDisplay(*bytes));
}

// Four variable texts beside the side picture, with this page's own button rectangles.
class WelcomePage final : public WizardPage {
public:
    WelcomePage(PageContext& context, QWidget* owner) : WizardPage(context, owner, "WelcomeTitle") {
        AddSidePicture();
        AddVarText(1009, {100, 10, 205, 26}, "WelcomeText1");
        AddVarText(1010, {100, 42, 205, 26}, "WelcomeText2");
        AddVarText(1011, {100, 74, 205, 36}, "WelcomeText3");
        AddVarText(1012, {100, 116, 205, 52}, "WelcomeText4");
        AddEtchedLine();
        // The rectangles are for Back, Next and Cancel; here Cancel is 55 units wide.
        const Buttons buttons = AddNavigation("WelcomeBack", "WelcomeNext", "WelcomeCancel", {124, 186, 56, 14},
                                              {180, 186, 56, 14}, {250, 186, 55, 14});
        // Without the language page there is nothing to go back to.
        if (!description_.variables.GetBool("DlgLanguageDialog")) buttons.back->hide();
    }
};

// Back, Yes and No: Yes leads to Next and No goes through Cancel, so going forward means accepting
// the licence.
class LicensePage final : public WizardPage {
public:
    LicensePage(PageContext& context, QWidget* owner) : WizardPage(context, owner, "LicenseTitle") {
        AddSetupIcon();
        AddVarText(1009, {45, 10, 254, 24}, "LicenseText1");
        const std::string path = Var("License_Pathname");
        // An empty License_Pathname shows an empty box; a path that cannot be read throws from the
        // constructor, so the page never appears.
        auto* edit = AddReadOnlyText(this, path.empty() ? QString() : FileText(path));
        Place(edit, 1005, {10, 36, 296, 112});
        AddVarText(1010, {10, 149, 295, 26}, "LicenseText2");
        AddEtchedLine();
        auto* back = AddVarButton(1000, {124, 186, 56, 14}, "LicenseBack");
        auto* yes = AddVarButton(6, {180, 186, 56, 14}, "LicenseYes");
        auto* no = AddVarButton(7, {250, 186, 56, 14}, "LicenseNo");
        connect(back, &QPushButton::clicked, this, [this] { Back(); });
        connect(yes, &QPushButton::clicked, this, [this] { Next(); });
        connect(no, &QPushButton::clicked, this, [this] { Cancel(); });
        // Focus goes to the licence text so that the keyboard scrolls it.
        edit->setFocus();
    }
};

// Handles its file like the licence page, but with the usual Back, Next and Cancel.
class ReadmePage final : public WizardPage {
public:
    ReadmePage(PageContext& context, QWidget* owner) : WizardPage(context, owner, "ReadmeTitle") {
        AddSetupIcon();
        AddVarText(1009, {41, 10, 263, 26}, "ReadmeText1");
        const std::string path = Var("Readme_Pathname");
        Place(AddReadOnlyText(this, path.empty() ? QString() : FileText(path)), 1005, {10, 39, 294, 134});
        AddEtchedLine();
        AddNavigation("ReadmeBack", "ReadmeNext", "ReadmeCancel");
    }
};

class UserInfoPage final : public WizardPage {
public:
    UserInfoPage(PageContext& context, QWidget* owner) : WizardPage(context, owner, "UserInfoTitle") {
        AddSidePicture();
        AddVarText(1009, {100, 12, 205, 38}, "UserInfoText1");
        AddVarText(1010, {100, 58, 55, 12}, "UserInfoText2");
        AddVarText(1011, {100, 77, 56, 12}, "UserInfoText3");
        AddVarText(1012, {100, 95, 56, 12}, "UserInfoText4");
        // What is typed here is asked for but not used.
        auto* name = new QLineEdit(this);
        // Only the first box is kept in a variable, so that it can take the focus.
        Place(name, 1005, {156, 56, 150, 12});
        Place(new QLineEdit(this), 1030, {156, 75, 150, 12});
        Place(new QLineEdit(this), 1031, {156, 93, 150, 12});
        AddEtchedLine();
        // Here Back is 57 units wide, and Cancel keeps its usual rectangle.
        AddNavigation("UserInfoBack", "UserInfoNext", "UserInfoCancel", {124, 186, 57, 14}, {181, 186, 56, 14});
        // The page asks for typing: the first box takes the keys, Enter still means Next.
        name->setFocus();
    }
};

// Shows AppDir and OutputProgramGroup as they are when the page is made, so a page rebuilt after
// Back and a new choice shows the new values.
class StartCopyingPage final : public WizardPage {
public:
    StartCopyingPage(PageContext& context, QWidget* owner) : WizardPage(context, owner, "StartTitle") {
        AddSidePicture();
        AddVarText(1009, {100, 10, 205, 36}, "StartSText1");
        AddVarText(1010, {100, 56, 205, 10}, "StartSText2");
        const std::string summary =
            StartSummary(Var("StartEText1"), Var("AppDir"), Var("StartEText2"), Var("OutputProgramGroup"));
        // FileTextForDisplay turns the summary's CR LF ends into line breaks; no paragraph joining
        // is done, so the folder lines stay on their own.
        Place(AddReadOnlyText(this, FileTextForDisplay(summary)), 1005, {100, 66, 205, 104});
        AddEtchedLine();
        AddNavigation("StartBack", "StartNext", "StartCancel");
    }
};

}  // namespace

// Each maker only constructs its page; the licence and readme constructors can throw when their
// file cannot be read.
std::unique_ptr<WizardPage> MakeWelcomePage(PageContext& c, QWidget* o) { return std::make_unique<WelcomePage>(c, o); }
std::unique_ptr<WizardPage> MakeLicensePage(PageContext& c, QWidget* o) { return std::make_unique<LicensePage>(c, o); }
std::unique_ptr<WizardPage> MakeReadmePage(PageContext& c, QWidget* o) { return std::make_unique<ReadmePage>(c, o); }
std::unique_ptr<WizardPage> MakeUserInfoPage(PageContext& c, QWidget* o) { return std::make_unique<UserInfoPage>(c, o); }
std::unique_ptr<WizardPage> MakeStartCopyingPage(PageContext& c, QWidget* o) { return std::make_unique<StartCopyingPage>(c, o); }

}  // namespace kavrik::setup::wizard
