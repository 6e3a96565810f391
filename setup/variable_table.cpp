/*
 * Keeps the installer's variables in an ordered map whose transparent comparator lets string_view
 * names be looked up without building a string. Get can expand a text; GetBool and GetNumber
 * always read the expanded text. Expansion is one loop that splices in each variable's unexpanded
 * text and scans it again from the same position, so nested references resolve in turn.
 * ReadUnsigned does the number parsing behind GetNumber.
 */
#include "setup/variable_table.h"

#include <limits>

namespace kavrik::setup {

void VariableTable::Set(std::string_view name, std::string_view text) {
    // A second Set on the same name replaces the earlier text.
    texts_.insert_or_assign(std::string(name), std::string(text));
}

bool VariableTable::Has(std::string_view name) const { return texts_.find(name) != texts_.end(); }

std::string VariableTable::Get(std::string_view name, bool expand) const {
    const auto it = texts_.find(name);
    if (it == texts_.end()) return {};
    // Expansion is given the whole table, so names inside the stored text resolve against the same
    // variables.
    return expand ? ExpandVariables(it->second, *this) : it->second;
}

bool VariableTable::GetBool(std::string_view name) const {
    const std::string text = Get(name, true);
    // A missing or empty variable reads as false.
    return !text.empty() && (text.front() == 'Y' || text.front() == 'y' || text.front() == '1');
}

std::uint32_t VariableTable::GetNumber(std::string_view name, int base) const { return ReadUnsigned(Get(name, true), base); }

namespace {

// One walk over the text for both readings. Checked, it stops at the first name the table does
// not know and at a name still expanding after the limits (a circle), saying which; unchecked,
// an unknown name expands to nothing and a circle simply ends at the limits.
Expansion Expand(std::string_view text, const VariableTable& variables, bool checked) {
    Expansion result{std::string(text), {}};
    std::string& out = result.text;
    std::size_t position = 0;
    std::size_t expansions = 0;
    // The growth limit is measured from the starting length, so a long input text is not cut short
    // by it.
    const std::size_t lengthLimit = text.size() + kMaxExpansionGrowth;
    while (true) {
        const std::size_t open = out.find('%', position);
        if (open == std::string::npos) break;
        const std::size_t close = out.find('%', open + 1);
        // A lone "%" with no closing partner is stepped over and stays in the text.
        if (close == std::string::npos) {
            position = open + 1;
            continue;
        }
        // "%%" gives an empty name, which the checked reading does not count as unknown.
        const std::string name = out.substr(open + 1, close - open - 1);
        // An unknown name is reported before the limits are tested, so the unknown-variable
        // problem wins over the self-reference one.
        if (checked && !name.empty() && !variables.Has(name)) {
            result.problem = "Unknown variable %" + name + "%";
            return result;
        }
        // The limits are tested before each replacement, so the text that has been built so far,
        // with its unexpanded references, is what comes back.
        if (expansions >= kMaxExpansions || out.size() > lengthLimit) {
            if (checked) result.problem = "Variable %" + name + "% refers to itself";
            return result;
        }
        out.replace(open, close - open + 1, variables.Get(name));
        // Scanning restarts at the spliced text. For example, with A = "%B%x" and B = "y", "%A%"
        // becomes "%B%x" and then "yx" after two expansions.
        position = open;
        ++expansions;
    }
    return result;
}

}  // namespace

std::string ExpandVariables(std::string_view text, const VariableTable& variables) { return Expand(text, variables, false).text; }

Expansion ExpandVariablesChecked(std::string_view text, const VariableTable& variables) { return Expand(text, variables, true); }

std::uint32_t ReadUnsigned(std::string_view text, int base) {
    // A base outside 2 to 36 reads as 0 without looking at the text.
    if (base < 2 || base > 36) return 0;
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    std::uint64_t value = 0;
    bool overflow = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'z')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'Z')
            digit = c - 'A' + 10;
        else
            break;
        if (digit >= base) break;
        value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
        // The value saturates but the loop keeps consuming digits, so the parse still ends at the
        // first non-digit.
        if (value > std::numeric_limits<std::uint32_t>::max()) {
            overflow = true;
            value = std::numeric_limits<std::uint32_t>::max();
        }
    }
    // Overflow wins over the sign: "-5000000000" gives 0xFFFFFFFF, not a negated value.
    if (overflow) return std::numeric_limits<std::uint32_t>::max();
    const auto result = static_cast<std::uint32_t>(value);
    // Negation wraps modulo 2^32, so "-1" gives 0xFFFFFFFF and "-0" gives 0.
    return negative ? static_cast<std::uint32_t>(0u - result) : result;
}

}  // namespace kavrik::setup
