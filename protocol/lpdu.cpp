/*
 * Turns an LPDU's bytes into an Lpdu. ClassifyLpdu picks the type from the first byte, and
 * MinimumContent says how many content bytes that type's fields need. ParseLpdu checks the CRC and
 * then that length before it reads any field. The reason functions map the code that ParseLpdu
 * stores in reason to display text.
 */
#include "protocol/lpdu.h"

#include <array>

#include "protocol/crc.h"
#include "protocol/printf_text.h"

namespace kavrik::protocol {
namespace {

constexpr std::size_t kCrcBytes = 2;
constexpr std::size_t kIcaoBytes = 3;

// Content bytes that each type's fields need.
std::size_t MinimumContent(LpduType type) {
    switch (type) {
        case LpduType::NumberedData: return 1;
        case LpduType::LogonRequest:
        case LpduType::LogonDlsRequest:
        case LpduType::LogonResume: return kIcaoBytes;
        case LpduType::LogonDenied:
        case LpduType::LogoffRequest: return kIcaoBytes + 1;
        case LpduType::LogonConfirm:
        case LpduType::LogonResumeConfirm: return kIcaoBytes + 4;
        default: return 0;
    }
}

// The three bytes are read little-endian: 0x12 0x34 0x56 gives 0x563412. Callers have already
// checked that there are at least three content bytes.
std::uint32_t Icao(std::span<const std::uint8_t> c) {
    return c[0] | static_cast<std::uint32_t>(c[1]) << 8 | static_cast<std::uint32_t>(c[2]) << 16;
}

}  // namespace

LpduType ClassifyLpdu(std::uint8_t t) {
    // Any even byte is numbered data, so only odd bytes reach the table below.
    if ((t & 1) == 0) return LpduType::NumberedData;
    switch (t) {
        case 0x0D: return LpduType::UnnumberedData;
        case 0x1D: return LpduType::UnnumberedAckedData;
        case 0x2F: return LpduType::LogonDenied;
        case 0x3F: return LpduType::LogoffRequest;
        case 0x4F: return LpduType::LogonResume;
        case 0x5F: return LpduType::LogonResumeConfirm;
        case 0x8F: return LpduType::LogonRequest;
        case 0x9F: return LpduType::LogonConfirm;
        case 0xBF: return LpduType::LogonDlsRequest;
        default: return LpduType::Unknown;
    }
}

Lpdu ParseLpdu(std::span<const std::uint8_t> b) {
    Lpdu l;
    // An LPDU needs at least one type byte and two CRC bytes, and the CRC covers every byte before
    // the last two. On a failure here even the type stays unset.
    if (b.size() < 1 + kCrcBytes || !CheckFrameCrc(b, b.size() - kCrcBytes)) return l;
    l.typeByte = b[0];
    l.type = ClassifyLpdu(b[0]);
    // The content is everything between the type byte and the CRC.
    const std::span<const std::uint8_t> c = b.subspan(1, b.size() - 1 - kCrcBytes);
    // When the content is too short for its fields, type and typeByte stay set but valid stays
    // false, so the unit is treated like a CRC failure.
    if (c.size() < MinimumContent(l.type)) return l;
    l.valid = true;
    switch (l.type) {
        case LpduType::NumberedData:
            // From the first content byte, e.g. 0x52: rn = (0x52 >> 1) & 3 = 1 and sequence = 5.
            // Everything after that byte is payload.
            l.rn = (c[0] >> 1) & 3;
            l.sequence = c[0] >> 4;
            l.payload = c.subspan(1);
            break;
        case LpduType::UnnumberedData:
        case LpduType::UnnumberedAckedData: l.payload = c; break;
        case LpduType::LogonRequest:
        case LpduType::LogonDlsRequest:
        case LpduType::LogonResume:
            l.icaoAddress = Icao(c);
            l.payload = c.subspan(kIcaoBytes);
            break;
        case LpduType::LogonConfirm:
        case LpduType::LogonResumeConfirm:
            l.icaoAddress = Icao(c);
            l.assignedId = c[3];
            l.txw = c[4] & 15;
            l.dr = c[5] >> 3;
            l.drVector = c[6];
            break;
        case LpduType::LogonDenied:
        case LpduType::LogoffRequest:
            l.icaoAddress = Icao(c);
            l.reason = c[3];
            break;
        case LpduType::Unknown: break;
    }
    return l;
}

std::string LogonDeniedReason(int code) {
    switch (code) {
        case 1: return "NO AID AVAILABLE ";
        case 2: return "RLS MODE NOT SUPPORTED ";
        case 3: return "OTHER REASON ";
        default: return "ILLEGAL REASON CODE ";
    }
}

std::string LogoffReason(int code) {
    static constexpr std::array<const char*, 8> kReasons{
        "ILLEGAL REASON CODE ",
        "SYSTEM DISRUPTION TRANSMITTING OUT OF SLOT ",
        "TRANSMITTING IN WRONG SLOT ",
        "RLS PROTOCOL ERROR ",
        "INVALID AID BEING USED ",
        "RLS MODE NOT SUPPORTED ",
        "OTHER REASON ",
        "TEMPORARY TRANSCEIVER SHUTDOWN ",
    };
    // Out-of-range codes, negative ones included, fall back to the first text, e.g. code 9 gives
    // "ILLEGAL REASON CODE ".
    if (code < 0 || code >= static_cast<int>(kReasons.size())) return kReasons[0];
    return kReasons[static_cast<std::size_t>(code)];
}

}  // namespace kavrik::protocol
