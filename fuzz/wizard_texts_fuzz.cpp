// Fuzz target: the texts the wizard reads from the description and shows: font descriptions,
// colours, the language list and licence or readme files.
// Input: [font NUL colour NUL languages NUL] file bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_input.h"
#include "setup/wizard/background_picture.h"
#include "setup/wizard/page_rules.h"
#include "setup/wizard/setup_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kavrik::setup::wizard;
    const auto parts = kavrik::fuzz::SplitInput(data, size, 3);
    const std::string_view file = parts.back();
    const std::string_view font = parts.size() > 1 ? parts[0] : file;
    const FontDescription description = ParseFontDescription(font);
    if (description.face.size() > 31) __builtin_trap();
    if (parts.size() > 2) (void)ColourFromText(parts[1]);
    const std::string_view languages = parts.size() > 3 ? parts[2] : file;
    const auto items = SplitLanguages(languages);
    std::size_t length = 0;
    for (const auto& item : items) length += item.size() + 1;
    if (items.empty() || length > languages.size() + 1) __builtin_trap();
    (void)FirstWithPrefix(items, font);
    // Every byte shows: at most one character per byte, and only line ends are merged.
    if (static_cast<std::size_t>(FileTextForDisplay(file).size()) > file.size()) __builtin_trap();
    return 0;
}
