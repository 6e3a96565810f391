// LPDUs, the link-layer units carried in an MPDU: data units and the log-on exchanges. Parsing
// reads only inside the LPDU; a unit too short for its type's fields counts as failing its CRC.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "protocol/link_context.h"

namespace kavrik::protocol {

enum class LpduType {
    NumberedData,         // any even type byte
    UnnumberedData,       // 0x0D
    UnnumberedAckedData,  // 0x1D
    LogonDenied,          // 0x2F
    LogoffRequest,        // 0x3F
    LogonResume,          // 0x4F
    LogonResumeConfirm,   // 0x5F
    LogonRequest,         // 0x8F
    LogonConfirm,         // 0x9F
    LogonDlsRequest,      // 0xBF
    Unknown,              // any other odd type byte
};

struct Lpdu {
    bool valid = false;  // CRC good and long enough for its fields
    LpduType type = LpduType::Unknown;
    std::uint8_t typeByte = 0;
    int rn = 0;                     // numbered data
    int sequence = 0;               // numbered data: U(S)/D(S)
    std::uint32_t icaoAddress = 0;  // log-on types
    int assignedId = 0;             // confirms
    int txw = 0;                    // confirms
    int dr = 0;                     // confirms: D(R)
    int drVector = 0;               // confirms: D(R) vector
    int reason = 0;                 // denied, log-off
    // What goes to the next layer: the BDU, the HFNPDU, or a log-on's HFNPDU tail (may be empty).
    std::span<const std::uint8_t> payload;
};

// Parses an LPDU (type byte, content, CRC). The payload points into the given bytes.
Lpdu ParseLpdu(std::span<const std::uint8_t> bytes);
LpduType ClassifyLpdu(std::uint8_t typeByte);

// Reason texts of the log-on denied and log-off request LPDUs (each ends in a blank).
std::string LogonDeniedReason(int code);
std::string LogoffReason(int code);

}  // namespace kavrik::protocol
