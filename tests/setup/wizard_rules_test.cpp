// The wizard's rules that need no window: the language list, browsed folders, program folders,
// file texts, font descriptions, colours, the gradient and where the background texts stand.
#include <gtest/gtest.h>

#include <QPainter>
#include <filesystem>

#include "setup/wizard/background_picture.h"
#include "setup/wizard/page_rules.h"
#include "setup/wizard/setup_text.h"
#include "temp_folder.h"

namespace kavrik::setup::wizard {
namespace {

using Strings = std::vector<std::string>;

TEST(WizardRules, LanguageListKeepsItsOrder) {
    const struct {
        const char* text;
        Strings items;
    } cases[] = {
        {"English,Deutsch", {"English", "Deutsch"}},
        {"Deutsch,English,", {"Deutsch", "English"}},
        {"", {""}},
        {",", {""}},
        {"English,,Deutsch", {"English", "", "Deutsch"}},
        {"English", {"English"}},
    };
    for (const auto& c : cases) EXPECT_EQ(SplitLanguages(c.text), c.items) << c.text;
    EXPECT_EQ(FirstWithPrefix({"English", "Deutsch"}, "deu"), 1);
    EXPECT_EQ(FirstWithPrefix({"English", "Deutsch"}, ""), 0);
    EXPECT_EQ(FirstWithPrefix({"English", "Deutsch"}, "Dutch"), -1);
}

TEST(WizardRules, BrowsedFolderGetsTheDirectoryName) {
    EXPECT_EQ(BrowsedFolder("/tmp/Tools", "Demo"), "/tmp/Tools/Demo");
    EXPECT_EQ(BrowsedFolder("/tmp/Tools/", "Demo"), "/tmp/Tools/Demo");
    EXPECT_EQ(BrowsedFolder("/", "Demo"), "/Demo");
    EXPECT_EQ(BrowsedFolder("/opt", ""), "/opt/");
}

TEST(WizardRules, ProgramFoldersAreSortedFoldersWithoutHiddenOnes) {
    testing::TempFolder dir;
    for (const char* name : {"zeta", "Alpha", ".hidden", "beta", "Beta"}) std::filesystem::create_directory(dir / name);
    dir.Write("gamma.desktop", "[Desktop Entry]\n");
    std::filesystem::create_directory_symlink(dir / "zeta", dir / "Linked");
    EXPECT_EQ(ProgramFolders(dir.path()), (Strings{"Alpha", "Beta", "beta", "Linked", "zeta"}));
    EXPECT_TRUE(ProgramFolders(dir / "missing").empty());
}

TEST(WizardRules, StartSummaryAndSpaceTexts) {
    EXPECT_EQ(StartSummary("Folder:", "/opt/Demo", "Menu:", "Demo"), "Folder:\r\n  /opt/Demo\r\n\r\nMenu:\r\n  Demo");
    EXPECT_EQ(KilobyteText(0), "0 KB");
    EXPECT_EQ(KilobyteText(4294967295u), "4294967295 KB");
}

// Every byte of a file shows: invalid UTF-8 is read as Latin-1, a zero byte cuts nothing.
TEST(WizardRules, FileTextsShowEveryByte) {
    const std::string latin("Licence \xFF\r\nend", 14);
    EXPECT_EQ(FileTextForDisplay(latin), QString::fromLatin1("Licence \xFF\nend"));
    const std::string withZero("a\0b\nc\rd", 7);
    EXPECT_EQ(FileTextForDisplay(withZero), QString::fromLatin1("a\0b\nc\nd", 7));
    EXPECT_EQ(FileTextForDisplay("Gr\xC3\xBC\xC3\x9F"
                                 "e"),
              QString::fromUtf8("Grüße"));
    EXPECT_EQ(FromSetupText("\xC3"), QString::fromLatin1("\xC3"));
}

// A hard-wrapped readme is joined into paragraphs the box can wrap; headings, underlines,
// indented tables and commands, and continued lines keep their own lines.
TEST(WizardRules, ParagraphLinesAreJoined) {
    struct Case {
        const char* text;
        const char* shown;
    };
    const Case cases[] = {
        {"one line\nand its rest\n", "one line and its rest\n"},
        {"first\npart\n\nsecond\n", "first part\n\nsecond\n"},
        {"Title\n=====\nbody\ntext\n", "Title\n=====\nbody text\n"},
        {"intro:\n  table  row\n  table  row\nafter\n", "intro:\n  table  row\n  table  row\nafter\n"},
        {"  cmd \\\n      more\nnext\n", "  cmd \\\n      more\nnext\n"},
        {"end of text\nHeading\n-------\n", "end of text\nHeading\n-------\n"},
        {"line with trailing  \n  spaces", "line with trailing  \n  spaces"},
    };
    for (const Case& c : cases) EXPECT_EQ(JoinParagraphLines(QString::fromUtf8(c.text)), QString::fromUtf8(c.shown)) << c.text;
}

TEST(WizardBackground, FontDescriptions) {
    const struct {
        const char* text;
        FontDescription font;
    } cases[] = {
        {"", {}},
        {"Times New Roman", {}},
        {"Times,20", {"Times", -12, 400, false, false, false}},
        {"Times,-20,700,", {"Times", -20, 700, false, false, false}},
        {"Times,-20,700,1,1,1", {"Times", -20, 700, true, true, true}},
        {"Times,-20,700,256,0,0", {"Times", -20, 700, false, false, false}},
        {",-30,", {"", -30, 400, false, false, false}},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghij,-9,", {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcde", -9, 400, false, false, false}},
    };
    for (const auto& c : cases) {
        const FontDescription font = ParseFontDescription(c.text);
        EXPECT_EQ(font.face, c.font.face) << c.text;
        EXPECT_EQ(font.height, c.font.height) << c.text;
        EXPECT_EQ(font.weight, c.font.weight) << c.text;
        EXPECT_EQ(font.italic, c.font.italic) << c.text;
        EXPECT_EQ(font.underline, c.font.underline) << c.text;
        EXPECT_EQ(font.strikeOut, c.font.strikeOut) << c.text;
    }
    // An empty description gives Arial (or the sans font standing in for it) at 12 pixels.
    const QFont font = ToQFont(ParseFontDescription(""));
    EXPECT_EQ(font.family(), "Arial");
    EXPECT_EQ(font.pixelSize(), 12);
    EXPECT_EQ(font.weight(), QFont::Normal);
    EXPECT_FALSE(font.italic());
}

TEST(WizardBackground, ColoursAreReadLowByteRed) {
    EXPECT_EQ(ColourFromText("0000FF"), QColor(255, 0, 0));
    EXPECT_EQ(ColourFromText("FF0000"), QColor(0, 0, 255));
    EXPECT_EQ(ColourFromText("00FF00"), QColor(0, 255, 0));
    EXPECT_EQ(ColourFromText("junk"), QColor(0, 0, 0));
}

// Rows of the gradient: a flat top of d - 5d/6 rows, then bands of b rows whose weight grows by
// one per band up to 255, the last band replaced by the end colour.
void ExpectGradientRows(int height, int bands, int bandHeight) {
    QImage image(4, height, QImage::Format_RGB32);
    const QColor from(0, 0, 255);
    const QColor to(255, 255, 0);
    FillGradient(image, from, to);
    const int top = height - 5 * height / 6;
    for (int y = 0; y < top; ++y) ASSERT_EQ(QColor(image.pixel(0, y)), from) << "row " << y;
    int counted = 0;
    for (int band = 0; top + band * bandHeight < height; ++band, ++counted) {
        const int weight = std::min(band, 255);
        const QColor expected((255 * weight) / 256, (255 * weight) / 256, (255 * (255 - weight)) / 256);
        for (int row = 0; row < bandHeight; ++row) {
            const int y = top + band * bandHeight + row;
            if (y >= height - bandHeight) {
                ASSERT_EQ(QColor(image.pixel(3, y)), to) << "row " << y;
            } else {
                ASSERT_EQ(QColor(image.pixel(3, y)), expected) << "height " << height << " row " << y;
            }
        }
    }
    EXPECT_EQ(counted, bands) << "height " << height;
}

TEST(WizardBackground, GradientBandsAndWeights) {
    ExpectGradientRows(600, 250, 2);  // 100 flat rows, 250 bands of 2
    ExpectGradientRows(720, 300, 2);  // the last 45 bands at weight 255
    ExpectGradientRows(100, 83, 1);   // bands shorter than 2 rows are 1 row
    QImage empty(4, 0, QImage::Format_RGB32);
    FillGradient(empty, Qt::red, Qt::blue);  // nothing to paint, nothing broken
}

// Columns holding pixels of the colour in the rows [top, bottom).
std::pair<int, int> ColumnsOf(const QImage& image, const QColor& colour, int top, int bottom) {
    int first = image.width(), last = -1;
    for (int y = top; y < bottom; ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (QColor(image.pixel(x, y)) == colour) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
        }
    }
    return {first, last};
}

TEST(WizardBackground, TextPlacesAndShadows) {
    BackgroundSettings settings;
    settings.from = ColourFromText("0000FF");  // plain red
    settings.heading = {"HEADING", ParseFontDescription("Arial,-24,700,0,0,0"), QColor(255, 255, 255), TextAlignment::Right,
                        false};
    settings.footer = {"FOOTER", ParseFontDescription(""), QColor(0, 255, 0), TextAlignment::Left, true};
    const QImage image = DrawBackground(settings, QSize(400, 300));
    EXPECT_EQ(QColor(image.pixel(0, 150)), QColor(255, 0, 0));
    // Right alignment: the heading ends 20 pixels from the right edge.
    const auto [headingLeft, headingRight] = ColumnsOf(image, QColor(255, 255, 255), 0, 60);
    EXPECT_LE(headingRight, 400 - 20);
    EXPECT_GE(headingRight, 400 - 24);
    EXPECT_GT(headingLeft, 200);
    // The footer starts at x = 20 above the bottom margin, its black shadow 3 pixels right and down.
    const auto [footerLeft, footerRight] = ColumnsOf(image, QColor(0, 255, 0), 200, 300);
    const auto [shadowLeft, shadowRight] = ColumnsOf(image, QColor(0, 0, 0), 200, 300);
    EXPECT_GE(footerLeft, 20);
    EXPECT_LE(footerLeft, 24);
    EXPECT_EQ(shadowRight, footerRight + 3);
    for (int y = 300 - 7; y < 300; ++y) {
        for (int x = 0; x < 400; ++x) ASSERT_EQ(QColor(image.pixel(x, y)), QColor(255, 0, 0)) << x << "," << y;
    }
    // The subheading stands below the heading's line: heading font height plus leading plus 20.
    BackgroundSettings second = settings;
    second.heading.text.clear();
    second.subheading = {"SUB", ParseFontDescription(""), QColor(255, 255, 255), TextAlignment::Centre, false};
    const QImage subheading = DrawBackground(second, QSize(400, 300));
    const QFontMetrics heading(ToQFont(settings.heading.font));
    int firstRow = -1;
    for (int y = 0; y < 300 && firstRow < 0; ++y) {
        for (int x = 0; x < 400; ++x) {
            if (QColor(subheading.pixel(x, y)) == QColor(255, 255, 255)) {
                firstRow = y;
                break;
            }
        }
    }
    EXPECT_GE(firstRow, heading.height() + heading.leading() + 20);
    const auto [subLeft, subRight] = ColumnsOf(subheading, QColor(255, 255, 255), 0, 300);
    EXPECT_NEAR((subLeft + subRight) / 2.0, 200, 3);
}

}  // namespace
}  // namespace kavrik::setup::wizard
