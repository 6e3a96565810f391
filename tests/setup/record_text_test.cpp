/*
 * Tests reading a setup log back: sections are found by name, their lines counted and fetched by
 * index, and "key=value" lines looked up with escape sequences turned into control characters.
 * Blank lines and lines starting with ";" are skipped, and a section ends at the next line
 * starting with "[". Load throws FileException for a file it cannot read.
 */
#include "uninstall/record_text.h"

#include <gtest/gtest.h>

#include "setupsupport/file_exception.h"

namespace kavrik::uninstall {
namespace {

// No CRLF follows the last line, and the 1102 value holds the two-character escapes \r and \t.
constexpr const char* kRecord =
    "[COMMON]\r\n"
    "Application_Name=Demo\r\n"
    "1102=Remove %1?\\rAll of it.\\tOK\r\n"
    "\r\n"
    "; a comment\r\n"
    "1403=Cannot delete\r\n"
    "[SHAREDFILES]\r\n"
    "[APPFILES]\r\n"
    "/opt/Demo/demo\r\n"
    "/a\r\n"
    "/opt/Demo/setup.log\r\n"
    "[APPDIR]\r\n"
    "/opt/Demo";

TEST(RecordText, SectionsAndLines) {
    const RecordText record(kRecord);
    EXPECT_EQ(record.Count("APPFILES"), 3u);
    EXPECT_EQ(record.Line("APPFILES", 0), "/opt/Demo/demo");
    EXPECT_EQ(record.Line("APPFILES", 1), "/a");
    // An index past the end gives an empty string rather than failing.
    EXPECT_EQ(record.Line("APPFILES", 3), "");
    EXPECT_EQ(record.Count("SHAREDFILES"), 0u);  // its first line starts with "["
    EXPECT_EQ(record.Count("REGDLLS"), 0u);      // missing
    EXPECT_EQ(record.Count("APPDIR"), 1u);       // text after the last line end stays
    EXPECT_EQ(record.Line("APPDIR", 0), "/opt/Demo");
    EXPECT_EQ(record.Count("COMMON"), 3u);  // empty and comment lines are dropped
}

TEST(RecordText, KeysAndEscapes) {
    const RecordText record(kRecord);
    EXPECT_EQ(record.Lookup("COMMON", "Application_Name", ""), "Demo");
    // The escape \r expands to a newline followed by a carriage return, so "?\r" becomes "?\n\r",
    // while \t becomes a tab.
    EXPECT_EQ(record.Lookup("COMMON", "1102", ""), "Remove %1?\n\rAll of it.\tOK");
    EXPECT_EQ(record.Lookup("COMMON", "1403", ""), "Cannot delete");
    EXPECT_EQ(record.Lookup("COMMON", "1404", "none"), "none");
    EXPECT_EQ(record.Lookup("APPFILES", "Application_Name", "none"), "none");  // not in that section
    EXPECT_EQ(record.Lookup("MISSING", "1403", "none"), "none");
    EXPECT_EQ(record.Lookup("COMMON", "1404", "a\\tb"), "a\tb");                              // the default is read like a value
    // A lone CR is not a line end; only CRLF splits lines.
    EXPECT_EQ(RecordText("[COMMON]\r\n1401=a\rb\r\n").Lookup("COMMON", "1401", ""), "a\rb");  // lone CR kept
}

TEST(RecordText, OnlyCommentsGivesNothing) {
    const RecordText record("; one\r\n;two\r\n[COMMON]\r\n;three\r\n[APPFILES]\r\n[APPDIR]\r\n");
    EXPECT_EQ(record.Lookup("COMMON", "Application_Name", ""), "");
    std::size_t total = 0;
    for (const char* s : {"SHAREDFILES", "STDFILES", "APPFILES", "APPFOLDERS", "APPDIR", "REGENTRY"}) {
        total += record.Count(s);
    }
    EXPECT_EQ(total, 0u);
}

TEST(RecordText, MissingFile) {
    EXPECT_THROW(RecordText::Load("/nonexistent-folder-for-kavrik-tests/setup.log"), setupsupport::FileException);
}

}  // namespace
}  // namespace kavrik::uninstall
