// The two payloads shown only by their headers and a hexadecimal dump: the BDU of a numbered
// data LPDU ("BDU") and the reaction HFNPDU ("HFNPDU"). Pure formatters; neither changes state.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace kavrik::protocol {

// "[BDU PQ = %d  M = %d  BSN = %d]" from byte 0, then the dump of the rest. Empty for an empty
// payload (there is no header byte to show).
std::string FormatBdu(std::span<const std::uint8_t> bdu);

// Vendor, reaction, delays, priority, the two length sums and the dump of the data. Fields
// beyond the content read as zero; the dump stops at the end of the content whatever the data
// length says.
std::string FormatReaction(std::span<const std::uint8_t> content);

std::string ReactionVendor(int code);  // with its "\r\n"
std::string ReactionText(int code);    // with its "\r\n", except "%.2X" of an unknown code

}  // namespace kavrik::protocol
