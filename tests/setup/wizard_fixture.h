// The engine's small test product set up for the wizard: every page enabled, a language file
// with every text, and stand-ins for the disk, the folder browser and the message boxes. A
// Robot answers the modal dialogs as a user would.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <deque>
#include <functional>
#include <map>

#include "install_fixture.h"
#include "platform/dialog/message_boxes.h"
#include "platform/sqlite_registry.h"
#include "setup/command_codes.h"
#include "setup/wizard/folder_browser.h"
#include "setup/wizard/wizard_page.h"

namespace kavrik::testing {

inline constexpr const char* kWizardDialogs =
    "[DIALOGS]\r\n"
    "SplashWindow=N\r\n"
    "SetupWindow=Y\r\n"
    "LanguageDialog=Y\r\n"
    "WelcomeDialog=Y\r\n"
    "LicenseDialog=Y\r\n"
    "ReadmeDialog=Y\r\n"
    "UserInfoDialog=Y\r\n"
    "TargetDirectoryDialog=Y\r\n"
    "ProgramGroupDialog=Y\r\n"
    "StartDialog=Y\r\n"
    "FinishDialog=Y\r\n"
    "[SETUP_WINDOW]\r\n"
    "WindowTitle=%ProductName% Setup\r\n"
    "GradientFill=Y\r\n"
    "ColorFrom=800000\r\n"
    "ColorTo=000000\r\n"
    "Heading=%ProductName% %ProductVersion%\r\n"
    "HeadingFont=Arial,-36,700,1,0,0\r\n"
    "HeadingColor=FFFFFF\r\n"
    "Heading3D=Y\r\n"
    "Footer=%Copyright%\r\n"
    "FooterColor=C0C0C0\r\n"
    "FooterAlignment=2\r\n"
    "[LICENSE_DIALOG]\r\n"
    "License_Pathname=%SetupDir%/license.txt\r\n"
    "[README_DIALOG]\r\n"
    "Readme_Pathname=%SetupDir%/readme.txt\r\n";

inline constexpr const char* kWizardEnglish =
    "[LANGUAGE_DIALOG]\r\nDialog_Title=Select Language\r\nStatic1=Choose the language of setup.\r\n"
    "Next=&Next >\r\nCancel=Cancel\r\n"
    "[WELCOME_DIALOG]\r\nDialog_Title=Welcome\r\nStatic1=Welcome to %ProductName% Setup.\r\n"
    "Static2=Close other programs first.\r\nStatic3=Copying is not allowed.\r\nStatic4=Click Next.\r\n"
    "Back=< &Back\r\nNext=&Next >\r\nCancel=Cancel\r\n"
    "[LICENSE_DIALOG]\r\nDialog_Title=Software License Agreement\r\nStatic1=Read the agreement.\r\n"
    "Static2=Do you accept?\r\nBack=< &Back\r\nYes=&Yes\r\nNo=&No\r\n"
    "[README_DIALOG]\r\nDialog_Title=Readme Information\r\nStatic1=Read me.\r\nBack=< &Back\r\nNext=&Next >\r\n"
    "Cancel=Cancel\r\n"
    "[USER_INFO_DIALOG]\r\nDialog_Title=User Information\r\nStatic1=Who are you?\r\nStatic2=Name:\r\n"
    "Static3=Company:\r\nStatic4=Serial:\r\nBack=< &Back\r\nNext=&Next >\r\nCancel=Cancel\r\n"
    "[TARGET_DIRECTORY_DIALOG]\r\nDialog_Title=Choose Destination Directory\r\nStatic1=Where to install.\r\n"
    "Static2=To install there, click Next.\r\nStatic3=Else click Browse.\r\nStatic4=Destination Directory\r\n"
    "Static5=Space required:\r\nStatic7=Space available:\r\nBrowse=B&rowse...\r\nBack=< &Back\r\n"
    "Next=&Next >\r\nCancel=Cancel\r\n"
    "[CHOOSE_DIRECTORY_DIALOG]\r\nDialog_Title=Choose Directory\r\nStatic1=Pick a folder.\r\n"
    "[PROGRAM_GROUP_DIALOG]\r\nDialog_Title=Select Program Folder\r\nStatic1=Where the shortcuts go.\r\n"
    "Static2=Program Folder:\r\nStatic3=Existing Folders:\r\nBack=< &Back\r\nNext=&Next >\r\nCancel=Cancel\r\n"
    "[START_DIALOG]\r\nDialog_Title=Start Copying Files\r\nStatic1=Ready to copy.\r\nStatic2=Settings:\r\n"
    "String1=Destination:\r\nString2=Program folder:\r\nBack=< &Back\r\nNext=&Next >\r\nCancel=Cancel\r\n"
    "[PROCESS_DIALOG]\r\nDialog_Title=Setup\r\nCancel=Cancel\r\n"
    "[FINISH_DIALOG]\r\nDialog_Title=Setup Complete\r\nStatic1=%ProductName% is installed.\r\n"
    "Static2=Click Finish.\r\nCheck1=View the readme\r\nCheck2=Start %ProductName%\r\nBack=< &Back\r\n"
    "Finish=&Finish\r\n"
    "[EXIT_SETUP_DIALOG]\r\nDialog_Title=Exit Setup\r\nStatic1=Setup is not complete.\r\n"
    "Static2=Run it again later.\r\nStatic3=Exit now?\r\nResume=&Resume\r\nExit=E&xit Setup\r\n"
    "[REINSTALL_DIALOG]\r\nDialog_Title=Reinstall\r\nStatic1=%ProductName% is installed already. Remove it?\r\n"
    "Yes=&Yes\r\nNo=&No\r\nCancel=Cancel\r\nError1=Cannot remove %ProductName%.\r\n"
    "[STRINGS]\r\n1=Setup\r\n10=Restart\r\n11=Restart now?\r\n"
    "[UNINSTALL_DIALOG]\r\nUninstall Demo\r\nRemove Demo and all of its parts?\r\n";

// The demo product as a wizard installs it: not silent, every page on.
struct WizardProduct : DemoProduct {
    WizardProduct() {
        std::string ini = kDemoSetupIni;
        ini.replace(ini.find("SetupType=1"), 11, "SetupType=0");
        ini += kWizardDialogs;
        dir.Write("media/Setup.ini", ini);
        dir.Write("media/English.dat", kWizardEnglish);
        dir.Write("media/license.txt", std::string("Licence \xFF\r\nsecond line\r\n", 23));
        dir.Write("media/readme.txt", "Read me first.\r\n");
    }
    // Appends to a section of Setup.ini (before its next section) or adds it at the end.
    void AddToIni(const std::string& section, const std::string& lines) {
        std::string ini = dir.Read("media/Setup.ini");
        const auto at = ini.find("[" + section + "]\r\n");
        if (at == std::string::npos) {
            ini += "[" + section + "]\r\n" + lines;
        } else {
            ini.insert(at + section.size() + 4, lines);
        }
        dir.Write("media/Setup.ini", ini);
    }
    void ReplaceInIni(const std::string& from, const std::string& to) {
        std::string ini = dir.Read("media/Setup.ini");
        ini.replace(ini.find(from), from.size(), to);
        dir.Write("media/Setup.ini", ini);
    }
};

struct FakeFreeSpace final : platform::FreeSpaceProbe {
    // Free bytes by path prefix; the longest prefix wins.
    std::map<std::string, std::uint64_t> bytes{{"/", 1ull << 40}};
    std::optional<std::uint64_t> FreeBytes(const std::string& path) const override {
        std::optional<std::uint64_t> best;
        std::size_t bestLength = 0;
        for (const auto& [prefix, free] : bytes) {
            if (path.rfind(prefix, 0) == 0 && prefix.size() >= bestLength) {
                best = free;
                bestLength = prefix.size();
            }
        }
        return best;
    }
};

struct FakeBrowser final : setup::wizard::FolderBrowser {
    std::optional<std::string> answer;
    std::vector<std::string> asked;
    std::optional<std::string> Choose(QWidget*, const std::string& title, const std::string& prompt,
                                      const std::string& start) override {
        asked.push_back(title + "|" + prompt + "|" + start);
        return answer;
    }
};

struct FakeBoxes final : platform::MessageBoxes {
    std::vector<std::string> shown;
    bool yes = false;
    void Show(QWidget*, std::string_view caption, std::string_view text, platform::MessageIcon) override {
        shown.push_back(std::string(caption) + ": " + std::string(text));
    }
    bool AskYesNo(QWidget*, std::string_view caption, std::string_view text) override {
        shown.push_back("ask " + std::string(caption) + ": " + std::string(text));
        return yes;
    }
};

// Answers modal dialogs in order: each step names the dialog it expects (its object name,
// "page5", "exitSetup", "reinstall") and acts on it. A new dialog nobody expects fails the test
// and is ended with SetupEnd, so a test never hangs. A dialog met before may come to the top
// again for a moment while it is closing (after Exit Setup): that is no failure.
class Robot {
public:
    using Action = std::function<void(QWidget&)>;

    Robot() {
        timer_.setInterval(2);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Look(); });
        timer_.start();
    }
    Robot& Then(std::string name, Action action) {
        steps_.push_back({std::move(name), std::move(action)});
        return *this;
    }
    // Clicks control `id` of the dialog.
    static Action Click(int id) {
        return [id](QWidget& dialog) { ClickOn(dialog, id); };
    }
    static void ClickOn(QWidget& dialog, int id) {
        auto* button = dialog.findChild<QAbstractButton*>(QString::number(id));
        if (button == nullptr || !button->isVisible() || !button->isEnabled()) {
            ADD_FAILURE() << "no button " << id << " to click on " << dialog.objectName().toStdString();
            End(dialog);
            return;
        }
        // A check box takes clicks on its box and text only: click the box.
        const bool checkBox = qobject_cast<QCheckBox*>(button) != nullptr;
        QTest::mouseClick(button, Qt::LeftButton, {},
                          checkBox ? QPoint(button->height() / 2, button->height() / 2) : button->rect().center());
    }
    static Action Key(Qt::Key key) {
        return [key](QWidget& dialog) { QTest::keyClick(&dialog, key); };
    }
    // A dialog that may come and go too fast to be seen, such as a quick progress page: left
    // alone whenever it is not the one the next step expects.
    Robot& Ignore(std::string name) {
        ignored_.push_back(std::move(name));
        return *this;
    }
    bool finished() const { return steps_.empty(); }
    std::vector<std::string> seen;

private:
    struct Step {
        std::string name;
        Action action;
    };
    void Look() {
        QWidget* dialog = QApplication::activeModalWidget();
        if (dialog == nullptr || dialog == handled_.data()) return;
        handled_ = dialog;
        const std::string name = dialog->objectName().toStdString();
        const bool expected = !steps_.empty() && steps_.front().name == name;
        if (!expected) {
            const bool metBefore = std::find(met_.begin(), met_.end(), dialog) != met_.end();
            if (metBefore || std::find(ignored_.begin(), ignored_.end(), name) != ignored_.end()) {
                handled_ = nullptr;
                return;
            }
            ADD_FAILURE() << "unexpected dialog " << name;
            End(*dialog);
            return;
        }
        seen.push_back(name);
        met_.erase(std::remove(met_.begin(), met_.end(), nullptr), met_.end());
        met_.push_back(dialog);
        Action action = std::move(steps_.front().action);
        steps_.pop_front();
        // Acting from a timer of its own lets this one look on while the action waits in a
        // dialog it opened.
        QPointer<QWidget> target(dialog);
        QTimer::singleShot(0, dialog, [target, action] {
            if (target) action(*target);
        });
    }

    static void End(QWidget& dialog) {
        if (auto* modal = qobject_cast<QDialog*>(&dialog)) modal->done(setup::kSetupEnd);
    }

    QTimer timer_;
    std::vector<QPointer<QWidget>> met_;
    std::deque<Step> steps_;
    std::vector<std::string> ignored_;
    QPointer<QWidget> handled_;
};

}  // namespace kavrik::testing
