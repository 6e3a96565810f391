// The operator's display options: one flag per check box of the main window. Written on the
// window thread, read on the capture thread; each flag is a single atomic word, so a change
// takes effect with the next text printed.
#pragma once

#include <atomic>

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

}  // namespace kavrik::protocol
