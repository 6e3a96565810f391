/*
 * Turns the content of an ACARS HFNPDU into three results: the readable text, the record fields
 * with their block check, and the raw line. DecodeAcarsMessage builds its text through a
 * MessageText, which caps it the way a fixed C buffer would. DecodeAcarsMessage reads bytes that
 * are already 7-bit and writes a zero over the last one. ReadAcarsUnit masks each byte itself and
 * leaves the span as it is. The functions share nothing but the header offsets below.
 */
#include "protocol/acars.h"

#include <algorithm>
#include <array>

#include "protocol/crc.h"
#include "protocol/printf_text.h"

namespace kavrik::protocol {
namespace {

constexpr std::uint8_t kStx = 0x02;
constexpr std::uint8_t kEtx = 0x03;
constexpr std::uint8_t kEtb = 0x17;
constexpr std::size_t kRegistration = 2, kRegistrationLength = 7;
// A downlink puts a message number and flight id between its STX and its text, so its text starts
// at 24 while an uplink's scan starts at 13.
constexpr std::size_t kDownlinkStx = 13;
constexpr std::size_t kMessageNumber = 14, kMessageNumberLength = 4;
constexpr std::size_t kFlightId = 18, kFlightIdLength = 6;
constexpr std::size_t kDownlinkText = 24;
// The uplink scan starts on byte 13 itself, so the STX expected there is what turns printing on.
constexpr std::size_t kUplinkText = 13;

// The message text as a C string buffer would grow: each piece is appended up to its first
// zero byte, and nothing beyond the buffer's capacity.
class MessageText {
public:
    void Append(std::string_view piece) {
        const std::size_t nul = piece.find('\0');
        if (nul != std::string_view::npos) piece = piece.substr(0, nul);
        // The subtraction never wraps, because text_ only grows here and never past the capacity;
        // once it is full, each later piece appends nothing.
        text_.append(piece.substr(0, kAcarsTextCapacity - text_.size()));
    }
    void AppendChar(std::uint8_t c) { Append(std::string_view(reinterpret_cast<const char*>(&c), 1)); }
    std::string Take() { return std::move(text_); }

private:
    std::string text_;
};

}  // namespace

AcarsMessage DecodeAcarsMessage(std::span<std::uint8_t> p, const LinkContext& context, const CalendarTime& local) {
    AcarsMessage message;
    // Empty content gives an empty text and no identity; the zero written below needs at least one
    // byte.
    if (p.empty()) return message;
    const std::size_t length = p.size() - 1;
    // The last byte is dropped: 30 bytes give a length of 29, and byte 29 becomes zero and is
    // never read by at() or by the scan.
    p[length] = 0;
    // Reads past the kept bytes give zero, and field() skips zeros, so a short message yields
    // short or empty fields instead of reads outside the span.
    const auto at = [&](std::size_t i) -> std::uint8_t { return i < length ? p[i] : 0; };
    const auto field = [&](std::size_t from, std::size_t count) {
        std::string s;
        for (std::size_t i = from; i < from + count; ++i)
            if (at(i) != 0) s += static_cast<char>(at(i));
        return s;
    };

    MessageText text;
    text.Append(Format(" ACARS mode: %c  Aircraft reg: ", at(1)));
    const std::string registration = field(kRegistration, kRegistrationLength);
    text.Append(registration);
    text.Append("\n");
    text.Append("Message label: ");
    text.AppendChar(at(10));
    text.Append(Format("%c  ", at(11)));

    // A downlink without an STX at 13 leaves scanFrom at length, so the loop runs no times, and no
    // content or identity comes out.
    std::size_t scanFrom = length;
    bool printing = false;
    if (context.direction == 1) {
        text.Append(Format("Block id: %c  ", at(12)));
        if (at(kDownlinkStx) == kStx) {
            text.Append("Msg. no: ");
            text.Append(field(kMessageNumber, kMessageNumberLength));
            text.Append("\n");
            text.Append("Flight id: ");
            const std::string flightId = field(kFlightId, kFlightIdLength);
            text.Append(flightId);
            message.identity =
                AcarsIdentity{context.groundStationId, context.aircraftId, flightId, registration, context.channel};
            text.Append("\n");
            text.Append("Message content:-\n");
            // Printing is already on here, because the STX at 13 was checked above and the scan
            // starts after the flight id.
            scanFrom = kDownlinkText;
            printing = true;
        }
    } else {
        text.Append(Format("Block id: %c  [Uplink]\n", at(12)));
        text.Append("Message content:-\n");
        scanFrom = kUplinkText;
    }
    // Each STX opens a printed stretch, and each ETX or ETB closes it with a line feed. Bytes
    // outside a stretch are dropped, and a zero inside one adds nothing because Append stops at
    // it.
    for (std::size_t i = scanFrom; i < length; ++i) {
        const std::uint8_t c = p[i];
        if (c == kStx) {
            printing = true;
        } else if (c == kEtx || c == kEtb) {
            text.Append("\n");
            printing = false;
        } else if (printing) {
            text.AppendChar(c);
        }
    }
    text.Append(std::string(58, '-'));
    text.Append(
        Format("[%02d/%02d/%04d %02d:%02d]\n", local.day, local.month, local.year, local.hour, local.minute).substr(0, 40));
    message.text = text.Take();
    return message;
}

std::string FormatCharacterLine(std::span<const std::uint8_t> bytes) {
    static constexpr std::array<const char*, 32> kControls = {
        "<NUL>", "<SOH>", "<STX>", "<ETX>", "<EOT>", "<ENQ>", "<ACK>", "<BEL>", "<BS>",  "<HT>",  "\n",
        "<VT>",  "<FF>",  "\r",    "<SO>",  "<SI>",  "<DLE>", "<DC1>", "<DC2>", "<DC3>", "<DC4>", "<NAK>",
        "<SYN>", "<ETB>", "<CAN>", "<EM>",  "<SUB>", "<ESC>", "<FS>",  "<GS>",  "<RS>",  "<US>"};
    std::string line;
    for (const std::uint8_t byte : bytes) {
        // Only 7 bits count, so 0x8D shows as a carriage return like 0x0D, and 0xC1 shows as A.
        const std::uint8_t b = byte & 0x7F;
        std::string_view item;
        char plain = static_cast<char>(b);
        if (b < kControls.size())
            item = kControls[b];
        else if (b == 127)
            item = "<DEL>";
        else
            item = std::string_view(&plain, 1);
        // The first item that does not fit ends the line, even if a later, shorter one would fit.
        // The closing CR LF goes beyond the cap, so the result can reach 10001 characters.
        if (line.size() + item.size() > kCharacterLineCapacity) break;
        line += item;
    }
    return line + "\r\n";
}

AcarsUnit ReadAcarsUnit(std::span<const std::uint8_t> content, bool downlink) {
    AcarsUnit unit;
    unit.downlink = downlink;
    const auto text = [&](std::size_t from, std::size_t count) {
        std::string t;
        for (std::size_t i = from; i < from + count && i < content.size(); ++i) t += static_cast<char>(content[i] & 0x7F);
        return t;
    };
    const auto at = [&](std::size_t i) { return i < content.size() ? static_cast<char>(content[i] & 0x7F) : '\0'; };
    unit.mode = at(1);
    unit.registration = text(2, 7);
    unit.acknowledgement = at(9);
    unit.label = text(10, 2);
    unit.blockId = at(12);
    // The end of the message: the first ETX (or ETB) after the header.
    std::size_t end = 13;
    while (end < content.size() && (content[end] & 0x7F) != kEtx && (content[end] & 0x7F) != kEtb) ++end;
    // Without an ETX or ETB, the unit keeps only its header fields and complete is not set.
    if (end >= content.size()) return unit;
    unit.complete = true;
    // Here end is at least 13 and inside the content, so content[13] exists; when end is 13 that
    // byte is the ETX, and no text is read.
    if ((content[13] & 0x7F) == kStx) {
        std::size_t textFrom = 14;
        if (downlink) {
            // The counts stop at the ETX: with end at 16 the message number is bytes 14 and 15,
            // and with end at or before 18 the flight id is empty.
            unit.messageNumber = text(14, std::min<std::size_t>(4, end > 14 ? end - 14 : 0));
            unit.flightId = text(18, std::min<std::size_t>(6, end > 18 ? end - 18 : 0));
            textFrom = 24;
        }
        if (textFrom < end) unit.text = text(textFrom, end - textFrom);
    }
    // Both check bytes must follow the ETX, low byte first. The check covers the unmasked bytes 1
    // through end, from the mode to the ETX inclusive, so with end at 40 it covers 40 bytes.
    if (end + 2 < content.size()) {
        const std::uint16_t sent = static_cast<std::uint16_t>(content[end + 1] | content[end + 2] << 8);
        unit.blockCheckOk = sent == ComputeAcarsBlockCheck(content.subspan(1, end));
    }
    return unit;
}

}  // namespace kavrik::protocol
