/*
 * Tests %Name% expansion in its lenient and checked forms, how self-reference is kept bounded, and
 * VariableTable's typed reads. The lenient form drops unknown names and stops runaway growth. The
 * checked form refuses the text and names the variable at fault.
 */
#include "setup/variable_table.h"

#include <gtest/gtest.h>

namespace kavrik::setup {
namespace {

// A % with no closing one stays literal, "%%" yields nothing and unknown names expand to nothing.
// Inserted text is scanned again: "%Percent%Name%" becomes "%Name%" and then "Demo".
TEST(ExpandVariables, Cases) {
    VariableTable v;
    v.Set("Name", "Demo");
    v.Set("Outer", "<%Name%>");
    v.Set("Percent", "%");
    struct Case {
        const char* text;
        const char* expected;
    } cases[] = {
        {"100%", "100%"},
        {"50%%", "50"},
        {"%Missing%x", "x"},
        {"%Name%", "Demo"},
        {"a %Outer% b", "a <Demo> b"},  // a reference inside inserted text
        {"%Name", "%Name"},
        {"%Percent%Name%", "Demo"},  // the inserted "%" starts a new reference
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(ExpandVariables(c.text, v), c.expected) << c.text;
}

// Texts that must come out whole are refused with an unknown variable or one that refers to
// itself, directly or through another.
TEST(ExpandVariables, CheckedExpansionNamesTheProblem) {
    VariableTable v;
    v.Set("Name", "Demo");
    v.Set("Outer", "<%Name%>");
    v.Set("Self", "a%Self%");
    v.Set("Ping", "%Pong%/x");
    v.Set("Pong", "%Ping%/y");
    const std::pair<const char*, const char*> fine[] = {{"a %Outer% b", "a <Demo> b"}, {"50%%", "50"}, {"100%", "100%"}};
    for (const auto& [text, expected] : fine) {
        const Expansion e = ExpandVariablesChecked(text, v);
        EXPECT_TRUE(e.ok()) << text << ": " << e.problem;
        EXPECT_EQ(e.text, expected);
    }
    EXPECT_EQ(ExpandVariablesChecked("%Missing%/x", v).problem, "Unknown variable %Missing%");
    EXPECT_EQ(ExpandVariablesChecked("/opt/%Self%", v).problem, "Variable %Self% refers to itself");
    const std::string circle = ExpandVariablesChecked("/opt/%Ping%", v).problem;
    // The cycle may be reported from either side, so both names are accepted.
    EXPECT_TRUE(circle == "Variable %Ping% refers to itself" || circle == "Variable %Pong% refers to itself") << circle;
}

// Direct self-reference grows one x per step and stops near kMaxExpansions. B doubles through C at
// each step and is capped near kMaxExpansionGrowth.
TEST(ExpandVariables, SelfReferenceEndsBounded) {
    VariableTable v;
    v.Set("A", "x%A%");
    v.Set("B", "%C%%C%");
    v.Set("C", "%B%");
    const std::string grown = ExpandVariables("%A%", v);
    EXPECT_LE(grown.size(), kMaxExpansions + 4);
    EXPECT_EQ(grown.substr(0, 3), "xxx");
    const std::string doubled = ExpandVariables("%B%", v);  // grows exponentially without a bound
    EXPECT_LE(doubled.size(), kMaxExpansionGrowth + 64);
}

// GetBool accepts "Yes" and "1", also after expansion. GetNumber skips leading spaces and a '+'
// and stops at the first character that is not a digit in the base. "1F" is 31 in base 16 and 1 in
// base 10. Negative or overflowing values give 0xFFFFFFFF; missing or non-numeric ones give 0.
TEST(VariableTable, TypedReads) {
    VariableTable v;
    v.Set("Yes", "Yes");
    v.Set("One", "1");
    v.Set("No", "no");
    v.Set("Ref", "%One%");
    v.Set("Num", "  +42abc");
    v.Set("Hex", "1F");
    v.Set("Neg", "-1");
    v.Set("Big", "99999999999");
    EXPECT_TRUE(v.GetBool("Yes"));
    EXPECT_TRUE(v.GetBool("One"));
    EXPECT_TRUE(v.GetBool("Ref"));
    EXPECT_FALSE(v.GetBool("No"));
    EXPECT_FALSE(v.GetBool("Missing"));
    EXPECT_EQ(v.GetNumber("Num", 10), 42u);
    EXPECT_EQ(v.GetNumber("Hex", 16), 31u);
    EXPECT_EQ(v.GetNumber("Hex", 10), 1u);
    EXPECT_EQ(v.GetNumber("Neg", 10), 0xFFFFFFFFu);
    EXPECT_EQ(v.GetNumber("Big", 10), 0xFFFFFFFFu);
    EXPECT_EQ(v.GetNumber("Missing", 10), 0u);
    EXPECT_EQ(v.GetNumber("Yes", 10), 0u);
}

// Set replaces the old value, and names differ by case; a missing name reads as "".
TEST(VariableTable, SetReplacesAndNamesAreCaseSensitive) {
    VariableTable v;
    v.Set("AppDir", "/a");
    v.Set("AppDir", "/b");
    EXPECT_EQ(v.Get("AppDir"), "/b");
    EXPECT_EQ(v.Get("appdir"), "");
    EXPECT_FALSE(v.Has("appdir"));
}

}  // namespace
}  // namespace kavrik::setup
