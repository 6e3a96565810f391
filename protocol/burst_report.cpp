/*
 * Formats what is known about a burst apart from its content: the preamble line, the slot label of
 * an MPDU header and the hexadecimal dump. BurstReport keeps the mode of the last preamble and the
 * slot set afterwards, and BurstSlotLabel combines the two, so both ReportPreamble and
 * SetBurstSlot must come before the label is asked for.
 */
#include "protocol/burst_report.h"

#include <algorithm>
#include <array>

#include "modem/burst_mode.h"
#include "protocol/text_format.h"

namespace kavrik::protocol {
namespace {

constexpr int kHexRowBytes = 15;

constexpr std::array<const char*, modem::kModeCount> kSlotFormats{"%d 1800 BPS ",    "%d,%d 1800 BPS ", "%d 1200 BPS ",
                                                                  "%d,%d 1200 BPS ", "%d 600 BPS ",     "%d,%d 600 BPS ",
                                                                  "%d 300 BPS ",     "%d,%d 300 BPS"};

// A mode outside 0..kModeCount-1 falls back to 0, so mode -1, say, is formatted as mode 0 instead
// of indexing past the tables.
int ModeIndex(int mode) { return (mode >= 0 && mode < modem::kModeCount) ? mode : 0; }

// Only ASCII letters and digits are shown as themselves, each followed by a blank; a dot takes a
// single column.
bool IsLetterOrDigit(std::uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

}  // namespace

std::string FormatPreambleReport(const modem::PreambleReport& report) {
    const std::string error = Format("%f", report.frequencyErrorHz);
    // The mode text is a string_view, which need not end in a null byte, so it is passed with its
    // length through %.*s.
    const std::string_view modeText = modem::kBurstModes[ModeIndex(report.mode)].text;
    return Format("Preamble %.*s FREQ ERR %s Hz Errors %d", static_cast<int>(modeText.size()), modeText.data(), error.c_str(),
                  report.errors);
}

std::string FormatBurstSlot(int mode, int slot) {
    // A long interleaver (odd mode) occupies two slots.
    const int m = ModeIndex(mode);
    // Mode 1 with slot 4 gives "4,5 1800 BPS ".
    if (m % 2 == 1) return Format(kSlotFormats[m], slot, slot + 1);
    return Format(kSlotFormats[m], slot);
}

std::string FormatHexDump(std::span<const std::uint8_t> bytes) {
    std::string text;
    const std::size_t n = bytes.size();
    // The bound n + 15 adds one row past the data: for 30 bytes, i takes 0, 15 and 30, and the
    // last row has a count of 0, so it holds only blanks and the line end.
    for (std::size_t i = 0; i < n + kHexRowBytes; i += kHexRowBytes) {
        const std::size_t end = std::min(i + kHexRowBytes, n);
        const std::size_t count = end > i ? end - i : 0;
        for (std::size_t k = i; k < i + count; ++k) text += Format("%.2X ", bytes[k]);
        text.append(kHexRowBytes - count, ' ');
        text.append(4, ' ');
        for (std::size_t k = i; k < i + count; ++k) {
            if (IsLetterOrDigit(bytes[k])) {
                text += static_cast<char>(bytes[k]);
                text += ' ';
            } else {
                text += '.';
            }
        }
        text += "\r\n";
    }
    return text;
}

void BurstReport::ReportPreamble(const modem::PreambleReport& report) {
    burstMode_ = ModeIndex(report.mode);
    preambleReport_ = FormatPreambleReport(report);
}

}  // namespace kavrik::protocol
