// The dialog kit on Qt's offscreen platform: dialog units under each rule, placing and centring,
// the two text rules, and the message boxes as a person and as a log sees them.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFontDatabase>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <string>

#include "platform/dialog/dialog_text.h"
#include "platform/dialog/dialog_units.h"
#include "platform/dialog/message_boxes.h"
#include "platform/dialog/qt_message_boxes.h"

namespace kavrik::platform {
namespace {

using Rounding = UnitRules::Rounding;
using LineHeight = UnitRules::LineHeight;

// A pixel size rather than a point size keeps the metrics independent of the screen's DPI, so the
// expected pixels hold on any screen.
QFont ElevenPixelSans() {
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(11);
    return font;
}

// 11-pixel Liberation Sans: 6 pixels a character; a line of 12 by the font's own height, 13
// by whole pixels above and below the baseline. Each rule shows in the units it turns.
TEST(DialogUnits, EachRuleTurnsUnitsIntoItsOwnPixels) {
    // The expected values follow n × 6 / 4 across and n × height / 8 down, rounded by the rule.
    // X(3) is 18 / 4 = 4.5, giving 5 to nearest and 4 rounded down. Y(14) at height 13 is 22.75,
    // giving 23 or 22.
    const struct {
        UnitRules rules;
        int charHeight;
        int x1, x3, y1, y3, y14;
    } cases[] = {
        {{Rounding::Nearest, LineHeight::Font}, 12, 2, 5, 2, 5, 21},
        {{Rounding::Down, LineHeight::Font}, 12, 1, 4, 1, 4, 21},
        {{Rounding::Nearest, LineHeight::WholePixelsEachSide}, 13, 2, 5, 2, 5, 23},
        {kWholePixelUnits, 13, 1, 4, 1, 4, 22},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "case with line height " << c.charHeight << ", x3 " << c.x3);
        const DialogUnits units(ElevenPixelSans(), c.rules);
        EXPECT_EQ(units.CharWidth(), 6);
        EXPECT_EQ(units.CharHeight(), c.charHeight);
        EXPECT_EQ(units.X(1), c.x1);
        EXPECT_EQ(units.X(3), c.x3);
        EXPECT_EQ(units.Y(1), c.y1);
        EXPECT_EQ(units.Y(3), c.y3);
        EXPECT_EQ(units.Y(14), c.y14);
        // Rect takes {left, top, width, height} in units and turns each on its own axis, so {1, 3,
        // 3, 14} becomes (X(1), Y(3), X(3), Y(14)).
        EXPECT_EQ(units.Rect({1, 3, 3, 14}), QRect(c.x1, c.y3, c.x3, c.y14));
        EXPECT_EQ(units.Size(3, 14), QSize(c.x3, c.y14));
    }
}

TEST(DialogFont, FaceAndSizeAsChosen) {
    // With no arguments the font is the Sans face at 8 points.
    const QFont sans = DialogFont();
    EXPECT_EQ(sans.family(), "Liberation Sans");
    EXPECT_EQ(sans.pointSize(), 8);
    const QFont pixels = DialogFont(FontFace::Sans, FontSize::WholePixels);
    EXPECT_EQ(pixels.family(), "Liberation Sans");
    // The whole-pixel size is 8 points turned into pixels at the screen's DPI and set as a pixel
    // size.
    EXPECT_EQ(pixels.pixelSize(), PointsToPixels(8, ScreenDpi()));
    const QFont desktop = DialogFont(FontFace::Desktop);
    EXPECT_EQ(desktop.family(), QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());
    EXPECT_EQ(desktop.pointSize(), 8);
}

TEST(DialogUnits, FixedDialogPlacedControlsAndTheCentre) {
    QDialog dialog;
    // 321 × 71 units with 6-pixel characters and 13-pixel lines, rounded down: 321 × 6 / 4 = 481.5
    // gives 481, and 71 × 13 / 8 = 115.375 gives 115.
    const DialogUnits units = FixDialog(dialog, ElevenPixelSans(), 321, 71, kWholePixelUnits);
    EXPECT_EQ(dialog.font().pixelSize(), 11);
    EXPECT_EQ(dialog.size(), QSize(481, 115));
    // Equal minimum and maximum sizes keep the dialog from being resized.
    EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());

    auto* named = new QPushButton(&dialog);
    // The id becomes the object name. {96, 50, 56, 14} gives 144, 81 (from 81.25), 84 and 22 (from
    // 22.75) pixels.
    units.Place(*named, 1059, {96, 50, 56, 14});
    EXPECT_EQ(named->objectName(), "1059");
    EXPECT_EQ(named->geometry(), QRect(144, 81, 84, 22));
    auto* line = new QLabel(&dialog);
    // An id of 0 leaves the object name unset.
    units.Place(*line, 0, {10, 178, 295, 1});
    EXPECT_TRUE(line->objectName().isEmpty());

    // Odd leftovers on both axes: the halves are whole pixels, the size stays.
    const QRect desktop = QGuiApplication::primaryScreen()->geometry();
    dialog.setFixedSize(desktop.width() / 2 + 1, desktop.height() / 2 + 1);
    CentreOnDesktop(dialog);
    EXPECT_EQ(dialog.pos(), QPoint(desktop.left() + (desktop.width() - dialog.width()) / 2,
                                   desktop.top() + (desktop.height() - dialog.height()) / 2));
    EXPECT_EQ(dialog.size(), QSize(desktop.width() / 2 + 1, desktop.height() / 2 + 1));
}

// Latin1Text maps each byte to the code point of the same value. Utf8OrLatin1Text decodes valid
// UTF-8, keeping a byte order mark as U+FEFF. It falls back to Latin-1 for a lone 0xDC or a
// truncated 0xC3. An embedded NUL stays in both results.
TEST(DialogText, EachRuleKeepsEveryByte) {
    const struct {
        std::string bytes;
        QString latin1;
        QString utf8OrLatin1;
    } cases[] = {
        {"Squitters", "Squitters", "Squitters"},
        {"Z\xDCRICH", QStringLiteral("Z\u00DCRICH"), QStringLiteral("Z\u00DCRICH")},
        {"Gr\xC3\xBC\xC3\x9F", QStringLiteral("Gr\u00C3\u00BC\u00C3\u009F"), QStringLiteral("Gr\u00FC\u00DF")},
        {"\xEF\xBB\xBFtext", QStringLiteral("\u00EF\u00BB\u00BFtext"), QStringLiteral("\uFEFFtext")},
        {"\xC3", QStringLiteral("\u00C3"), QStringLiteral("\u00C3")},
        {std::string("a\0b", 3), QString::fromLatin1("a\0b", 3), QString::fromLatin1("a\0b", 3)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(Latin1Text(c.bytes), c.latin1);
        EXPECT_EQ(Utf8OrLatin1Text(c.bytes), c.utf8OrLatin1);
    }
}

TEST(ConsoleMessageBoxes, EachMessageIsItsTextOnOneLineAndAQuestionGetsTheGivenAnswer) {
    for (const bool answer : {false, true}) {
        // Output goes to a temporary file so it can be read back after rewinding.
        std::FILE* out = std::tmpfile();
        ASSERT_NE(out, nullptr);
        // The boxes are built with the answer that AskYesNo is to return.
        ConsoleMessageBoxes boxes(out, answer);
        boxes.Show(nullptr, "Error", "Can't open log file", MessageIcon::None);
        boxes.Show(nullptr, "Exception", "Unknown", MessageIcon::Warning);
        EXPECT_EQ(boxes.AskYesNo(nullptr, "Restart", "Restart now?"), answer);
        std::rewind(out);
        std::string written(256, '\0');
        written.resize(std::fread(written.data(), 1, written.size(), out));
        std::fclose(out);
        // Only the texts are written, one line each: captions and icons leave no trace, and a
        // question's line looks like a message's.
        EXPECT_EQ(written, "Can't open log file\nUnknown\nRestart now?\n");
    }
}

// What the open box showed, and the button the person at the screen pressed.
struct Seen {
    // Filled once the box is found; defaultButton stays NoButton when the box has no default
    // button.
    QString caption, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    Qt::TextFormat format = Qt::AutoText;
    QWidget* owner = nullptr;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
};

// Must be called before the blocking Show or AskYesNo. The 5 ms timer fires inside the box's modal
// loop and looks for a visible QMessageBox as the active modal widget. Once found, it stops,
// schedules its own deletion, records what the box shows and answers it so the call can return.
// `seen` is captured by reference and must outlive that moment.
void WhenOpen(Seen& seen, std::function<void(QMessageBox*)> answer) {
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, &seen, answer] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // Ticks before the box is up and visible do nothing and leave the timer running for the
        // next one.
        if (box == nullptr || !box->isVisible()) return;
        timer->stop();
        timer->deleteLater();
        seen = {box->windowTitle(),
                box->text(),
                box->icon(),
                box->textFormat(),
                box->parentWidget(),
                box->defaultButton() != nullptr ? box->standardButton(box->defaultButton()) : QMessageBox::NoButton};
        answer(box);
    });
    timer->start(5);
}

TEST(QtMessageBoxes, CaptionTextAndIconAsGivenThePlainTextShownAsItIs) {
    const struct {
        MessageIcon icon;
        QMessageBox::Icon shown;
    } icons[] = {{MessageIcon::None, QMessageBox::NoIcon},
                 {MessageIcon::Warning, QMessageBox::Warning},
                 {MessageIcon::Error, QMessageBox::Critical},
                 {MessageIcon::Question, QMessageBox::Question}};
    QWidget owner;
    // Each icon kind must map to its Qt icon, with Error shown as Critical. The text is plain, so
    // the tags appear literally. The trailing 0xFF makes the bytes invalid UTF-8, so all of them
    // read as Latin-1 and ü and ß each show as two characters.
    for (const auto& c : icons) {
        Seen seen;
        WhenOpen(seen, [](QMessageBox* box) { box->button(QMessageBox::Ok)->click(); });
        QtMessageBoxes().Show(&owner, "Setup", "<b>Gr\xC3\xBC\xC3\x9F</b> \xFF", c.icon);
        EXPECT_EQ(seen.caption, "Setup");
        EXPECT_EQ(seen.text, QStringLiteral("<b>Gr\u00C3\u00BC\u00C3\u009F</b> \u00FF"));
        EXPECT_EQ(seen.icon, c.shown);
        EXPECT_EQ(seen.format, Qt::PlainText);
        EXPECT_EQ(seen.owner, &owner);
    }
    Seen seen;
    WhenOpen(seen, [](QMessageBox* box) { box->button(QMessageBox::Ok)->click(); });
    // With valid UTF-8 and no owner, the text is decoded as UTF-8 and the box has no parent.
    QtMessageBoxes().Show(nullptr, "KAVRIK", "Gr\xC3\xBC\xC3\x9F", MessageIcon::Warning);
    EXPECT_EQ(seen.text, QStringLiteral("Gr\u00FC\u00DF"));
    EXPECT_EQ(seen.owner, nullptr);
}

TEST(QtMessageBoxes, AQuestionIsYesOnlyWhenYesIsPressed) {
    // Return presses the default button, which is Yes, so it answers yes; Escape answers no, like
    // the No button.
    const struct {
        std::function<void(QMessageBox*)> answer;
        bool yes;
    } cases[] = {
        {[](QMessageBox* box) { box->button(QMessageBox::Yes)->click(); }, true},
        {[](QMessageBox* box) { box->button(QMessageBox::No)->click(); }, false},
        {[](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); }, false},
        {[](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Return); }, true},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        Seen seen;
        WhenOpen(seen, cases[i].answer);
        // Each case opens its own box, answered by that case's action, with the Question icon and
        // Yes as default.
        EXPECT_EQ(QtMessageBoxes().AskYesNo(nullptr, "KAVRIK", "Really Exit ?"), cases[i].yes) << i;
        EXPECT_EQ(seen.caption, "KAVRIK");
        EXPECT_EQ(seen.text, "Really Exit ?");
        EXPECT_EQ(seen.icon, QMessageBox::Question);
        EXPECT_EQ(seen.defaultButton, QMessageBox::Yes);
    }
}

}  // namespace
}  // namespace kavrik::platform
