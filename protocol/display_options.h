// The operator's display options: one flag per check box of the main window. Written on the
// window thread, read on the capture thread; each flag is a single atomic word, so a change
// takes effect with the next text printed.
#pragma once

#include <array>
#include <atomic>
#include <cctype>
#include <string_view>

namespace kavrik::protocol {

struct DisplayOptions {
    std::atomic<bool> spdu{false};           // "SPDU ": squitters are printed
    std::atomic<bool> hex{false};            // "HEX": hexadecimal dump of each burst
    std::atomic<bool> pream{false};          // "PREAM": preamble report printed into the text
    std::atomic<bool> mpdu{false};           // "MPDU": MPDU headers
    std::atomic<bool> lpdu{false};           // "LPDU": LPDU headers
    std::atomic<bool> hfnpdu{false};         // "HFNPDU": HFNPDU and ACARS details
    std::atomic<bool> bdu{false};            // "BDU": BDU details
    std::atomic<bool> verb{false};           // "VERB": verbose extra lines
    std::atomic<bool> logToDisk{false};      // "Log to Disk": flushed text goes to the daily log
    std::atomic<bool> airmasterLogs{false};  // "Airmaster Logs"
};

// The options that choose what is printed, by the names the command line, the tests and the
// fuzz targets use. The order is fixed: a fuzz input's first byte holds option i in bit i.
struct DisplayOptionName {
    std::string_view name;
    std::atomic<bool> DisplayOptions::*flag;
};
inline constexpr std::array<DisplayOptionName, 8> kDisplayOptionNames{{
    {"SPDU", &DisplayOptions::spdu},
    {"HEX", &DisplayOptions::hex},
    {"PREAM", &DisplayOptions::pream},
    {"MPDU", &DisplayOptions::mpdu},
    {"LPDU", &DisplayOptions::lpdu},
    {"VERB", &DisplayOptions::verb},
    {"HFNPDU", &DisplayOptions::hfnpdu},
    {"BDU", &DisplayOptions::bdu},
}};

// Turns on the option of that name (any case); false when there is none.
inline bool SetDisplayOption(std::string_view name, DisplayOptions& options) {
    for (const DisplayOptionName& option : kDisplayOptionNames) {
        if (option.name.size() != name.size()) continue;
        bool same = true;
        for (std::size_t i = 0; i < name.size() && same; ++i) {
            same = std::toupper(static_cast<unsigned char>(name[i])) == option.name[i];
        }
        if (same) {
            options.*option.flag = true;
            return true;
        }
    }
    return false;
}

}  // namespace kavrik::protocol
