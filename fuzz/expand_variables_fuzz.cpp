// Fuzz target: variable expansion ends in bounded time and size for any table and text.
// Input: name NUL text NUL name NUL text ... NUL text to expand.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_input.h"
#include "setup/variable_table.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto parts = kavrik::fuzz::SplitInput(data, size, 16);
    kavrik::setup::VariableTable variables;
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) variables.Set(parts[i], parts[i + 1]);
    const std::string_view text = parts.back();
    const std::string out = kavrik::setup::ExpandVariables(text, variables);
    // Every replacement adds at most one variable's text beyond the growth bound.
    std::size_t longest = 0;
    for (const auto& part : parts) longest = part.size() > longest ? part.size() : longest;
    if (out.size() > text.size() + kavrik::setup::kMaxExpansionGrowth + longest) __builtin_trap();
    (void)variables.GetNumber(parts.front(), 16);
    (void)variables.GetBool(parts.front());
    return 0;
}
