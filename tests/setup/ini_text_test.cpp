/*
 * Pins down `IniText`'s reading rules through table-driven cases: `GetString` lookups, `GetBool`
 * words, `CountRecords` and `GetRecord` over a section's plain lines, and `Load`'s file handling.
 * Each parameter struct carries a name, which becomes the instantiated test's name and is what a
 * failure prints. The lookup and record rules differ on purpose: a '[' anywhere ends a section for
 * lookups, but only at the start of a line for records.
 */
#include "setup/ini_text.h"

#include <gtest/gtest.h>

#include "setupsupport/file_exception.h"
#include "temp_folder.h"

namespace kavrik::setup {
namespace {

struct LookupCase {
    const char* name;
    const char* text;
    const char* section;
    const char* key;
    const char* expected;
};

// Lets gtest print a failing case by its name instead of dumping its fields.
void PrintTo(const LookupCase& c, std::ostream* os) { *os << c.name; }

class IniLookup : public ::testing::TestWithParam<LookupCase> {};

TEST_P(IniLookup, FindsTheValueTheRulesSay) {
    const auto& c = GetParam();
    EXPECT_EQ(IniText(c.text).GetString(c.section, c.key, "<default>"), c.expected);
}

// The lambda names each instantiated test after its case, so case names must be unique
// identifiers.
INSTANTIATE_TEST_SUITE_P(
    Cases, IniLookup,
    ::testing::Values(LookupCase{"Plain", "[A]\r\nKey=value\r\n", "A", "Key", "value"},
                      LookupCase{"BlanksAroundEquals", "[GENERAL_INFO]\r\nProductName = Demo\r\n", "GENERAL_INFO", "ProductName",
                                 "<default>"},
                      LookupCase{"BlanksKeptInValue", "[A]\r\nKey= v \r\n", "A", "Key", " v "},
                      LookupCase{"SubHeadingBeforeHeading", "[W]\r\nSubHeading=sub\r\nHeading=main\r\n", "W", "Heading", "sub"},
                      LookupCase{"CaseMattersForKeys", "[W]\r\nSubheading=sub\r\nHeading=main\r\n", "W", "Heading", "main"},
                      LookupCase{"BracketInValueEndsSection", "[A]\r\nX=a[b\r\nKey=v\r\n", "A", "Key", "<default>"},
                      LookupCase{"ValueWithBracketRunsToLineEnd", "[A]\r\nX=a[b\r\n", "A", "X", "a[b"},
                      LookupCase{"KeyInLaterSectionNotFound", "[A]\r\nX=1\r\n[B]\r\nKey=v\r\n", "A", "Key", "<default>"},
                      LookupCase{"FirstSectionOccurrence", "[A]\r\nKey=1\r\n[A]\r\nKey=2\r\n", "A", "Key", "1"},
                      LookupCase{"MissingSection", "[A]\r\nKey=1\r\n", "B", "Key", "<default>"},
                      LookupCase{"ValueWithoutLineEnd", "[A]\r\nKey=last", "A", "Key", "last"},
                      LookupCase{"EmptyValue", "[A]\r\nKey=\r\n", "A", "Key", ""},
                      LookupCase{"SectionNameCaseMatters", "[a]\r\nKey=1\r\n", "A", "Key", "<default>"},
                      LookupCase{"EmptyText", "", "A", "Key", "<default>"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(IniText, BooleanValues) {
    // As these cases show, "yes" and "true" in any case, and a value starting with '1' such as
    // "1abc", read as true; "no" reads as false.
    const IniText ini("[A]\r\nY=yes\r\nT=TrUe\r\nOne=1abc\r\nN=no\r\nE=\r\nYs=y\r\n");
    EXPECT_TRUE(ini.GetBool("A", "Y", false));
    EXPECT_TRUE(ini.GetBool("A", "T", false));
    EXPECT_TRUE(ini.GetBool("A", "One", false));
    EXPECT_FALSE(ini.GetBool("A", "N", true));
    EXPECT_TRUE(ini.GetBool("A", "E", true));    // empty: the default
    EXPECT_FALSE(ini.GetBool("A", "Ys", true));  // only the whole words count
    EXPECT_TRUE(ini.GetBool("A", "Missing", true));
}

struct RecordCase {
    const char* name;
    const char* text;
    std::vector<std::string> expected;
};

void PrintTo(const RecordCase& c, std::ostream* os) { *os << c.name; }

class IniRecords : public ::testing::TestWithParam<RecordCase> {};

TEST_P(IniRecords, ListsTheRecordsTheRulesSay) {
    const auto& c = GetParam();
    const IniText ini(c.text);
    // An ASSERT here ends the test when the counts differ, before the loop compares records one by
    // one.
    ASSERT_EQ(ini.CountRecords("S"), c.expected.size());
    for (std::size_t i = 0; i < c.expected.size(); ++i) EXPECT_EQ(ini.GetRecord("S", i), c.expected[i]);
    // One index past the last record must give no value at all.
    EXPECT_FALSE(ini.GetRecord("S", c.expected.size()).has_value());
}

INSTANTIATE_TEST_SUITE_P(Cases, IniRecords,
                         ::testing::Values(RecordCase{"Plain", "[S]\r\na,b\r\nc\r\n", {"a,b", "c"}},
                                           RecordCase{"LastWithoutLineEndLost", "[S]\r\na\r\nb", {"a"}},
                                           RecordCase{"BlankLinesSkipped", "[S]\r\na\r\n\r\n \t\r\nb\r\n", {"a", "b"}},
                                           RecordCase{"StopAtBracketLine", "[S]\r\na\r\n[T]\r\nb\r\n", {"a"}},
                                           RecordCase{"BracketInsideRecordKept", "[S]\r\nv=a[b\r\nc\r\n", {"v=a[b", "c"}},
                                           RecordCase{"NoTrimming", "[S]\r\n  a , b \r\n", {"  a , b "}},
                                           RecordCase{"MissingSection", "[T]\r\na\r\n", {}},
                                           RecordCase{"HeaderWithoutLineEnd", "[S]", {}},
                                           RecordCase{"HeaderEndsWithBareCr", "[S]\r", {}}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// The folder is joined to the name with or without a trailing slash. On failure the exception
// carries code 2 and a report that names only the bare file name.
TEST(IniText, LoadJoinsFolderAndNameAndReportsTheBareName) {
    testing::TempFolder dir;
    dir.Write("Setup.ini", "[A]\r\nK=v\r\n");
    EXPECT_EQ(IniText::Load(dir.path(), "Setup.ini").GetString("A", "K", ""), "v");
    EXPECT_EQ(IniText::Load(dir.path() + "/", "Setup.ini").GetString("A", "K", ""), "v");
    try {
        IniText::Load(dir.path(), "Missing.ini");
        FAIL() << "no exception";
    } catch (const setupsupport::FileException& e) {
        EXPECT_EQ(e.code(), 2);
        EXPECT_EQ(e.ReportText(), "Can not open file: \"Missing.ini\"");
    }
}

// A description saved with LF line ends is refused by name with what to do about it, instead of
// being read as one line whose values run on over several; one CR anywhere keeps the old rule.
TEST(IniText, LoadRefusesAFileWithLineFeedsButNoCarriageReturn) {
    testing::TempFolder dir;
    dir.Write("Setup.ini", "[SETUP_INFO]\nDefaultInstallationPath=%ProgramFiles%/Demo\nSetupType=1\n");
    dir.Write("English.dat", "[A]\nK=v\n");
    for (const char* name : {"Setup.ini", "English.dat"}) {
        SCOPED_TRACE(name);
        try {
            IniText::Load(dir.path(), name);
            FAIL() << "no exception";
        } catch (const setupsupport::FileException& e) {
            EXPECT_EQ(e.ReportText(), "The file must have CR LF line ends (it has LF only): \"" + std::string(name) + "\"");
            // The message from `what()` holds no line feed, so it prints as a single line.
            EXPECT_EQ(std::string(e.what()).find('\n'), std::string::npos);
        }
    }
    dir.Write("Mixed.ini", "[A]\nK=v\r\n");
    EXPECT_EQ(IniText::Load(dir.path(), "Mixed.ini").GetString("A", "K", ""), "v");
    // A file with no line feed at all is not refused, and its key is still found.
    dir.Write("OneLine.ini", "[A]K=v");
    EXPECT_EQ(IniText::Load(dir.path(), "OneLine.ini").GetString("A", "K", ""), "v");
}

}  // namespace
}  // namespace kavrik::setup
