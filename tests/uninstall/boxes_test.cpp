// The uninstaller's boxes on Qt's offscreen platform, driven as a user would: buttons clicked,
// Escape pressed, the close box used; the progress box with a real job behind it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <functional>

#include "record_fixture.h"
#include "uninstall/command_codes.h"
#include "uninstall/window/confirmation_box.h"
#include "uninstall/window/details_box.h"
#include "uninstall/window/hidden_main_window.h"
#include "uninstall/window/progress_box.h"
#include "uninstall/window/shared_file_box.h"

// PrintTo is declared in Qt's namespace so gtest finds it by argument-dependent lookup. Failing
// QString comparisons then print quoted text instead of raw bytes.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
QT_END_NAMESPACE

namespace kavrik::uninstall {
namespace {

namespace fs = std::filesystem;

// Widgets are found by an object name that is the id written in decimal. findChild returns nullptr
// when there is no match, and most callers dereference the result without checking.
template <typename T = QWidget>
T* Child(QWidget* box, int id) {
    return box->findChild<T*>(QString::number(id));
}

// The widget with this id must be a QLabel.
QString Text(QWidget* box, int id) { return Child<QLabel>(box, id)->text(); }

// Calls `action` with the modal box of type T once it is open (the box runs its own loop).
template <typename T>
void WhenOpen(std::function<void(T*)> action) {
    // exec() blocks the test, so a parentless timer polls every 5 ms instead. It is stopped and
    // queued for deletion before action runs, so an action that opens another modal box, or calls
    // WhenOpen again, cannot trigger this timer a second time.
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, action] {
        // Only the topmost modal widget is matched. While a DetailsBox is open over a ProgressBox,
        // a waiting ProgressBox action therefore does not fire until the details box is closed.
        if (auto* box = dynamic_cast<T*>(QApplication::activeModalWidget()); box != nullptr && box->isVisible()) {
            timer->stop();
            timer->deleteLater();
            action(box);
        }
    });
    timer->start(5);
}

// Runs the event loop until the condition holds (at most 20 s).
bool Until(const std::function<bool()>& condition) {
    // There are at most 2000 waits of 10 ms. The condition is checked once more after the loop, so
    // a condition that turns true during the last wait still returns true.
    for (int i = 0; i < 2000 && !condition(); ++i) QTest::qWait(10);
    return condition();
}

class NoUnregistration final : public Unregistration {
public:
    bool RunAndWait() override { return true; }
};

// Each shown message is recorded as "caption: text". Every yes/no question is answered with no.
class RecordedBoxes final : public platform::MessageBoxes {
public:
    void Show(QWidget*, std::string_view caption, std::string_view text, platform::MessageIcon) override {
        shown.push_back(std::string(caption) + ": " + std::string(text));
    }
    bool AskYesNo(QWidget*, std::string_view, std::string_view) override { return false; }
    std::vector<std::string> shown;
};

class BoxesTest : public ::testing::Test {
protected:
    // The record is written first and the model is built from the application folder. A later call
    // replaces the previous model, so boxes built on the old one must already be gone.
    UninstallModel& Model(const testing::RecordSections& s = {}, const std::string& common = testing::kUninstallTexts) {
        inst.WriteRecord(s, common);
        model = std::make_unique<UninstallModel>(inst.AppFolder());
        return *model;
    }
    // These are the fixture's registry, the fake unregistration and message boxes, and a delay of
    // zero milliseconds.
    ProgressPorts Ports() { return {*inst.registry, unregistration, boxes, std::chrono::milliseconds(0)}; }

    testing::Installation inst;
    std::unique_ptr<UninstallModel> model;
    NoUnregistration unregistration;
    RecordedBoxes boxes;
};

TEST_F(BoxesTest, ConfirmationBoxTextsAndAnswers) {
    testing::RecordSections s;
    s.product = "KAVRIK %1";
    Model(s);
    {
        ConfirmationBox box(*model);
        EXPECT_EQ(box.windowTitle(), "Confirm File Deletion");
        // The "%1" in the product name survives as written, so the inserted text is not expanded a
        // second time.
        EXPECT_EQ(Text(&box, 1009), "Are you sure you want to completely remove 'KAVRIK %1' and all of its components?");
        EXPECT_FALSE(Child<QLabel>(&box, 1015)->pixmap().isNull());
        EXPECT_TRUE(Child<QPushButton>(&box, 1059)->isDefault());
    }
    const std::function<void(ConfirmationBox*)> answers[] = {
        [](ConfirmationBox* b) { QTest::mouseClick(Child<QPushButton>(b, 1059), Qt::LeftButton); },
        [](ConfirmationBox* b) { QTest::mouseClick(Child<QPushButton>(b, 1060), Qt::LeftButton); },
        [](ConfirmationBox* b) { QTest::keyClick(b, Qt::Key_Escape); },
        [](ConfirmationBox* b) { b->close(); },
    };
    // Only "Yes" (1059) starts the removal; "No", Escape and the close box all end the
    // uninstaller.
    const int expected[] = {kStartRemoval, kEndUninstall, kEndUninstall, kEndUninstall};
    for (int i = 0; i < 4; ++i) {
        ConfirmationBox box(*model);
        // The answer is scheduled before exec(), because exec() does not return until the box is
        // answered.
        WhenOpen<ConfirmationBox>(answers[i]);
        EXPECT_EQ(box.exec(), expected[i]) << i;
    }
}

// A record without texts: empty titles and messages, the buttons keep their captions.
TEST_F(BoxesTest, RecordWithoutTexts) {
    // An empty common text leaves every text from the record empty.
    Model({}, "");
    ConfirmationBox confirm(*model);
    EXPECT_EQ(confirm.windowTitle(), "");
    EXPECT_EQ(Text(&confirm, 1009), "");
    EXPECT_EQ(Child<QPushButton>(&confirm, 1059)->text(), "&Yes");
    EXPECT_EQ(Child<QPushButton>(&confirm, 1060)->text(), "&No");
    ProgressBox progress(*model, Ports());
    EXPECT_EQ(progress.windowTitle(), "");
    EXPECT_EQ(Text(&progress, 1009), "");
    EXPECT_EQ(Text(&progress, 1010), "Shared program files...");
    EXPECT_EQ(Text(&progress, 1054), "Program registry entries...");
    EXPECT_EQ(Child<QPushButton>(&progress, 1003)->text(), "Details...");
    SharedFileBox shared(*model, "/usr/lib/libx.so", nullptr);
    EXPECT_EQ(shared.windowTitle(), "Remove Shared File?");
    EXPECT_EQ(Text(&shared, 1009), "");
    EXPECT_EQ(Child<QPushButton>(&shared, kAnswerNoToAll)->text(), "N&o to All");
}

// A run without errors: every check line ticked, "Details..." stays disabled, the closing line
// is text 1204; the box cannot be left before the end, and "OK" ends it with kEndUninstall.
TEST_F(BoxesTest, ProgressBoxRunWithoutErrors) {
    testing::RecordSections s;
    s.appFiles = {inst.File("app/a.txt"), inst.File("app/b.txt"), inst.app + "/setup.log"};
    s.appDir = {inst.app};
    Model(s);
    ProgressBox box(*model, Ports());
    EXPECT_EQ(box.windowTitle(), "Remove Programs From Your Computer");
    EXPECT_EQ(Text(&box, 1009), "Uninstaller will remove the software 'Demo' from your computer.\nPlease wait.");
    for (int id = 1020; id <= 1025; ++id) EXPECT_TRUE(Child<QLabel>(&box, id)->isHidden());
    EXPECT_FALSE(Child<QPushButton>(&box, 1047)->isEnabled());
    int result = -1;
    WhenOpen<ProgressBox>([&](ProgressBox* b) {
        ASSERT_TRUE(Until([&] { return b->jobDone(); }));
        for (int id = 1020; id <= 1025; ++id) EXPECT_TRUE(Child<QLabel>(b, id)->isVisible()) << id;
        EXPECT_FALSE(Child<QPushButton>(b, 1003)->isEnabled());
        EXPECT_EQ(Text(b, 1063), "Uninstall successfully completed.");
        auto* bar = Child<QProgressBar>(b, 1062);
        // The record lists three files and one folder, four entries in all, which matches the
        // bar's maximum and its final value.
        EXPECT_EQ(bar->maximum(), 4);
        EXPECT_EQ(bar->value(), 4);
        // Even once the job is done, Escape and the close box leave the box open; only "OK" ends
        // it.
        QTest::keyClick(b, Qt::Key_Escape);
        b->close();
        EXPECT_TRUE(b->isVisible());
        QTest::mouseClick(Child<QPushButton>(b, 1047), Qt::LeftButton);
    });
    result = box.exec();
    EXPECT_EQ(result, kEndUninstall);
    // setup.log was listed as well, so the application folder is gone with everything in it.
    EXPECT_FALSE(fs::exists(inst.app));
}

// With errors "Details..." opens the list, one line per item, each saying what keeps it.
TEST_F(BoxesTest, ProgressBoxWithErrorsShowsDetails) {
    testing::RecordSections s;
    // user.txt is not in the record, so neither the sub folder nor the application folder can be
    // removed. The application folder still holds more than one entry, hence "and more".
    inst.File("app/sub/user.txt");
    s.appDir = {inst.app + "/sub", inst.app};
    Model(s);
    ProgressBox box(*model, Ports());
    QString details;
    WhenOpen<ProgressBox>([&](ProgressBox* b) {
        ASSERT_TRUE(Until([&] { return b->jobDone(); }));
        EXPECT_EQ(Text(b, 1063), "Some elements could not be removed. Click Details for a list.");
        auto* button = Child<QPushButton>(b, 1003);
        ASSERT_TRUE(button->isEnabled());
        // This is registered before the Details click, because that click opens a modal box and
        // blocks. After that box closes with button 1, the inner WhenOpen waits for the progress
        // box to be the active modal box again and then clicks "OK".
        WhenOpen<DetailsBox>([&](DetailsBox* d) {
            EXPECT_EQ(d->windowTitle(), "Details");
            details = Child<QPlainTextEdit>(d, 1005)->toPlainText();
            QTest::mouseClick(Child<QPushButton>(d, 1), Qt::LeftButton);
            WhenOpen<ProgressBox>([](ProgressBox* again) { QTest::mouseClick(Child<QPushButton>(again, 1047), Qt::LeftButton); });
        });
        QTest::mouseClick(button, Qt::LeftButton);
    });
    EXPECT_EQ(box.exec(), kEndUninstall);
    EXPECT_EQ(details, "Folder not removed: \"" + QString::fromStdString(inst.app) +
                           "/sub\" (\"user.txt\" is in it)\nFolder not removed: \"" + QString::fromStdString(inst.app) +
                           "\" (\"setup.log\" and more are in it)\n");
}

// The job waits for the shared-file question, asked on the window thread in a box owned by the
// progress box; Escape and the close box do not answer it.
// The question's "&" is a mnemonic; the file's own "&" shows as it is.
TEST_F(BoxesTest, TheSharedFileQuestionShowsItsMnemonicAndTheFileNameAsItIs) {
    std::string texts = testing::kUninstallTexts;
    const std::string plain = "1302=The file %1 in %2 is no longer used by any program. Remove it?";
    // This relies on kUninstallTexts holding the plain 1302 line exactly as written. The
    // replacement adds a mnemonic "&" to the question.
    texts.replace(texts.find(plain), plain.size(), "1302=The file %1 in %2 is no longer used. &Remove it?");
    Model({}, texts);
    SharedFileBox box(*model, "/opt/R&D/lib&x.so", nullptr);
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    auto* question = Child<QLabel>(&box, 1009);
    // The "&" in the file name and in its folder are doubled, so they show literally:
    // "/opt/R&D/lib&x.so" becomes "lib&&x.so" in "/opt/R&&D". The question's own single "&"
    // remains a mnemonic.
    EXPECT_EQ(question->text(), "The file lib&&x.so in /opt/R&&D is no longer used. &Remove it?");
    EXPECT_EQ(question->textFormat(), Qt::PlainText);
    auto* yes = Child<QPushButton>(&box, kAnswerYes);
    EXPECT_EQ(question->buddy(), yes);
    Child<QPushButton>(&box, kAnswerNo)->setFocus();
    // With "Yes" as the label's buddy, Alt+R moves focus away from "No" and onto "Yes".
    QTest::keyClick(&box, Qt::Key_R, Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget(), yes);
}

TEST_F(BoxesTest, SharedFileQuestionWaitsForTheAnswer) {
    const std::string first = inst.File("common/libone.so");
    const std::string second = inst.File("common/libtwo.so");
    // Each library has a count of 1, so the job asks about the first library and waits for the
    // answer.
    inst.SetCount(first, 1);
    inst.SetCount(second, 1);
    testing::RecordSections s;
    s.shared = {first, second};
    Model(s);
    ProgressBox box(*model, Ports());
    QString question;
    WhenOpen<SharedFileBox>([&](SharedFileBox* q) {
        EXPECT_EQ(q->parentWidget(), &box);
        EXPECT_EQ(q->windowTitle(), "Remove Shared File?");
        question = Text(q, 1009);
        QTest::keyClick(q, Qt::Key_Escape);
        q->close();
        EXPECT_TRUE(q->isVisible());
        // After 50 ms the first library still exists, which shows that neither Escape nor the
        // close box answered the question.
        QTest::qWait(50);
        EXPECT_TRUE(fs::exists(first));  // the job is still waiting
        QTest::mouseClick(Child<QPushButton>(q, kAnswerYesToAll), Qt::LeftButton);
        // This is registered before the click, so once the question closes, the progress box that
        // becomes active modal again is waited on and ended with "OK".
        WhenOpen<ProgressBox>([](ProgressBox* b) {
            ASSERT_TRUE(Until([&] { return b->jobDone(); }));
            QTest::mouseClick(Child<QPushButton>(b, 1047), Qt::LeftButton);
        });
    });
    EXPECT_EQ(box.exec(), kEndUninstall);
    EXPECT_EQ(question, "The file libone.so in " + QString::fromStdString(inst.dir / "common") +
                            " is no longer used by any program. Remove it?");
    EXPECT_FALSE(fs::exists(first));
    EXPECT_FALSE(fs::exists(second));  // "Yes to All": not asked again
}

// The whole flow through the hidden main window: Escape in the confirmation ends the
// uninstaller with nothing removed; "&Yes" runs the removal and "OK" ends it.
TEST_F(BoxesTest, HiddenMainWindowFlow) {
    testing::RecordSections s;
    s.appFiles = {inst.File("app/a.txt")};
    Model(s);
    {
        HiddenMainWindow window(*model, Ports());
        EXPECT_EQ(window.windowTitle(), "Kavrik Uninstall");
        // The command is only queued here. It is handled once QApplication::exec() runs the event
        // loop below.
        window.PostCommand(kConfirmRemoval);
        WhenOpen<ConfirmationBox>([](ConfirmationBox* b) { QTest::keyClick(b, Qt::Key_Escape); });
        // Answering the confirmation with Escape ends the loop with 0 and leaves the window
        // hidden.
        EXPECT_EQ(QApplication::exec(), 0);
        EXPECT_FALSE(window.isVisible());
    }
    EXPECT_TRUE(fs::exists(inst.app + "/a.txt"));
    HiddenMainWindow window(*model, Ports());
    window.PostCommand(kConfirmRemoval);
    WhenOpen<ConfirmationBox>([](ConfirmationBox* b) {
        // This is nested so it is in place before "Yes" opens the progress box, which runs its own
        // modal loop.
        WhenOpen<ProgressBox>([](ProgressBox* p) {
            ASSERT_TRUE(Until([&] { return p->jobDone(); }));
            QTest::mouseClick(Child<QPushButton>(p, 1047), Qt::LeftButton);
        });
        QTest::mouseClick(Child<QPushButton>(b, 1059), Qt::LeftButton);
    });
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_FALSE(fs::exists(inst.app + "/a.txt"));
}

}  // namespace
}  // namespace kavrik::uninstall

int main(int argc, char** argv) {
    // The platform is chosen when QApplication is constructed, so the variable must be set before
    // that.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
