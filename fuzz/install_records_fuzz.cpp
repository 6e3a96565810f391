// Fuzz target: the readers of the copying job's records (fields, registry data, shortcut
// arguments and desktop-entry quoting) over any bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/desktop_entry.h"
#include "setup/record_fields.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto fields = kavrik::setup::SplitFields(text);
    for (std::size_t i = 0; i < 9; ++i) {
        (void)kavrik::setup::Field(fields, i, kavrik::setup::PastLastField::RepeatLast);
        (void)kavrik::setup::Field(fields, i, kavrik::setup::PastLastField::Empty);
    }
    (void)kavrik::setup::ParseBinaryData(text);
    for (const auto& argument : kavrik::platform::SplitArguments(text)) {
        (void)kavrik::platform::QuoteExecArgument(argument);
    }
    kavrik::platform::ApplicationEntry entry{text, text, {text}, text, text, text, text, text};
    (void)kavrik::platform::DesktopEntryText(entry);
    return 0;
}
