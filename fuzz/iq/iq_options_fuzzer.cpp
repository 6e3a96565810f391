// Any text through the wideband input's option parsers: each gives values or a reason.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/iq/iq_format.h"
#include "platform/iq/iq_options.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kavrik::iq;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    // Clearing the message after each parser keeps a stale reason from covering a later parser
    // that refuses without one.
    const auto check = [&](bool parsed) {
        if (!parsed && error.empty()) std::abort();  // a refusal always says why
        error.clear();
    };
    check(ParseKeyValues(text, error).has_value());
    if (const auto gains = ParseGainElements(text, error)) {
        // Every accepted gain element needs a name and a finite decibel value.
        for (const auto& [name, db] : *gains)
            if (name.empty() || !std::isfinite(db)) std::abort();
    } else {
        check(false);
    }
    if (const auto channels = ParseChannelList(text, error)) {
        // The negated range test also rejects NaN, which fails both comparisons.
        for (const double hz : *channels)
            if (!(hz >= 1000.0 && hz <= 1e10)) std::abort();
    } else {
        check(false);
    }
    check(ParseNumber(text, error).has_value());
    // These results are not checked; only a crash or sanitizer report counts.
    ParseSampleFormat(text);
    FormatFromFileName(text);
    return 0;
}
