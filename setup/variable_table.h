// The installer's variables: name to text, names compared exactly. Texts refer to variables
// as %Name%.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace kavrik::setup {

class VariableTable {
public:
    void Set(std::string_view name, std::string_view text);
    bool Has(std::string_view name) const;
    // The stored text (empty for a missing name), expanded when asked.
    std::string Get(std::string_view name, bool expand = false) const;
    // True when the expanded text begins with "Y", "y" or "1".
    bool GetBool(std::string_view name) const;
    // The expanded text read as an unsigned number in `base` (2 to 36); 0 when it is none.
    std::uint32_t GetNumber(std::string_view name, int base) const;

private:
    std::map<std::string, std::string, std::less<>> texts_;
};

// Replaces every %Name% in the text by the variable's text (nothing for a missing one); the
// inserted text is expanded again. A single "%" stays, "%%" disappears.
//
// A variable that refers to itself, directly or through others, would grow without end; the
// expansion therefore stops after kMaxExpansions replacements or once the text has grown by
// more than kMaxExpansionGrowth bytes, leaving the rest of the text as it is.
std::string ExpandVariables(std::string_view text, const VariableTable& variables);

// The same for texts that must come out whole (paths, the records the copying job applies):
// `problem` names a variable that is not defined ("Unknown variable %Name%") or one that refers
// to itself ("Variable %Name% refers to itself"), and the text is then not to be used. "%%"
// stays the empty text it always was.
struct Expansion {
    std::string text;
    std::string problem;
    bool ok() const { return problem.empty(); }
};
Expansion ExpandVariablesChecked(std::string_view text, const VariableTable& variables);

inline constexpr std::size_t kMaxExpansions = 1000;
inline constexpr std::size_t kMaxExpansionGrowth = 65536;

// strtoul's reading: leading white space, an optional sign, the digits of the base; stops at
// the first other character. A "-" negates modulo 2^32; more than 32 bits gives 0xFFFFFFFF.
std::uint32_t ReadUnsigned(std::string_view text, int base);

}  // namespace kavrik::setup
