/*
 * Formats a burst data unit and a reaction message as lines ending in CR LF. Both read only inside
 * the given bytes and pass the trailing data to FormatHexDump.
 */
#include "protocol/bdu_reaction.h"

#include <algorithm>
#include <array>

#include "protocol/burst_report.h"
#include "protocol/printf_text.h"

namespace kavrik::protocol {
namespace {

constexpr std::size_t kReactionData = 10;

}  // namespace

std::string FormatBdu(std::span<const std::uint8_t> bdu) {
    if (bdu.empty()) return {};
    const int b = bdu[0];
    // The first byte packs PQ in bits 0 to 3, M in bit 4 and BSN in bits 5 to 7, so 0xA7 gives PQ
    // 7, M 0 and BSN 5.
    return Format("[BDU PQ = %d  M = %d  BSN = %d]\r\n", b & 15, b >> 4 & 1, b >> 5 & 7) + FormatHexDump(bdu.subspan(1));
}

std::string ReactionVendor(int code) {
    static constexpr std::array<const char*, 4> kVendors = {"Vendor Not Specified\r\n", "Allied Signal\r\n", "ARINC\r\n",
                                                            "Rockwell Collins\r\n"};
    // Codes outside 0 to 3 give Invalid.
    if (code < 0 || code >= static_cast<int>(kVendors.size())) return "Invalid\r\n";
    return kVendors[static_cast<std::size_t>(code)];
}

std::string ReactionText(int code) {
    switch (code) {
        case 0: return "Do Nothing\r\n";
        case 1: return "Purge Queue\r\n";
        case 2: return "Execute Queue\r\n";
        case 3: return "Echo Downlink Packet Request\r\n";
        case 4: return "Default Downlink Packet Request\r\n";
        case 5: return "Report Downlink Packet Request\r\n";
        case 128: return "Echo Downlink\r\n";
        case 129: return "Default Downlink\r\n";
        case 130: return "Report Downlink\r\n";
        // Any other code gives two hex digits with no line end; for example, 6 gives 06.
        default: return Format("%.2X", code);
    }
}

std::string FormatReaction(std::span<const std::uint8_t> c) {
    // Bytes past the end read as 0, so a short reaction still formats every line.
    const auto at = [&](std::size_t i) -> int { return i < c.size() ? c[i] : 0; };
    const int dataLength = at(8) + at(9);
    std::string t = "Vendor = " + ReactionVendor(at(1));
    t += "Reaction = " + ReactionText(at(2));
    t += Format("Frame Delay %d\r\n", at(3));
    t += Format("Slot Delay %d\r\n", at(4));
    t += Format("Priority %d\r\n", at(5));
    t += Format("Reaction Length %d\r\n", at(6) + at(7));
    t += Format("Data Length %d\r\n", dataLength);
    const std::size_t from = std::min(kReactionData, c.size());
    // The dump starts at byte 10 and holds only bytes that are present: with 12 bytes and a data
    // length of 5, it shows bytes 10 and 11.
    const std::size_t count = std::min(static_cast<std::size_t>(dataLength), c.size() - from);
    return t + FormatHexDump(c.subspan(from, count));
}

}  // namespace kavrik::protocol
