// ACARS messages, carried by HFNPDUs of type 0xFF 0xFF: the readable message text handed to the
// live feed and the Airmaster log, the identities a downlink message gives the aircraft table,
// and the raw line shown under "HFNPDU" with control characters spelled out.
//
// Pure functions over bytes the caller owns; DecodeAcarsMessage writes one zero byte into them.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "protocol/aircraft_table.h"
#include "protocol/link_context.h"
#include "protocol/records.h"
#include "protocol/wall_clock.h"

namespace kavrik::protocol {

// Characters the message text holds (a 2048-byte buffer with its NUL); longer texts are cut.
inline constexpr std::size_t kAcarsTextCapacity = 2047;
// Characters the raw line holds (a 10000-byte buffer with its NUL); items that do not fit are cut.
inline constexpr std::size_t kCharacterLineCapacity = 9999;

struct AcarsMessage {
    std::string text;                       // lines end in "\n"; dashes and the local time stamp last
    std::optional<AcarsIdentity> identity;  // downlink messages that carry text (STX at 13)
};

// Decodes the message in the content of an ACARS HFNPDU, whose bytes are already 7-bit. The
// last byte of the content is dropped and overwritten with zero in place. Positions beyond the
// content read as empty. `local` is the computer's local time for the time stamp.
AcarsMessage DecodeAcarsMessage(std::span<std::uint8_t> content, const LinkContext& context, const CalendarTime& local);

// The message's fields for the records, read from the content as received (before the 7-bit
// masking): SOH, mode, registration (7), acknowledgement, label (2), block id, STX, for a
// downlink the message number (4) and flight id (6), the text, ETX, then the block check. Reads
// only inside the content; missing fields are empty and a missing block check fails.
AcarsUnit ReadAcarsUnit(std::span<const std::uint8_t> content, bool downlink);

// Every byte, masked to 7 bits, as itself, a blank, "<NUL>".."<US>", "<DEL>", or a line feed or
// carriage return for 10 and 13; then "\r\n".
std::string FormatCharacterLine(std::span<const std::uint8_t> bytes);

}  // namespace kavrik::protocol
