/*
 * Packs field structs and byte spans into HFDL frames bit by bit. Multi-byte integers are written
 * low byte first, and most fields are masked to their width, so out-of-range inputs are truncated
 * rather than rejected. Builders call inward: log-on and numbered-data builders make content that
 * BuildLpdu prefixes with a type byte and closes with WithCrc, and the MPDU builders put those
 * LPDUs after a CRC-closed header of length bytes. System-table data is built on its own, cut into
 * packets by SplitSystemTable and wrapped by BuildSystemTableHfnpdu. The report and ACARS builders
 * go through BuildHfnpdu.
 */
#include "pdu_builders.h"

#include <algorithm>
#include <initializer_list>

#include "protocol/crc.h"

namespace kavrik::pdu {
namespace {

// Keeps only the low 8 bits, so callers can pass shifted wide values and let this drop everything
// higher.
std::uint8_t Byte(std::uint64_t v) { return static_cast<std::uint8_t>(v & 0xFF); }

// Writes the low 24 bits of icao, low byte first, and drops any bits above them: 0xABCDEF gives
// EF, CD, AB.
void AppendIcao(Bytes& b, std::uint32_t icao) {
    b.push_back(Byte(icao));
    b.push_back(Byte(icao >> 8));
    b.push_back(Byte(icao >> 16));
}

// The head bytes followed by the tail.
Bytes Concat(std::initializer_list<std::uint8_t> head, std::span<const std::uint8_t> tail) {
    Bytes b;
    b.reserve(head.size() + tail.size());
    for (const std::uint8_t h : head) b.push_back(h);
    for (const std::uint8_t t : tail) b.push_back(t);
    return b;
}

}  // namespace

// Computes the frame CRC over every byte passed in and appends it low byte first, adding two
// bytes. Anything appended afterwards lies outside the CRC, so the covered bytes must be complete
// before this call.
Bytes WithCrc(Bytes bytes) {
    const std::uint16_t crc = protocol::ComputeFrameCrc(bytes);
    bytes.push_back(Byte(crc));
    bytes.push_back(Byte(crc >> 8u));
    return bytes;
}

// Never truncates: a buffer already at or above size comes back unchanged.
Bytes PadTo(Bytes bytes, std::size_t size) {
    if (bytes.size() < size) bytes.resize(size, 0);
    return bytes;
}

// Starts from 64 zero bytes, so bits that no field sets stay zero; bit 0 of byte 0 is one of them.
Bytes BuildSquitter(const SquitterFields& f) {
    Bytes b(64, 0);
    b[0] = Byte((f.squitterVersion & 7) << 1 | (f.loadFlag & 1) << 4 | (f.iso8208 & 1) << 5 | (f.changeNote & 3) << 6);
    b[1] = Byte((f.groundStationId & 127) | (f.utcSync & 1) << 7);
    b[2] = Byte(f.frameIndex);
    b[3] = Byte((f.frameIndex >> 8 & 15) | (f.frameOffset & 15) << 4);
    // Packs the 24 ack codes two per three bytes, little-endian. Codes 0xABC and 0x123 form the
    // word 0x123ABC, written BC, 3A, 12. Twelve groups fill bytes 4 through 39.
    for (int g = 0; g < 12; ++g) {
        const std::uint32_t v = (f.ackCodes[2 * g] & 0xFFF) | static_cast<std::uint32_t>(f.ackCodes[2 * g + 1] & 0xFFF) << 12;
        b[4 + 3 * g] = Byte(v);
        b[5 + 3 * g] = Byte(v >> 8);
        b[6 + 3 * g] = Byte(v >> 16);
    }
    // The 12 slot-assignment bytes go into bytes 40 to 51 unchanged.
    std::copy(f.slotAssignments.begin(), f.slotAssignments.end(), b.begin() + 40);
    b[52] = Byte(f.lowestPriority);
    b[53] = Byte(f.tableVersion);
    // The 20-bit bitmap straddles nibbles: its low four bits go in the top half of byte 54, and
    // the rest go in bytes 55 and 56.
    b[54] = Byte((f.tableVersion >> 8 & 15) | (f.frequencies & 15) << 4);
    b[55] = Byte(f.frequencies >> 4);
    b[56] = Byte(f.frequencies >> 12);
    b[57] = Byte((f.second.id & 127) | (f.second.utcSync & 1) << 7);
    b[58] = Byte(f.second.frequencies);
    b[59] = Byte(f.second.frequencies >> 8);
    // The third station's id byte crosses a nibble boundary, so it is built whole here and then
    // split between bytes 60 and 61.
    const std::uint32_t third = (f.third.id & 127) | (f.third.utcSync & 1) << 7;
    b[60] = Byte((f.second.frequencies >> 16 & 15) | (third & 15) << 4);
    b[61] = Byte((third >> 4 & 15) | (f.third.frequencies & 15) << 4);
    b[62] = Byte(f.third.frequencies >> 4);
    b[63] = Byte(f.third.frequencies >> 12);
    // The CRC adds two bytes to the 64, giving the 66 the header promises.
    return WithCrc(std::move(b));
}

// The CRC covers the type byte as well as the content.
Bytes BuildLpdu(std::uint8_t type, std::span<const std::uint8_t> content) { return WithCrc(Concat({type}, content)); }

// Clears the low bit of typeByte. The control byte puts rn in bits 1-2 and sequence in bits 4-7,
// so rn 2 and sequence 5 give 0x54.
Bytes BuildNumberedData(int typeByte, int rn, int sequence, std::span<const std::uint8_t> bdu) {
    const Bytes content = Concat({Byte((rn & 3) << 1 | (sequence & 15) << 4)}, bdu);
    return BuildLpdu(Byte(typeByte & 0xFE), content);
}

// The content is the 24-bit ICAO followed by the tail unchanged; an empty tail leaves three
// content bytes.
Bytes BuildLogonRequest(std::uint8_t type, std::uint32_t icao, std::span<const std::uint8_t> tail) {
    Bytes content;
    AppendIcao(content, icao);
    content.insert(content.end(), tail.begin(), tail.end());
    return BuildLpdu(type, content);
}

// txw goes into the low nibble of its byte and dr into bits 3-7 of the next byte; larger values
// lose their high bits.
Bytes BuildLogonConfirm(std::uint8_t type, std::uint32_t icao, std::uint8_t assignedId, int txw, int dr, std::uint8_t drVector) {
    Bytes content;
    AppendIcao(content, icao);
    content.push_back(assignedId);
    content.push_back(Byte(txw & 15));
    content.push_back(Byte((dr & 31) << 3));
    content.push_back(drVector);
    return BuildLpdu(type, content);
}

Bytes BuildLogonDenied(std::uint8_t type, std::uint32_t icao, std::uint8_t reason) {
    Bytes content;
    AppendIcao(content, icao);
    content.push_back(reason);
    return BuildLpdu(type, content);
}

// Byte 0 carries 3 in its low bits and the LPDU count mod 16 in bits 2-5, so a 16th LPDU wraps the
// count to 0.
Bytes BuildDownlinkMpdu(const DownlinkFields& f, const std::vector<Bytes>& lpdus) {
    Bytes b;
    b.push_back(Byte(3 | (lpdus.size() & 15) << 2));
    b.push_back(Byte((f.groundStationId & 127) | (f.utcSync & 1) << 7));
    b.push_back(Byte(f.aircraftId));
    b.push_back(f.slotRequest);
    b.push_back(Byte((f.maxBitRate & 7) | (f.ur & 31) << 3));
    b.push_back(Byte(f.urVector));
    // Each length byte is the LPDU size minus one: LPDUs of 10 and 5 bytes give 9 and 4.
    for (const Bytes& l : lpdus) b.push_back(static_cast<std::uint8_t>(l.size() - 1));
    // The CRC is taken before the LPDUs are appended, so it covers only the header and its length
    // bytes; each LPDU already carries its own CRC from BuildLpdu.
    b = WithCrc(std::move(b));
    for (const Bytes& l : lpdus) b.insert(b.end(), l.begin(), l.end());
    return b;
}

Bytes BuildUplinkMpdu(int groundStationId, int utcSync, const std::vector<UplinkCall>& calls) {
    Bytes b;
    // Bits 4-6 hold the number of calls minus one: three calls give 0x21.
    b.push_back(Byte(1 | ((calls.size() - 1) & 7) << 4));
    b.push_back(Byte((groundStationId & 127) | (utcSync & 1) << 7));
    for (const UplinkCall& c : calls) {
        b.push_back(Byte(c.aircraftId));
        // For each call, maxBitRate goes in bits 1-3 and the call's LPDU count in bits 4-7,
        // followed by one size-minus-one byte per LPDU.
        b.push_back(Byte((c.maxBitRate & 7) << 1 | (c.lpdus.size() & 15) << 4));
        for (const Bytes& l : c.lpdus) b.push_back(static_cast<std::uint8_t>(l.size() - 1));
    }
    b = WithCrc(std::move(b));
    // The LPDU bodies follow the CRC in the same call order as their length bytes, which is how a
    // reader pairs each length with its body.
    for (const UplinkCall& c : calls) {
        for (const Bytes& l : c.lpdus) b.insert(b.end(), l.begin(), l.end());
    }
    return b;
}

Bytes BuildSystemTableData(const std::vector<TableStation>& stations) {
    Bytes b;
    for (const TableStation& s : stations) {
        // A non-negative announcedFrequencies is written in place of the true count while every
        // given entry is still written, so the two can disagree.
        const int count = s.announcedFrequencies >= 0 ? s.announcedFrequencies : static_cast<int>(s.frequencies.size());
        b.push_back(Byte((s.id & 127) | (s.utcSync & 1) << 7));
        const std::uint32_t lat = s.latitude & 0xFFFFF;
        // Longitude is shifted up a nibble so that its low four bits share byte 3 with latitude's
        // top four: lat 0xABCDE and lon 0x12345 give DE, BC, 5A, 34, 12.
        const std::uint32_t lon = (s.longitude & 0xFFFFF) << 4;
        b.push_back(Byte(lat));
        b.push_back(Byte(lat >> 8));
        b.push_back(Byte((lat >> 16 & 15) | (lon & 0xF0)));
        b.push_back(Byte(lon >> 8));
        b.push_back(Byte(lon >> 16));
        // The count keeps five bits, so values above 31 wrap.
        b.push_back(Byte((s.squitterVersion & 7) | (count & 31) << 3));
        for (const TableStation::Frequency& f : s.frequencies) {
            std::uint32_t digits[6];
            // The frequency becomes six decimal digits of 100 Hz units, least significant first,
            // two per byte with the low nibble first. 21937000 Hz is 219370, with digits
            // 0,7,3,9,1,2, giving bytes 70, 93, 21. The sixth digit keeps only two bits, and any
            // seventh digit is dropped.
            std::uint32_t v = f.hz / 100;
            for (std::uint32_t& d : digits) {
                d = v % 10;
                v /= 10;
            }
            b.push_back(Byte(digits[0] | digits[1] << 4));
            b.push_back(Byte(digits[2] | digits[3] << 4));
            b.push_back(Byte(digits[4] | (digits[5] & 3) << 4));
            // The slot goes in the low nibble, making each frequency entry four bytes.
            b.push_back(Byte(f.masterFrameSlot & 15));
        }
    }
    return b;
}

Bytes BuildSystemTablePacket(int sequence, int packets, int version, std::span<const std::uint8_t> data) {
    // Byte 0 packs sequence in the low nibble and packets minus one in the high nibble. The 12-bit
    // version is split so that 0x123 gives bytes 30 and 12.
    return Concat({Byte((sequence & 15) | ((packets - 1) & 15) << 4), Byte((version & 15) << 4), Byte(version >> 4)}, data);
}

std::vector<Bytes> SplitSystemTable(int version, std::span<const std::uint8_t> data, std::size_t chunk) {
    // Ceiling division with a floor of one packet, so empty data still yields one header-only
    // packet; chunk must be nonzero. 250 bytes in chunks of 100 give three packets of 100, 100 and
    // 50 bytes.
    const std::size_t packets = std::max<std::size_t>(1, (data.size() + chunk - 1) / chunk);
    std::vector<Bytes> out;
    for (std::size_t s = 0; s < packets; ++s) {
        const std::size_t at = std::min(data.size(), s * chunk);
        const std::size_t n = std::min(chunk, data.size() - at);
        out.push_back(BuildSystemTablePacket(static_cast<int>(s), static_cast<int>(packets), version, data.subspan(at, n)));
    }
    return out;
}

Bytes BuildSystemTableHfnpdu(std::span<const std::uint8_t> packet) { return Concat({0xFF, 0xD0}, packet); }

Bytes BuildHfnpdu(std::uint8_t first, std::uint8_t second, std::span<const std::uint8_t> content) {
    return Concat({first, second}, content);
}

namespace {

// Writes exactly size bytes: text is cut at size or zero padded up to it.
void AppendText(Bytes& b, std::string_view text, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) b.push_back(i < text.size() ? static_cast<std::uint8_t>(text[i]) : 0);
}

// Writes the low 16 bits, low byte first; a negative v goes in as two's complement, so -1 gives FF
// FF.
void Append16(Bytes& b, int v) {
    b.push_back(Byte(static_cast<std::uint64_t>(v)));
    b.push_back(Byte(static_cast<std::uint64_t>(v) >> 8));
}

// Seven bytes: the same latitude/longitude packing as a table station, then time as 16 bits, so a
// time above 0xFFFF is truncated.
void AppendPosition(Bytes& b, const Position& p) {
    const std::uint32_t lat = p.latitude & 0xFFFFF;
    const std::uint32_t lon = (p.longitude & 0xFFFFF) << 4;
    b.push_back(Byte(lat));
    b.push_back(Byte(lat >> 8));
    b.push_back(Byte((lat >> 16 & 15) | (lon & 0xF0)));
    b.push_back(Byte(lon >> 8));
    b.push_back(Byte(lon >> 16));
    Append16(b, static_cast<int>(p.time));
}

}  // namespace

// Field order is fixed and the sizes sum to 45: flight id 6, position 7, four single bytes, four
// 16-bit counters, two 4-byte arrays, squitter counts of 2 and 1 bytes, two more 4-byte arrays,
// then the reason.
Bytes BuildPerformanceHfnpdu(const PerformanceFields& f) {
    Bytes c;
    AppendText(c, f.flightId, 6);
    AppendPosition(c, f.position);
    c.push_back(Byte(f.version));
    c.push_back(Byte(f.flightLeg));
    c.push_back(Byte((f.stationId & 127) | (f.utcSync & 1) << 7));
    c.push_back(Byte(f.frequency));
    Append16(c, f.previousLegLost);
    Append16(c, f.currentLegLost);
    Append16(c, f.previousLegSecondsDisabled);
    Append16(c, f.currentLegSecondsDisabled);
    c.insert(c.end(), f.mpdusReceivedOk.begin(), f.mpdusReceivedOk.end());
    c.insert(c.end(), f.mpdusReceivedInError.begin(), f.mpdusReceivedInError.end());
    Append16(c, f.squittersReceivedOk);
    c.push_back(Byte(f.squittersReceivedInError));
    c.insert(c.end(), f.mpdusTransmitted.begin(), f.mpdusTransmitted.end());
    c.insert(c.end(), f.mpdusReceivedFirstTime.begin(), f.mpdusReceivedFirstTime.end());
    c.push_back(Byte(f.reason));
    return BuildHfnpdu(0xFF, 0xD1, c);
}

// A null position omits the seven position bytes entirely. Each station then takes six bytes, with
// its two 20-bit bitmaps packed the way table coordinates are.
Bytes BuildFrequencyHfnpdu(std::string_view flightId, const Position* position, const std::vector<FrequencyStation>& stations) {
    Bytes c;
    AppendText(c, flightId, 6);
    if (position) AppendPosition(c, *position);
    for (const FrequencyStation& s : stations) {
        const std::uint32_t propagating = s.propagating & 0xFFFFF;
        const std::uint32_t tuned = (s.tuned & 0xFFFFF) << 4;
        c.push_back(Byte((s.id & 127) | (s.utcSync & 1) << 7));
        c.push_back(Byte(propagating));
        c.push_back(Byte(propagating >> 8));
        c.push_back(Byte((propagating >> 16 & 15) | (tuned & 0xF0)));
        c.push_back(Byte(tuned >> 8));
        c.push_back(Byte(tuned >> 16));
    }
    return BuildHfnpdu(0xFF, 0xD5, c);
}

Bytes BuildAcarsHfnpdu(const AcarsFields& f, bool downlink) {
    Bytes c;
    c.push_back(0x01);
    c.push_back(static_cast<std::uint8_t>(f.mode));
    AppendText(c, f.registration, 7);
    c.push_back(static_cast<std::uint8_t>(f.acknowledgement));
    AppendText(c, f.label, 2);
    c.push_back(static_cast<std::uint8_t>(f.blockId));
    c.push_back(0x02);
    // An uplink skips the message number and flight id and goes straight from STX to the text.
    if (downlink) {
        AppendText(c, f.messageNumber, 4);
        AppendText(c, f.flightId, 6);
    }
    // Passing the text's own size writes it whole, with no truncation or padding.
    AppendText(c, f.text, f.text.size());
    c.push_back(0x03);
    // The check is appended low byte first, followed by one zero byte.
    if (f.blockCheck) {
        // Mode through ETX: everything after SOH.
        const std::uint16_t check = AcarsBlockCheck(std::span(c).subspan(1));
        c.push_back(static_cast<std::uint8_t>(check));
        c.push_back(static_cast<std::uint8_t>(check >> 8));
        c.push_back(0x00);
    } else {
        c.push_back(0x7F);
    }
    return BuildHfnpdu(0xFF, 0xFF, c);
}

std::uint16_t AcarsBlockCheck(std::span<const std::uint8_t> bytes) { return protocol::ComputeAcarsBlockCheck(bytes); }

}  // namespace kavrik::pdu
