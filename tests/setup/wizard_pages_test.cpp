// The wizard's pages on the real widgets, driven as a user would: texts from the language
// file, the language switch, the destination folder and its disk space, the program folder,
// the licence shown in full, the Finish choices, Exit Setup and the Reinstall dialog.
#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/dialog/dialog_units.h"
#include "platform/library_call.h"
#include "setup/command_codes.h"
#include "setup/wizard/folder_browser.h"
#include "setup/wizard/pages.h"
#include "setup/wizard/reinstall_dialog.h"
#include "setupsupport/file_exception.h"
#include "wizard_fixture.h"

namespace kavrik::setup::wizard {
namespace {

using testing::Robot;

// Finds a child by its object name, which is the control id in decimal, so id 1003 looks for the
// child named "1003"; T narrows the match to that widget class. A missing control records a
// failure naming the id, and the null pointer still goes back to the caller.
template <typename T = QWidget>
T* Control(QWidget& dialog, int id) {
    auto* control = dialog.findChild<T*>(QString::number(id));
    EXPECT_NE(control, nullptr) << "control " << id;
    return control;
}

// Each test queues Robot steps first, then calls ShowPage, whose modal loop lets the Robot's timer
// find and answer the page. context_ is declared last, so it is destroyed before description_,
// registry, libraries, freeSpace and browser, the members it is built from.
class WizardPagesTest : public ::testing::Test {
protected:
    // Takes the product's setup files as they stand now, so tests edit Setup.ini before calling
    // it, and loops that change the ini call it again on each pass. Calling it again replaces both
    // the description and the context.
    SetupDescription& Build() {
        description_.emplace(SetupDescription::Build(product.Host()));
        context_.emplace(PageContext{*description_, *registry, libraries, freeSpace, browser, {}});
        return *description_;
    }
    // Builds only on first use, so a test may set variables between two ShowPage calls and the
    // later page sees them. Each call makes a new page and returns its end code, such as
    // kPageNext, kPageBack or kSetupEnd.
    int ShowPage(int page) {
        if (!description_) Build();
        const auto dialog = MakePage(page, *context_, nullptr);
        return dialog->Show();
    }
    std::string Variable(std::string_view name) const { return description_->variables.Get(name, true); }

    testing::WizardProduct product;
    std::unique_ptr<platform::Registry> registry = platform::SqliteRegistry::OpenInMemory();
    platform::ChildProcessLibraryCaller libraries;
    testing::FakeFreeSpace freeSpace;
    testing::FakeBrowser browser;
    std::optional<SetupDescription> description_;
    std::optional<PageContext> context_;
};

TEST_F(WizardPagesTest, PagesShowTheLanguageTexts) {
    Robot robot;
    robot.Then("page1", [](QWidget& page) {
        EXPECT_EQ(page.windowTitle(), "Welcome");
        EXPECT_EQ(Control<QLabel>(page, 1009)->text(), "Welcome to Demo Setup.");
        EXPECT_EQ(Control<QLabel>(page, 1012)->text(), "Click Next.");
        EXPECT_EQ(Control<QPushButton>(page, 1000)->text(), "< &Back");
        // Next (1003) is the page's default button.
        EXPECT_TRUE(Control<QPushButton>(page, 1003)->isDefault());
        // Laid out in dialog units of the page's font.
        const platform::DialogUnits units(page.font());
        // The page's own font gives the unit sizes, so these checks hold whatever font the
        // platform supplies.
        EXPECT_EQ(page.size(), QSize(units.X(314), units.Y(204)));
        EXPECT_EQ(Control(page, 1003)->geometry(), units.Rect({180, 186, 56, 14}));
        EXPECT_EQ(Control(page, 1012)->geometry(), units.Rect({100, 116, 205, 52}));
        Robot::ClickOn(page, 1003);
    });
    EXPECT_EQ(ShowPage(1), kPageNext);
    robot.Then("page7", [](QWidget& page) {
        EXPECT_EQ(Control<QPlainTextEdit>(page, 1005)->toPlainText().toStdString(),
                  "Destination:\n  /tmp/Chosen\n\nProgram folder:\n  Demo");
        Robot::ClickOn(page, 1000);
    });
    // AppDir is set on the description built by the first ShowPage. The Start page reads it when
    // shown, and its program folder line holds the default Demo.
    description_->variables.Set("AppDir", "/tmp/Chosen");
    EXPECT_EQ(ShowPage(7), kPageBack);
    EXPECT_TRUE(robot.finished());
}

TEST_F(WizardPagesTest, WelcomeHasBackOnlyAfterTheLanguagePage) {
    for (const bool languagePage : {true, false}) {
        // The second pass turns the language page off before Build.
        if (!languagePage) product.ReplaceInIni("LanguageDialog=Y", "LanguageDialog=N");
        Build();
        Robot robot;
        // Starts at the opposite of the expected value, so the check below also fails if the page1
        // step never ran.
        bool backShown = !languagePage;
        robot.Then("page1", [&](QWidget& page) {
            backShown = !Control(page, 1000)->isHidden();
            Robot::ClickOn(page, 1003);
        });
        EXPECT_EQ(ShowPage(1), kPageNext);
        EXPECT_EQ(backShown, languagePage);
    }
}

// Languages are listed as written; choosing another one loads its file, whose texts replace
// the English ones where it has them.
TEST_F(WizardPagesTest, ChoosingDeutschLoadsItsTexts) {
    // AddToIni puts these keys inside the existing SETUP_INFO section. The list keeps this order,
    // and English starts out current.
    product.AddToIni("SETUP_INFO", "DefaultSetupLanguage=English\r\nSetupLanguages=English,Deutsch\r\n");
    // The German file has only a title, one welcome text and the Exit button, so every other text
    // falls back to English, as the check on 1010 shows.
    product.dir.Write("media/Deutsch.dat",
                      "[WELCOME_DIALOG]\r\nDialog_Title=Willkommen\r\nStatic1=Willkommen bei %ProductName%.\r\n"
                      "[EXIT_SETUP_DIALOG]\r\nExit=&Beenden\r\n");
    Build();
    Robot robot;
    robot.Then("page0", [](QWidget& page) {
        auto* list = Control<QListWidget>(page, 1017);
        ASSERT_EQ(list->count(), 2);
        EXPECT_EQ(list->item(0)->text(), "English");
        EXPECT_EQ(list->item(1)->text(), "Deutsch");
        EXPECT_EQ(list->currentRow(), 0);
        // Clicks on a list go to its viewport, here at the centre of item 1, which makes Deutsch
        // current before Next.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
        Robot::ClickOn(page, 1003);
    });
    EXPECT_EQ(ShowPage(0), kPageNext);
    EXPECT_EQ(Variable("DefaultSetupLanguage"), "Deutsch");
    robot.Then("page1", [](QWidget& page) {
        EXPECT_EQ(page.windowTitle(), "Willkommen");
        EXPECT_EQ(Control<QLabel>(page, 1009)->text(), "Willkommen bei Demo.");
        EXPECT_EQ(Control<QLabel>(page, 1010)->text(), "Close other programs first.");
        // 2 is Cancel. In Exit Setup, 1000 (Resume) returns to this page1, which the Robot meets
        // again as its third step and leaves with Next.
        Robot::ClickOn(page, 2);
    });
    robot.Then("exitSetup", [](QWidget& dialog) {
        EXPECT_EQ(Control<QPushButton>(dialog, 1001)->text(), "&Beenden");
        Robot::ClickOn(dialog, 1000);
    });
    robot.Then("page1", Robot::Click(1003));
    EXPECT_EQ(ShowPage(1), kPageNext);
    EXPECT_TRUE(robot.finished());
}

TEST_F(WizardPagesTest, AMissingLanguageFileEndsSetup) {
    product.AddToIni("SETUP_INFO", "SetupLanguages=English,Nederlands\r\n");
    Build();
    Robot robot;
    robot.Then("page0", [](QWidget& page) {
        // setCurrentRow picks Nederlands without a click, and no Nederlands.dat exists.
        Control<QListWidget>(page, 1017)->setCurrentRow(1);
        Robot::ClickOn(page, 1003);
    });
    // The FileException raised on Next leaves ShowPage. Its text names the file as listed, without
    // the media folder.
    try {
        ShowPage(0);
        ADD_FAILURE() << "no exception";
    } catch (const setupsupport::FileException& e) {
        EXPECT_EQ(e.ReportText(), "Can not open file: \"Nederlands.dat\"");
    }
    // No DefaultSetupLanguage key was added, and the failed load stores none.
    EXPECT_EQ(Variable("DefaultSetupLanguage"), "");
}

TEST_F(WizardPagesTest, NoRequiredSpaceHidesTheSpaceFields) {
    // Two passes: no RequiredDiskSpace key at all, then RequiredDiskSpace=0. The empty string adds
    // nothing because its first character is the terminator.
    for (const char* required : {"", "RequiredDiskSpace=0\r\n"}) {
        if (*required) product.AddToIni("SETUP_INFO", required);
        Build();
        Robot robot;
        robot.Then("page5", [](QWidget& page) {
            // The labels and values for required and available space.
            for (const int id : {1013, 1037, 1015, 1038}) EXPECT_TRUE(Control(page, id)->isHidden()) << id;
            EXPECT_TRUE(Control(page, 1003)->isEnabled());
            Robot::ClickOn(page, 1003);
        });
        EXPECT_EQ(ShowPage(5), kPageNext);
    }
}

// Next waits for a folder with room, which Browse finds; the default directory name goes on
// the chosen folder.
TEST_F(WizardPagesTest, BrowseFindsAFolderWithRoom) {
    product.AddToIni("SETUP_INFO", "RequiredDiskSpace=5000\r\n");
    // FakeFreeSpace takes the longest matching prefix. Paths under product.home report 1 MiB,
    // shown as 1024 KB, and paths under /tmp report 8 MiB, shown as 8192 KB. Only the second
    // covers the 5000 KB required.
    freeSpace.bytes[product.home] = 1024 * 1024;
    freeSpace.bytes["/tmp"] = 8 * 1024 * 1024;
    Build();
    // The browser must start from this default AppDir.
    const std::string appDir = Variable("AppDir");
    browser.answer = "/tmp/Tools";
    Robot robot;
    robot.Then("page5", [&](QWidget& page) {
        EXPECT_EQ(Control<QLabel>(page, 1013)->text(), "Space required:");
        EXPECT_EQ(Control<QLabel>(page, 1037)->text(), "5000 KB");
        EXPECT_EQ(Control<QLabel>(page, 1015)->text(), "Space available:");
        EXPECT_EQ(Control<QLabel>(page, 1038)->text(), "1024 KB");
        EXPECT_FALSE(Control(page, 1003)->isEnabled());
        // 1006 is Browse. FakeBrowser answers /tmp/Tools, and the page appends the directory name
        // Demo.
        Robot::ClickOn(page, 1006);
        EXPECT_EQ(Control<QLineEdit>(page, 1005)->text(), "/tmp/Tools/Demo");
        EXPECT_EQ(Control<QLabel>(page, 1038)->text(), "8192 KB");
        Robot::ClickOn(page, 1003);
    });
    EXPECT_EQ(ShowPage(5), kPageNext);
    EXPECT_EQ(Variable("AppDir"), "/tmp/Tools/Demo");
    ASSERT_EQ(browser.asked.size(), 1u);
    // Each record is title|prompt|start, with the title and prompt taken from
    // CHOOSE_DIRECTORY_DIALOG.
    EXPECT_EQ(browser.asked[0], "Choose Directory|Pick a folder.|" + appDir);

    // The root gives /Demo with one slash. That path matches only the fake's "/" entry of 2^40
    // bytes, so Next is enabled.
    browser.answer = "/";
    robot.Then("page5", [](QWidget& page) {
        Robot::ClickOn(page, 1006);
        EXPECT_EQ(Control<QLineEdit>(page, 1005)->text(), "/Demo");
        Robot::ClickOn(page, 1003);
    });
    EXPECT_EQ(ShowPage(5), kPageNext);
    EXPECT_EQ(Variable("AppDir"), "/Demo");
}

// A typed folder is taken by Next and discarded by Back; an empty one keeps the page open.
TEST_F(WizardPagesTest, DestinationTakesTypedFolderOnlyWithNext) {
    Build();
    const std::string defaultPath = Variable("DefaultInstallationPath");
    // Back runs first, so its check still sees the default path. The Next pass then stores the
    // typed one.
    for (const int button : {1000, 1003}) {
        Robot robot;
        robot.Then("page5", [button](QWidget& page) {
            auto* edit = Control<QLineEdit>(page, 1005);
            edit->clear();
            // With the box empty, Next leaves the page open.
            Robot::ClickOn(page, 1003);
            EXPECT_TRUE(page.isVisible());
            QTest::keyClicks(edit, "/srv/typed");
            Robot::ClickOn(page, button);
        });
        EXPECT_EQ(ShowPage(5), button == 1000 ? kPageBack : kPageNext);
        EXPECT_EQ(Variable("AppDir"), button == 1000 ? defaultPath : "/srv/typed");
    }
}

TEST_F(WizardPagesTest, ProgramFolderListsTheMenuFolders) {
    // Folders under the home's applications folder: .hidden is left out and the rest are sorted.
    for (const char* name : {"Games", "Demo Tools", ".hidden", "Accessories"}) {
        std::filesystem::create_directories(product.home + "/.local/share/applications/" + name);
    }
    Build();
    Robot robot;
    robot.Then("page6", [](QWidget& page) {
        auto* list = Control<QListWidget>(page, 1017);
        ASSERT_EQ(list->count(), 3);
        EXPECT_EQ(list->item(0)->text(), "Accessories");
        EXPECT_EQ(list->item(1)->text(), "Demo Tools");
        EXPECT_EQ(list->item(2)->text(), "Games");
        // Demo Tools starts out current while the box still holds the default Demo.
        EXPECT_EQ(list->currentRow(), 1);
        auto* edit = Control<QLineEdit>(page, 1005);
        EXPECT_EQ(edit->text(), "Demo");
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(2)).center());
        EXPECT_EQ(edit->text(), "Games");
        Robot::ClickOn(page, 1003);
    });
    EXPECT_EQ(ShowPage(6), kPageNext);
    EXPECT_EQ(Variable("OutputProgramGroup"), "Games");
    // Back, on a new page from the same description, leaves OutputProgramGroup at Demo rather than
    // the Games stored by the earlier Next.
    robot.Then("page6", Robot::Click(1000));
    EXPECT_EQ(ShowPage(6), kPageBack);
    EXPECT_EQ(Variable("OutputProgramGroup"), "Demo");
}

// A text with "&" underlines its letter, and Alt with the letter puts the focus on the box
// the text stands beside or above.
TEST_F(WizardPagesTest, MnemonicsOfTheTextsMoveTheFocusToTheirBoxes) {
    Build();
    const std::vector<std::pair<std::string, std::string>> texts = {{"UserInfoText2", "&Name:"},
                                                                    {"UserInfoText3", "&Station:"},
                                                                    {"UserInfoText4", "&Locator:"},
                                                                    {"ProgmanText2", "&Program Folders:"},
                                                                    {"ProgmanText3", "E&xisting Folders:"}};
    // Set after Build on the description, and the pages show them when made.
    for (const auto& [name, text] : texts) description_->variables.Set(name, text);
    struct Case {
        const char* page;
        int label;
        Qt::Key key;
        int control;
    };
    // Each case gives the page, the label, the Alt key and the control that should take focus. S,
    // L, X and P come from &Station:, &Locator:, E&xisting Folders: and &Program Folders:.
    const std::vector<Case> cases = {{"page4", 1011, Qt::Key_S, 1030},
                                     {"page4", 1012, Qt::Key_L, 1031},
                                     {"page6", 1011, Qt::Key_X, 1017},
                                     {"page6", 1010, Qt::Key_P, 1005}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.page) + " " + std::to_string(c.label));
        Robot robot;
        robot.Then(c.page, [&](QWidget& page) {
            auto* label = Control<QLabel>(page, c.label);
            auto* control = Control(page, c.control);
            EXPECT_EQ(label->buddy(), control);
            EXPECT_EQ(label->textFormat(), Qt::PlainText);
            // The focus must start elsewhere, or the check after the key would pass without it.
            EXPECT_NE(QApplication::focusWidget(), control);
            QTest::keyClick(&page, c.key, Qt::AltModifier);
            EXPECT_EQ(QApplication::focusWidget(), control);
            Robot::ClickOn(page, 1000);
        });
        // c.page[4] is the digit after "page", so "page6" gives 6. This works for one-digit pages
        // only.
        EXPECT_EQ(ShowPage(c.page[4] - '0'), kPageBack);
        EXPECT_TRUE(robot.finished());
    }
}

TEST_F(WizardPagesTest, LicenceIsShownInFull) {
    Robot robot;
    robot.Then("page2", [](QWidget& page) {
        // The file holds Licence, a 0xFF byte, CRLF, second line, CRLF. 0xFF is not valid UTF-8,
        // so it shows as Latin-1, the line ends become LF and the two lines join with one space.
        auto* text = Control<QPlainTextEdit>(page, 1005);
        // Its hard-wrapped lines joined, for the box to wrap to its width.
        EXPECT_EQ(text->toPlainText(), QString::fromLatin1("Licence \xFF second line\n"));
        EXPECT_TRUE(text->hasFocus());
        Robot::ClickOn(page, 7);  // No asks like Cancel
    });
    // Resume returns to the licence, and Escape there asks again. Yes (6) finally leaves with
    // kPageNext.
    robot.Then("exitSetup", Robot::Click(1000));
    robot.Then("page2", Robot::Key(Qt::Key_Escape));
    robot.Then("exitSetup", Robot::Click(1000));
    robot.Then("page2", Robot::Click(6));
    EXPECT_EQ(ShowPage(2), kPageNext);
    EXPECT_TRUE(robot.finished());

    // Without the file, showing the page throws, naming the expanded License_Pathname.
    std::filesystem::remove(product.media + "/license.txt");
    try {
        ShowPage(2);
        ADD_FAILURE() << "no exception";
    } catch (const setupsupport::FileException& e) {
        EXPECT_EQ(e.ReportText(), "Can not open file: \"" + product.media + "/license.txt\"");
    }
}

TEST_F(WizardPagesTest, FinishChoices) {
    const struct {
        const char* keys;
        bool readmeShown, readmeTicked, appShown;
    } cases[] = {
        {"Show_ViewReadme_CheckBox=0\r\nShow_ViewReadme_Checked=1\r\n", false, false, false},
        {"Show_ViewReadme_CheckBox=1\r\nShow_ViewReadme_Checked=yes\r\nShow_RunApplication_CheckBox=true\r\n", true, true, true},
    };
    for (const auto& c : cases) {
        // A fresh product gives an unedited Setup.ini. Copying it over means each case's keys
        // replace the last case's rather than piling up.
        testing::WizardProduct fresh;
        fresh.AddToIni("FINISH_DIALOG", c.keys);
        product.dir.Write("media/Setup.ini", fresh.dir.Read("media/Setup.ini"));
        Build();
        Robot robot;
        robot.Then("page9", [&](QWidget& page) {
            auto* readme = Control<QCheckBox>(page, 1020);
            EXPECT_EQ(!readme->isHidden(), c.readmeShown);
            EXPECT_EQ(readme->isChecked(), c.readmeTicked);
            if (c.readmeShown) {
                EXPECT_EQ(readme->text(), "View the readme");
            }
            EXPECT_EQ(!Control(page, 1021)->isHidden(), c.appShown);
            EXPECT_FALSE(Control(page, 1000)->isEnabled());
            QTest::keyClick(&page, Qt::Key_Escape);  // does nothing here
            // 1018 is Finish.
            Robot::ClickOn(page, 1018);
        });
        EXPECT_EQ(ShowPage(9), kPageNext);
        // viewReadme follows the tick. runApplication stays false because the run box is never
        // ticked.
        EXPECT_EQ(description_->viewReadme, c.readmeTicked);
        EXPECT_FALSE(description_->runApplication);
    }
}

// Cancel (or Escape) asks; Resume stays on the page, Exit Setup (or Escape) ends it.
TEST_F(WizardPagesTest, CancelAsksThroughExitSetup) {
    Build();
    // Page 2 is left out because its button 7 (No) asks instead, as the licence test shows.
    for (const int page : {0, 1, 3, 4, 5, 6, 7}) {
        Robot robot;
        robot.Then("page" + std::to_string(page), Robot::Click(2));
        robot.Then("exitSetup", [](QWidget& dialog) {
            EXPECT_EQ(dialog.windowTitle(), "Exit Setup");
            EXPECT_EQ(Control<QLabel>(dialog, 1011)->text(), "Exit now?");
            EXPECT_TRUE(Control<QPushButton>(dialog, 1001)->isDefault());
            Robot::ClickOn(dialog, 1000);
        });
        // Resume returned to the same page, which the Robot takes as the next expected step.
        // Escape on the page asks again, and Escape in Exit Setup ends setup.
        robot.Then("page" + std::to_string(page), Robot::Key(Qt::Key_Escape));
        robot.Then("exitSetup", Robot::Key(Qt::Key_Escape));
        EXPECT_EQ(ShowPage(page), kSetupEnd) << page;
        robot.Then("page" + std::to_string(page), Robot::Click(2));
        // The second round leaves through 1001, Exit Setup.
        robot.Then("exitSetup", Robot::Click(1001));
        EXPECT_EQ(ShowPage(page), kSetupEnd) << page;
        EXPECT_TRUE(robot.finished()) << page;
    }
}

// The toolkit's folder dialog: titled and prompted from the language file, folders only.
TEST_F(WizardPagesTest, FolderBrowserAsksForAFolder) {
    // Tools exists, but Demo, the start folder passed below, does not. The dialog opens at the
    // TempFolder itself.
    testing::TempFolder folders;
    std::filesystem::create_directory(folders / "Tools");
    for (const bool choose : {true, false}) {
        Robot robot;
        robot.Then("folderBrowser", [&](QWidget& dialog) {
            EXPECT_EQ(dialog.windowTitle(), "Choose Directory");
            auto* fileDialog = qobject_cast<QFileDialog*>(&dialog);
            ASSERT_NE(fileDialog, nullptr);
            EXPECT_EQ(fileDialog->labelText(QFileDialog::LookIn), "Pick a folder.");
            EXPECT_EQ(fileDialog->directory().absolutePath().toStdString(), folders.path());
            if (!choose) {
                QTest::keyClick(fileDialog, Qt::Key_Escape);
                return;
            }
            // Into Tools, then Choose with nothing selected there.
            fileDialog->setDirectory(QString::fromStdString(folders / "Tools"));
            // Calls the dialog's accept slot with nothing selected inside Tools, so the chosen
            // folder is Tools itself.
            QMetaObject::invokeMethod(fileDialog, "accept");
        });
        // The toolkit's own browser, whose dialog the Robot finds under the name folderBrowser.
        QtFolderBrowser qtBrowser;
        const auto chosen = qtBrowser.Choose(nullptr, "Choose Directory", "Pick a folder.", folders / "Demo");
        EXPECT_EQ(chosen, choose ? std::optional<std::string>(folders / "Tools") : std::nullopt);
        EXPECT_TRUE(robot.finished());
    }
}

TEST_F(WizardPagesTest, ReinstallDialogAnswers) {
    Build();
    const struct {
        // Each case pairs a user action with the exec result it must give: buttons 1059, 1060 and
        // 1056, and Escape, which counts as Cancel.
        Robot::Action action;
        int result;
    } cases[] = {
        {Robot::Click(1059), kReinstallYes},
        {Robot::Click(1060), kReinstallNo},
        {Robot::Click(1056), kReinstallCancel},
        {Robot::Key(Qt::Key_Escape), kReinstallCancel},
    };
    for (const auto& c : cases) {
        Robot robot;
        robot.Then("reinstall", [&](QWidget& dialog) {
            EXPECT_EQ(dialog.windowTitle(), "Reinstall");
            // %ProductName% is expanded from the description's variables.
            EXPECT_EQ(Control<QLabel>(dialog, 1009)->text(), "Demo is installed already. Remove it?");
            c.action(dialog);
        });
        // Made straight from the variables and run with exec, not through ShowPage. The Robot
        // finds it by the name reinstall.
        ReinstallDialog dialog(description_->variables);
        EXPECT_EQ(dialog.exec(), c.result);
    }
}

}  // namespace
}  // namespace kavrik::setup::wizard
