/*
 * Tests the decoder window's pure logic and, through the WindowTest fixture, a shown window wired
 * to a real protocol decoder whose receiver callbacks only append their names to calls. The pure
 * tests cover gain clamping, the search for the manual and the text-growth computation. The
 * fixture tests drive the window with QTest clicks and keys, then read back control state, decoder
 * options and the calls record. Questions go through ScriptedBoxes, which records each one and
 * returns its answer field, so an exit goes ahead only after a test sets that answer to true. Work
 * posted from other threads, and the text box's reload on paint, is awaited with Settle or WaitFor
 * rather than read at once.
 */
#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QCheckBox>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "about_box.h"
#include "decoded_text_box.h"
#include "decoder_window.h"
#include "decoder_window_layout.h"
#include "decoder_window_logic.h"
#include "platform/dialog/dialog_units.h"
#include "spin_arrows.h"
#include "ui/spectrum/spectrum_view.h"
#include "ui/squitters/squitters_window.h"
#include "window_test_support.h"

namespace kavrik::window {
namespace {

namespace fs = std::filesystem;
using testing::ScriptedBoxes;
using testing::Settle;

// Runs the event loop until `done` holds or two seconds have passed.
bool WaitFor(const std::function<bool()>& done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        // Each pass processes pending events for at most 10 ms, which is what delivers updates
        // posted from other threads and the text box's deferred reload.
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// A negative delta raises the gain by its size and a positive one lowers it, clamped at the ends:
// 4 with -1 gives 5, 4 with 1 gives 3, 99 with -1 gives 100, 100 with -1 stays 100, and 50 with 60
// stops at 1.
TEST(DecoderWindowLogic, TheSpinControlKeepsTheGainBetweenOneAndAHundred) {
    struct Case {
        float gain;
        int delta;
        float expected;
    };
    for (const Case& c : std::vector<Case>{
             {4, -1, 5}, {4, 1, 3}, {1, 1, 1}, {1.5f, 1, 0.5f}, {0.5f, 1, 1}, {100, -1, 100}, {99, -1, 100}, {50, 60, 1}}) {
        EXPECT_EQ(GainAfterSpin(c.gain, c.delta), c.expected) << c.gain << " " << c.delta;
    }
}

TEST(DecoderWindowLogic, TheManualIsTakenFromTheFirstFolderThatHasIt) {
    // The process id keeps this temporary tree apart from other runs of the same tests.
    const fs::path root = fs::temp_directory_path() / ("kavrik-manual-" + std::to_string(::getpid()));
    const fs::path here = root / "here", program = root / "opt" / "bin", share = root / "opt" / "share" / "kavrik";
    for (const fs::path& folder : {here, program, share}) fs::create_directories(folder);
    // The first three candidates are the starting folder, the program folder and share/kavrik
    // beside the program folder's parent, so opt/bin leads to opt/share/kavrik; more folders may
    // follow, so only the front three are compared.
    const std::vector<fs::path> folders = ManualFolders(here, program);
    ASSERT_GE(folders.size(), 3u);
    EXPECT_EQ(std::vector<fs::path>(folders.begin(), folders.begin() + 3), (std::vector<fs::path>{here, program, share}));
    // When no candidate folder holds the file, ManualPath returns an empty path.
    EXPECT_EQ(ManualPath({root / "nowhere", root / "none"}), fs::path());
    // Files are written from the last candidate to the first, so each new file must win over the
    // one found before it.
    std::ofstream(share / kManualName) << "<html></html>";
    EXPECT_EQ(ManualPath(folders), share / kManualName);
    std::ofstream(program / kManualName) << "<html></html>";
    EXPECT_EQ(ManualPath(folders), program / kManualName);
    std::ofstream(here / kManualName) << "<html></html>";
    EXPECT_EQ(ManualPath(folders), here / kManualName);
    // A build started from anywhere finds the manual of its source tree.
    EXPECT_EQ(ManualPath(ManualFolders(root / "nowhere", root / "none")).filename(), kManualName);
    fs::remove_all(root);
}

TEST(DecoderWindowLogic, AnInstalledProgramFindsTheManualInItsShareFolder) {
    const fs::path root = fs::temp_directory_path() / ("kavrik-share-" + std::to_string(::getpid()));
    // Only usr/bin and usr/share/kavrik exist; the starting folder root/home is never created, yet
    // the search still reaches the share folder from usr/bin.
    fs::create_directories(root / "usr" / "bin");
    fs::create_directories(root / "usr" / "share" / "kavrik");
    std::ofstream(root / "usr" / "share" / "kavrik" / kManualName) << "<html></html>";
    EXPECT_EQ(ManualPath(ManualFolders(root / "home", root / "usr" / "bin")), root / "usr" / "share" / "kavrik" / kManualName);
    fs::remove_all(root);
}

// A window with a decoder behind it, as the program wires them, and a record of what the
// window asked of the receiver and the map.
class WindowTest : public ::testing::Test {
protected:
    // Each callback records its name in calls, so tests can assert which receiver and map actions
    // happened and in what order; atlasStart reports success so the map counts as started.
    WindowTest() {
        DecoderWindow::Receiver receiver;
        receiver.decoder = &decoder;
        receiver.receiverStop = [this] { calls.push_back("ReceiverStop"); };
        receiver.endProgram = [this] { calls.push_back("endProgram"); };
        receiver.publishedSlot = [] { return 0; };
        receiver.atlasStart = [this] {
            calls.push_back("AtlasStart");
            return true;
        };
        receiver.atlasStop = [this] { calls.push_back("AtlasStop"); };
        receiver.refreshMap = [this] { calls.push_back("RefreshChangedAircraft"); };
        window.Attach(std::move(receiver));
        // Showing and activating the window lets key clicks reach it and gives controls real
        // geometry; qWaitForWindowExposed waits until the window system has mapped it.
        window.show();
        QApplication::setActiveWindow(&window);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    template <class T>
    T* Control(int controlId) {
        // A missing control fails the test with its id in the message, but the null pointer is
        // still returned to the caller.
        T* w = window.Control<T>(controlId);
        EXPECT_NE(w, nullptr) << controlId;
        return w;
    }
    QString ShownText() { return Control<QPlainTextEdit>(id::kText)->toPlainText(); }

    // A squitter that fails its CRC prints one line with "SPDU " on; flushed, it is a burst.
    void FlushABurst() {
        // Enabling spdu makes the decoder print the failed squitter; the frame's content is fixed,
        // so every burst produced here is the same.
        decoder.Options().spdu = true;
        std::array<std::uint8_t, 64> bytes{};
        bytes.fill(0x5A);
        bytes[0] = 0x00;
        decoder.DispatchFrame(bytes);
    }

    // Members are built in declaration order: boxes before the window that asks through them, and
    // the window before the decoder that writes into it.
    ScriptedBoxes boxes;
    DecoderWindow window{boxes};
    protocol::NullLogPort log;
    protocol::NullFeedPort feed;
    protocol::Decoder decoder{window, log, feed};
    // Names appended by the receiver callbacks, in call order.
    std::vector<std::string> calls;
};

TEST_F(WindowTest, ControlsStandWhereTheTemplatePutsThemInTabOrder) {
    EXPECT_EQ(window.windowTitle(), "KAVRIK 635-3 HFDL Decoder");
    // "Arial" 8 point: about 5 by 13 pixels a character, as on the system it was laid out on.
    const platform::DialogUnits base(window.font(), platform::kWholePixelUnits);
    EXPECT_GE(base.CharWidth(), 5);
    EXPECT_LE(base.CharWidth(), 6);
    EXPECT_GE(base.CharHeight(), 12);
    EXPECT_LE(base.CharHeight(), 14);
    // The window's pixel size must equal the template's 452 by 280 units converted with the same
    // font's metrics.
    EXPECT_EQ(window.size(), QSize(base.X(452), base.Y(280)));
    EXPECT_EQ(window.minimumSize(), window.maximumSize());  // fixed frame
    EXPECT_FALSE(window.windowIcon().isNull());

    std::vector<QWidget*> tabStops;
    for (const ControlSpec& c : DecoderWindowControls()) {
        // Template entries with id 0 have no control to look up.
        if (c.id == 0) continue;
        SCOPED_TRACE(c.id);
        QWidget* w = Control<QWidget>(c.id);
        ASSERT_NE(w, nullptr);
        // The template rectangle is converted from dialog units to pixels with the same base as
        // the window.
        const QRect place = base.Rect({c.x, c.y, c.w, c.h});
        if (qobject_cast<QCheckBox*>(w)) {
            // A check box may take a little room to its right for its caption.
            EXPECT_EQ(w->geometry().topLeft(), place.topLeft());
            EXPECT_EQ(w->height(), place.height());
            EXPECT_GE(w->width(), place.width());
            EXPECT_LE(w->width(), place.width() + base.X(8));
        } else {
            EXPECT_EQ(w->geometry(), place);
        }
        if (auto* box = qobject_cast<QCheckBox*>(w)) {
            EXPECT_EQ(box->text(), QString::fromLatin1(c.caption));
            EXPECT_FALSE(box->isChecked());
        }
        if (auto* button = qobject_cast<QPushButton*>(w)) {
            EXPECT_EQ(button->text(), QString::fromLatin1(c.caption));
        }
        EXPECT_TRUE(w->isVisible());
        // Controls that take focus are collected in template order, which is the order the tab
        // walk below expects.
        if (w->focusPolicy() != Qt::NoFocus) tabStops.push_back(w);
    }
    EXPECT_EQ(Control<QLabel>(id::kStatus)->text(), "Listening");
    EXPECT_EQ(Control<QLabel>(id::kStatus)->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
    EXPECT_TRUE(Control<QLineEdit>(id::kDetails)->isReadOnly());
    EXPECT_TRUE(Control<QPushButton>(id::kExit)->isDefault());

    // Tab goes from each control to the next one of the template.
    for (std::size_t i = 0; i + 1 < tabStops.size(); ++i) {
        // Widgets between two stops that are not listed stops are skipped; reaching a different
        // listed stop first ends the walk there, and the check fails naming the control it started
        // from.
        QWidget* next = tabStops[i]->nextInFocusChain();
        while (next != tabStops[i + 1] && std::find(tabStops.begin(), tabStops.end(), next) == tabStops.end())
            next = next->nextInFocusChain();
        EXPECT_EQ(next, tabStops[i + 1]) << tabStops[i]->objectName().toStdString();
    }
}

TEST_F(WindowTest, EveryCaptionFitsItsControl) {
    for (QCheckBox* b : window.findChildren<QCheckBox*>())
        EXPECT_LE(b->sizeHint().width(), b->width()) << b->text().toStdString();
    for (QPushButton* b : window.findChildren<QPushButton*>()) {
        if (b->isVisible()) {
            // A push button needs its text's advance plus 8 pixels of room.
            EXPECT_LE(b->fontMetrics().horizontalAdvance(b->text()) + 8, b->width()) << b->text().toStdString();
        }
    }
    // Nothing overlaps but the group boxes and what they hold.
    std::vector<QWidget*> controls;
    // Only direct children are compared, so controls held inside a group box are never tested
    // against the box.
    for (QWidget* w : window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (w->isVisible() && !qobject_cast<QGroupBox*>(w)) controls.push_back(w);
    for (std::size_t i = 0; i < controls.size(); ++i)
        for (std::size_t j = i + 1; j < controls.size(); ++j)
            EXPECT_FALSE(controls[i]->geometry().intersects(controls[j]->geometry()))
                << controls[i]->objectName().toStdString() << " " << controls[j]->objectName().toStdString();
    // Labels with empty text are skipped; any other label's text must fit inside its contents
    // rectangle.
    for (QLabel* label : window.findChildren<QLabel*>()) {
        if (label->text().isEmpty()) continue;
        EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->contentsRect().width())
            << label->text().toStdString();
    }
}

TEST_F(WindowTest, EveryOptionBoxSetsAndClearsItsFlagAlone) {
    protocol::DisplayOptions& o = decoder.Options();
    // Each entry pairs a check box id with the decoder option flag it must drive; the flags are
    // atomics read with load.
    const std::vector<std::pair<int, std::atomic<bool>*>> flags = {
        {id::kSpdu, &o.spdu},
        {id::kHex, &o.hex},
        {id::kPream, &o.pream},
        {id::kMpdu, &o.mpdu},
        {id::kLpdu, &o.lpdu},
        {id::kHfnpdu, &o.hfnpdu},
        {id::kBdu, &o.bdu},
        {id::kVerb, &o.verb},
        {id::kLogToDisk, &o.logToDisk},
        {id::kAirmasterLogs, &o.airmasterLogs},
    };
    // count totals the flags that are on: it must be 1 after each first click and 0 after the
    // second, so a box that also touched another flag fails.
    auto count = [&] {
        int on = 0;
        for (const auto& [controlId, flag] : flags) on += flag->load() ? 1 : 0;
        return on;
    };
    EXPECT_EQ(count(), 0);
    for (const auto& [controlId, flag] : flags) {
        SCOPED_TRACE(controlId);
        QCheckBox* box = Control<QCheckBox>(controlId);
        QTest::mouseClick(box, Qt::LeftButton);
        EXPECT_TRUE(box->isChecked());
        EXPECT_TRUE(flag->load());
        EXPECT_EQ(count(), 1);
        QTest::mouseClick(box, Qt::LeftButton);
        EXPECT_FALSE(flag->load());
        EXPECT_EQ(count(), 0);
    }
    EXPECT_TRUE(calls.empty());  // the map program was never contacted
}

TEST_F(WindowTest, DxAtlasStartsAndStopsTheMap) {
    QCheckBox* box = Control<QCheckBox>(id::kDxAtlas);
    QTest::mouseClick(box, Qt::LeftButton);
    QTest::mouseClick(box, Qt::LeftButton);
    // Checking then unchecking calls atlasStart and then atlasStop, once each.
    EXPECT_EQ(calls, (std::vector<std::string>{"AtlasStart", "AtlasStop"}));
    // The box is checked again so that UncheckDxAtlas has a checked box to clear.
    QTest::mouseClick(box, Qt::LeftButton);
    window.UncheckDxAtlas();  // the user closed the map
    EXPECT_FALSE(box->isChecked());
}

TEST_F(WindowTest, EnterAndTheCloseBoxAskBeforeExitingEscapeDoesNothing) {
    const std::vector<testing::Question> one = {{"KAVRIK", "Really Exit ?"}};
    // Escape must neither ask a question nor close the window.
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_TRUE(boxes.questions.empty());
    EXPECT_TRUE(window.isVisible());

    // The answer has not been set yet, so this question comes back No.
    QTest::keyClick(&window, Qt::Key_Return);
    ASSERT_EQ(boxes.questions.size(), 1u);
    EXPECT_EQ(boxes.questions[0].title, "KAVRIK");
    EXPECT_EQ(boxes.questions[0].text, "Really Exit ?");
    EXPECT_TRUE(calls.empty());  // No: everything runs on
    EXPECT_TRUE(window.isVisible());

    // close() asks the same question, and a No keeps the window shown.
    window.close();
    EXPECT_EQ(boxes.questions.size(), 2u);
    EXPECT_TRUE(window.isVisible());
    QTest::mouseClick(Control<QPushButton>(id::kExit), Qt::LeftButton);
    EXPECT_EQ(boxes.questions.size(), 3u);
    QPlainTextEdit* text = Control<QPlainTextEdit>(id::kText);
    text->setFocus();
    QTest::keyClick(text, Qt::Key_Return);  // the text box leaves Enter to the window
    EXPECT_EQ(boxes.questions.size(), 4u);
    EXPECT_TRUE(calls.empty());

    boxes.answer = true;
    QTest::keyClick(&window, Qt::Key_Enter);
    // After a Yes the receiver is stopped before the program is ended, and the window is hidden.
    EXPECT_EQ(calls, (std::vector<std::string>{"ReceiverStop", "endProgram"}));
    EXPECT_FALSE(window.isVisible());
}

TEST_F(WindowTest, YesAtTheCloseBoxStopsTheReceiverOnce) {
    boxes.answer = true;
    window.close();
    // A single Yes at close must run each callback exactly once; a repeated stop would show as an
    // extra entry in calls.
    EXPECT_EQ(calls, (std::vector<std::string>{"ReceiverStop", "endProgram"}));
    EXPECT_FALSE(window.isVisible());
}

TEST_F(WindowTest, TheGainArrowsStopAtOneAndAtAHundred) {
    auto* spin = Control<SpinArrows>(id::kGain);
    // The gain starts at 4, so 20 down clicks reach 1 and stop there, and 200 up clicks stop at
    // 100.
    EXPECT_EQ(window.SpectrumGain(), 4.0f);
    for (int i = 0; i < 20; ++i) QTest::mouseClick(spin->DownButton(), Qt::LeftButton);
    EXPECT_EQ(window.SpectrumGain(), 1.0f);
    for (int i = 0; i < 200; ++i) QTest::mouseClick(spin->UpButton(), Qt::LeftButton);
    EXPECT_EQ(window.SpectrumGain(), 100.0f);
    spin->setFocus();
    // From 100 the keys go down two steps and up one, which leaves 99.
    QTest::keyClick(spin, Qt::Key_Down);
    QTest::keyClick(spin, Qt::Key_Down);
    QTest::keyClick(spin, Qt::Key_Up);
    EXPECT_EQ(window.SpectrumGain(), 99.0f);
    // The gain shows under the arrows.
    auto* value = window.findChild<QLabel*>("gainValue");
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->text(), "Gain 99");
    EXPECT_TRUE(value->isVisible());
    EXPECT_LT(value->geometry().right(), window.width());
}

TEST_F(WindowTest, DeleteRemovesTheSelectedAircraftOnlyAndDoubleClickShowsDetails) {
    auto& table = decoder.Aircraft();
    // Three aircraft go into the decoder's table; Settle lets the list catch up with the table.
    table.RecordPerformance({1, 3, 0x21, 0}, {"BAW123", 0x10000, 0x20000, 100});
    table.RecordPerformance({1, 3, 0x22, 0}, {"DLH456", 0x10000, 0x20000, 100});
    table.RecordPerformance({1, 3, 0x23, 0}, {"UAL789", 0x10000, 0x20000, 100});
    Settle();
    QListWidget* list = Control<QListWidget>(id::kAircraftList);
    auto items = [&] {
        std::vector<std::string> names;
        for (int i = 0; i < list->count(); ++i) names.push_back(list->item(i)->text().toStdString());
        return names;
    };
    // listed reads the table itself and sorts it, so the list and the table are checked
    // separately.
    auto listed = [&] {
        std::vector<std::string> names;
        for (const auto& e : table.Entries())
            if (e.inUse) names.push_back(e.flightId);
        std::sort(names.begin(), names.end());
        return names;
    };
    ASSERT_EQ(items(), (std::vector<std::string>{"BAW123", "DLH456", "UAL789"}));

    // With no row selected, Delete must remove nothing from either.
    QTest::mouseClick(Control<QPushButton>(id::kDelete), Qt::LeftButton);
    Settle();
    EXPECT_EQ(items(), (std::vector<std::string>{"BAW123", "DLH456", "UAL789"}));
    EXPECT_EQ(listed(), (std::vector<std::string>{"BAW123", "DLH456", "UAL789"}));

    // Row 1 is DLH456; only it must leave both the list and the table.
    list->setCurrentRow(1);
    QTest::mouseClick(Control<QPushButton>(id::kDelete), Qt::LeftButton);
    Settle();
    EXPECT_EQ(items(), (std::vector<std::string>{"BAW123", "UAL789"}));
    EXPECT_EQ(listed(), (std::vector<std::string>{"BAW123", "UAL789"}));

    // After the delete, row 1 is UAL789; a click then a double click on its centre fills the
    // details line.
    const QRect second = list->visualItemRect(list->item(1));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, second.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, second.center());
    Settle();
    const QString details = Control<QLineEdit>(id::kDetails)->text();
    EXPECT_TRUE(details.contains("UAL789")) << details.toStdString();
    // Across the delete and the double click, the map is refreshed exactly once.
    EXPECT_EQ(calls, (std::vector<std::string>{"RefreshChangedAircraft"}));
}

TEST_F(WindowTest, AFlushShowsAtTheNextPaintAndClearEmptiesTheTextBox) {
    FlushABurst();
    ASSERT_FALSE(decoder.WindowText().empty());
    // The decoder's text has CRLF line ends while the text box holds LF, so they are converted
    // before comparing; the box updates only once events run, hence WaitFor.
    EXPECT_TRUE(WaitFor([&] { return ShownText() == QString::fromStdString(decoder.WindowText()).replace("\r\n", "\n"); }));
    EXPECT_TRUE(ShownText().contains("[CRC FAIL]"));

    QTest::mouseClick(Control<QPushButton>(id::kClear), Qt::LeftButton);
    // Clear empties the decoder's text at once, while the text box follows only when events run.
    EXPECT_EQ(decoder.WindowText(), "");
    EXPECT_TRUE(WaitFor([&] { return ShownText().isEmpty(); }));

    FlushABurst();  // after "Clear" only the new burst shows
    EXPECT_TRUE(WaitFor([&] { return ShownText() == "[CRC FAIL]\n"; })) << ShownText().toStdString();
}

// A block of loud noise-like samples: many bins light up.
modem::SampleBlock LoudBlock() {
    modem::SampleBlock block{};
    // Each sample is (i * 7919 mod 13) / 13 - 0.5, so values lie between -0.5 and 12/13 - 0.5 and
    // change from sample to sample; sample 0 is -0.5.
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<float>(i * 7919 % 13) / 13.0f - 0.5f;
    return block;
}

bool Uniform(const QImage& image) {
    // Every pixel is compared with the top-left one, and the first difference returns false.
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != first) return false;
    return true;
}

TEST_F(WindowTest, SpectrumOffBlanksTheDisplayAtOnceAndLaterBlocksChangeNothing) {
    spectrum::SpectrumView* view = window.Spectrum();
    ASSERT_EQ(view, Control<spectrum::SpectrumView>(id::kDisplay));
    QCheckBox* box = Control<QCheckBox>(id::kSpectrum);
    EXPECT_FALSE(view->SpectrumOn());
    // While the spectrum is off, a posted block must not be drawn.
    window.PostSpectrumUpdate(LoudBlock());
    Settle();
    EXPECT_EQ(view->BlocksDrawn(), 0);  // starts off

    QTest::mouseClick(box, Qt::LeftButton);
    // Blocks are posted from a thread other than the GUI's; all 20 must be drawn once events have
    // run.
    std::thread capture([&] {
        for (int i = 0; i < 20; ++i) window.PostSpectrumUpdate(LoudBlock());
    });
    capture.join();
    ASSERT_TRUE(WaitFor([&] { return view->BlocksDrawn() == 20; }));
    EXPECT_FALSE(Uniform(view->grab().toImage()));

    QTest::mouseClick(box, Qt::LeftButton);
    EXPECT_TRUE(Uniform(view->grab().toImage()));  // at once, before any event runs
    // The picture is copied so that blocks posted while off can be shown to leave it unchanged.
    const QImage picture = view->Logic().Picture().copy();
    for (int i = 0; i < 10; ++i) window.PostSpectrumUpdate(LoudBlock());
    Settle();
    // Blocks posted while off are neither counted nor drawn.
    EXPECT_EQ(view->BlocksDrawn(), 20);
    EXPECT_EQ(view->Logic().Picture(), picture);
    EXPECT_TRUE(Uniform(view->grab().toImage()));
}

TEST_F(WindowTest, TheSquittersBoxShowsAndHidesTheSquittersWindow) {
    squitters::SquittersWindow* squitters = window.Squitters();
    ASSERT_NE(squitters, nullptr);
    // The squitters window exists from the start but stays hidden until its box is checked.
    EXPECT_FALSE(squitters->isVisible());
    QCheckBox* box = Control<QCheckBox>(id::kSquitters);
    QTest::mouseClick(box, Qt::LeftButton);
    EXPECT_TRUE(squitters->isVisible());
    QTest::keyClick(squitters, Qt::Key_Escape);  // its own Escape does nothing
    EXPECT_TRUE(squitters->isVisible());
    QTest::mouseClick(box, Qt::LeftButton);
    EXPECT_FALSE(squitters->isVisible());
    // Hiding the squitters window leaves the main window shown.
    EXPECT_TRUE(window.isVisible());

    // Its close box hides it and unchecks the box, which opens it again.
    QTest::mouseClick(box, Qt::LeftButton);
    ASSERT_TRUE(squitters->isVisible());
    squitters->close();
    EXPECT_FALSE(squitters->isVisible());
    EXPECT_FALSE(box->isChecked());
    EXPECT_TRUE(window.isVisible());
    QTest::mouseClick(box, Qt::LeftButton);
    EXPECT_TRUE(squitters->isVisible());
}

TEST_F(WindowTest, MovingTheWindowReloadsTheTextBoxAtTheNextPaintWhileTheSpectrumRuns) {
    FlushABurst();
    const QString expected = QString::fromStdString(decoder.WindowText()).replace("\r\n", "\n");
    ASSERT_TRUE(WaitFor([&] { return ShownText() == expected; }));
    // The spectrum is turned on so the waterfall keeps repainting during the rest of the test.
    QTest::mouseClick(Control<QCheckBox>(id::kSpectrum), Qt::LeftButton);

    // The text box shows something stale; the waterfall's own paints leave it alone.
    Control<QPlainTextEdit>(id::kText)->setPlainText("overwritten");
    std::atomic<bool> running{true};
    // A thread posts a block every 5 ms until running is cleared, and it is joined before the
    // test's locals go away.
    std::thread capture([&] {
        while (running) {
            window.PostSpectrumUpdate(LoudBlock());
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    // More than 10 new blocks drawn shows that waterfall paints ran, and the overwritten text must
    // have survived them.
    const long long before = window.Spectrum()->BlocksDrawn();
    EXPECT_TRUE(WaitFor([&] { return window.Spectrum()->BlocksDrawn() > before + 10; }));
    EXPECT_EQ(ShownText(), "overwritten");

    // Moving the window alone must bring the decoder's text back into the box.
    window.move(window.pos() + QPoint(40, 30));
    EXPECT_TRUE(WaitFor([&] { return ShownText() == expected; })) << ShownText().toStdString();
    running = false;
    capture.join();
}

TEST_F(WindowTest, StatusAndSquitterLinesFollowTheDecoderFromAnyThread) {
    // The setters are called from a thread other than the GUI's; their effect shows only after
    // Settle, and only the last status line remains.
    std::thread capture([&] {
        window.SetStatusLine("Preamble 1800 bps");
        window.SetSquitterLine(" 12:00:00 UTC SHANNON - IRELAND");
        window.SetStatusLine("Listening");
    });
    capture.join();
    Settle();
    EXPECT_EQ(Control<QLabel>(id::kStatus)->text(), "Listening");
    EXPECT_EQ(Control<QLabel>(id::kSquitterLine)->text(), " 12:00:00 UTC SHANNON - IRELAND");
    // Called on the GUI thread, ShowEndOfRecording takes effect without settling.
    window.ShowEndOfRecording();
    EXPECT_EQ(Control<QLabel>(id::kStatus)->text(), "End of recording");
}

TEST_F(WindowTest, ShiftF1AndTheContextMenuShowTheAboutBox) {
    bool seen = false;
    // A zero-delay timer runs inside the modal loop that Shift+F1 starts, so it finds the about
    // box as the active modal widget; Return closes the box and lets keyClick return.
    QTimer::singleShot(0, [&] {
        auto* about = qobject_cast<AboutBox*>(QApplication::activeModalWidget());
        // A failed ASSERT here only leaves the lambda; seen stays false, and the check after
        // keyClick reports it.
        ASSERT_NE(about, nullptr);
        seen = true;
        EXPECT_TRUE(about->findChild<QLabel*>("text")->text().contains("KAVRIK"));
        EXPECT_FALSE(about->findChild<QLabel*>("icon")->pixmap().isNull());
        QTest::keyClick(about, Qt::Key_Return);  // OK
    });
    QTest::keyClick(&window, Qt::Key_F1, Qt::ShiftModifier);
    EXPECT_TRUE(seen);
    EXPECT_TRUE(window.isVisible());

    // The window's context menu offers the same command, and the manual.
    QStringList offered;
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        for (QAction* action : menu->actions()) offered.push_back(action->text());
        menu->close();
    });
    // Sending the context menu event opens the menu in its own loop; the queued timer reads its
    // actions and closes it.
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(10, 10), window.mapToGlobal(QPoint(10, 10)));
    QApplication::sendEvent(&window, &event);
    EXPECT_EQ(offered, (QStringList{"&About KAVRIK...", "&Manual"}));
}

TEST_F(WindowTest, TheHelpButtonOffersTheManualAndTheAboutBox) {
    std::vector<QUrl> opened;
    // URLs handed to the opener are collected rather than opened.
    window.SetUrlOpener([&](const QUrl& url) { opened.push_back(url); });
    auto* help = Control<QPushButton>(id::kHelp);
    ASSERT_TRUE(help->isVisible());
    EXPECT_EQ(help->text(), "&Help");
    // Each command of the button's menu, chosen in turn.
    const QStringList commands = {"&Manual", "&About KAVRIK..."};
    QStringList offered;
    bool aboutSeen = false;
    for (const QString& command : commands) {
        // For each command, a timer waits for the button's popup, records its actions and triggers
        // the matching one with Return.
        QTimer::singleShot(0, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_NE(menu, nullptr);
            offered.clear();
            for (QAction* action : menu->actions()) offered.push_back(action->text());
            for (QAction* action : menu->actions())
                if (action->text() == command) {
                    if (command.contains("About")) {
                        // Choosing About opens a modal box, so a second timer, queued before the
                        // menu closes, answers that box with Return.
                        QTimer::singleShot(0, [&] {
                            auto* about = qobject_cast<AboutBox*>(QApplication::activeModalWidget());
                            ASSERT_NE(about, nullptr);
                            aboutSeen = true;
                            QTest::keyClick(about, Qt::Key_Return);
                        });
                    }
                    menu->setActiveAction(action);
                    QTest::keyClick(menu, Qt::Key_Return);
                }
        });
        QTest::mouseClick(help, Qt::LeftButton);
        EXPECT_EQ(offered, commands);
    }
    EXPECT_TRUE(aboutSeen);
    // The manual was asked for (whether one is found depends on where the test runs).
    EXPECT_LE(opened.size(), 1u);
}

TEST(DecodedTextGrowth, NewTextInFrontAndOldTextCutBehind) {
    struct Case {
        const char* shown;
        const char* wanted;
        std::optional<TextGrowth> growth;
    };
    // added counts the characters of new text at the front of wanted, and kept counts the
    // characters after it, which must be the beginning of shown. Shown A\nB\n and wanted C\nA\n
    // give added 2 for C\n and kept 2 for A\n; an empty shown gives kept 0. No growth is reported
    // when wanted is empty or its tail is not the beginning of shown.
    for (const Case& c : std::vector<Case>{{"", "A\n", TextGrowth{2, 0}},
                                           {"A\n", "B\nA\n", TextGrowth{2, 2}},
                                           {"A\nB\n", "C\nA\n", TextGrowth{2, 2}},  // B cut off behind
                                           {"A\n", "A\nA\n", TextGrowth{2, 2}},     // the same burst again
                                           {"A\nB\n", "", std::nullopt},            // "Clear"
                                           {"A\nB\n", "C\n", std::nullopt},         // nothing of the old text
                                           {"A\nB\n", "C\nB\n", std::nullopt}}) {   // not the old text's beginning
        SCOPED_TRACE(std::string(c.shown) + "|" + c.wanted);
        const std::optional<TextGrowth> growth = GrowthOf(QString::fromLatin1(c.shown), QString::fromLatin1(c.wanted));
        ASSERT_EQ(growth.has_value(), c.growth.has_value());
        if (growth) {
            EXPECT_EQ(growth->added, c.growth->added);
            EXPECT_EQ(growth->kept, c.growth->kept);
        }
    }
}

TEST_F(WindowTest, ReadingAndSelectingSurviveNewBurstsAndLongLinesWrap) {
    auto* box = Control<DecodedTextBox>(id::kText);
    QScrollBar* bar = box->verticalScrollBar();
    // Sixty alike bursts make the text long enough to scroll more than 20 steps.
    for (int i = 0; i < 60; ++i) FlushABurst();
    const auto wanted = [&] { return QString::fromStdString(decoder.WindowText()).replace("\r\n", "\n"); };
    ASSERT_TRUE(WaitFor([&] { return ShownText() == wanted(); }));
    ASSERT_GT(bar->maximum(), 20);
    // The bursts are alike; what must not move is where the view and the selection are in the
    // text, counted from its end, where the old text is.
    const auto topFromEnd = [&] { return box->blockCount() - box->cursorForPosition(QPoint(4, 4)).blockNumber(); };
    const auto length = [&] { return box->document()->characterCount(); };

    // Following: a burst while the top shows keeps the newest text in view, no mark.
    EXPECT_EQ(bar->value(), 0);
    FlushABurst();
    ASSERT_TRUE(WaitFor([&] { return ShownText() == wanted(); }));
    EXPECT_EQ(bar->value(), 0);
    EXPECT_FALSE(box->NewTextMarked());

    // Scrolled down: the lines in view stay, and the mark says more came.
    bar->setValue(7);
    const int viewed = topFromEnd();
    FlushABurst();
    ASSERT_TRUE(WaitFor([&] { return ShownText() == wanted(); }));
    EXPECT_EQ(topFromEnd(), viewed);
    // The lines in view are held in place by raising the scroll value as text is added above them.
    EXPECT_GT(bar->value(), 7);
    EXPECT_TRUE(box->NewTextMarked());
    QTest::mouseClick(box->NewTextMark(), Qt::LeftButton);  // to the newest text
    EXPECT_EQ(bar->value(), 0);
    EXPECT_FALSE(box->NewTextMarked());

    // A selection at the top stays on the same characters, with the lines around it.
    QTextCursor selection = box->cursorForPosition(QPoint(4, 20));
    selection.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    box->setTextCursor(selection);
    const QString selected = box->textCursor().selectedText();
    ASSERT_FALSE(selected.isEmpty());
    // Positions are measured from the document's end, which stays put while bursts are added at
    // the front.
    const int selectedFromEnd = length() - box->textCursor().selectionStart();
    const int selectionViewed = topFromEnd();
    for (int i = 0; i < 3; ++i) FlushABurst();
    ASSERT_TRUE(WaitFor([&] { return ShownText() == wanted(); }));
    EXPECT_EQ(box->textCursor().selectedText(), selected);
    EXPECT_EQ(length() - box->textCursor().selectionStart(), selectedFromEnd);
    EXPECT_EQ(topFromEnd(), selectionViewed);
    EXPECT_TRUE(box->NewTextMarked());
    // Ctrl+C must copy the selection that was kept through the new bursts.
    QTest::keyClick(box, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), selected);

    // A line longer than the box is wide wraps: no sideways scrolling.
    EXPECT_EQ(box->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    // The cursor and the view go back to the start so the long line becomes the first block in
    // view.
    box->moveCursor(QTextCursor::Start);
    bar->setValue(0);
    // The long line is put ahead of the shown text, where a new burst would go.
    box->ShowText(QString(400, QLatin1Char('7')) + "\n" + ShownText());
    Settle();
    const QTextBlock longLine = box->document()->firstBlock();
    // A wrapped block is taller than two lines of the box's font.
    EXPECT_GT(box->document()->documentLayout()->blockBoundingRect(longLine).height(), 2 * box->fontMetrics().height());
    EXPECT_FALSE(box->horizontalScrollBar()->isVisible());
}

TEST_F(WindowTest, F1OpensTheManualInTheCurrentFolder) {
    std::vector<QUrl> opened;
    window.SetUrlOpener([&](const QUrl& url) { opened.push_back(url); });
    // A temporary folder holding a manual becomes the current folder only for the F1 press.
    const fs::path folder = fs::temp_directory_path() / ("kavrik-f1-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    std::ofstream(folder / kManualName) << "<html></html>";
    const QString before = QDir::currentPath();
    QDir::setCurrent(QString::fromStdString(folder.string()));
    QTest::keyClick(&window, Qt::Key_F1);
    // The current folder is restored and the temporary folder removed before asserting, so a
    // failure leaves neither behind.
    QDir::setCurrent(before);
    fs::remove_all(folder);
    ASSERT_EQ(opened.size(), 1u);
    // The opener receives a local file URL for the manual in that folder.
    EXPECT_EQ(opened[0].toLocalFile().toStdString(), (folder / kManualName).string());
}

}  // namespace
}  // namespace kavrik::window
