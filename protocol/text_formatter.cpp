/*
 * Turns a burst's decoded records into frame text, gated by the display options, and hands it to
 * the output sink. PrintBurst runs PrintUnits over every unit and then PrintBurstEnd. PrintUnits
 * picks a formatter by the unit's variant type: squitters and MPDUs format directly, while LPDUs
 * go down through PrintLpdu and PrintHfnpdu to PrintSystemTable. A system-table packet flushes the
 * sink in the middle of a burst, so its header leaves before the rest of the burst's text. Byte
 * ranges stored in the records are clamped to the burst's bytes before any content is read.
 */
#include "protocol/text_formatter.h"

#include <algorithm>
#include <span>
#include <variant>

#include "protocol/acars.h"
#include "protocol/bdu_reaction.h"
#include "protocol/burst_report.h"
#include "protocol/mpdu.h"
#include "protocol/printf_text.h"
#include "protocol/shared_texts.h"
#include "protocol/squitter.h"
#include "protocol/station_data.h"

namespace kavrik::protocol {
namespace {

// A range of the burst's bytes; never beyond them, whatever the range says.
std::span<const std::uint8_t> BytesOf(const BurstRecords& burst, const ByteRange& range) {
    // Clamps the range to the bytes held. With 10 bytes, offset 8 and length 5 give the 2 bytes at
    // 8 and 9, and an offset of 10 or more gives an empty span.
    const std::span<const std::uint8_t> all(burst.bytes);
    if (range.offset >= all.size()) return {};
    return all.subspan(range.offset, std::min(range.length, all.size() - range.offset));
}

// The four counts are printed in index order 0..3 against 1800, 1200, 600 and 300 bps, so the
// RateCounts indices must keep that order.
std::string FormatCounts(const char* heading, const RateCounts& n) {
    return Format("%s\r\n1800 bps = %d\r\n1200 bps = %d\r\n600  bps = %d\r\n300  bps = %d\r\n", heading, n[0], n[1], n[2], n[3]);
}

// Without verbose only the bracketed header line is printed. The verbose lines add the LPDU count,
// station, aircraft, slot request, bit rate and U(R) values.
std::string FormatDownlinkMpdu(const MpduUnit& m, const std::string& clockText, const std::string& slotLabel, bool verbose) {
    std::string text = Format("\r\n[MPDU %s AIR %s SLOT %s]\r\n", clockText.c_str(), m.aircraftLabel.c_str(), slotLabel.c_str());
    if (!verbose) return text;
    text += Format("Nr LPDUs = %d ", m.lpduCount);
    text += Format("Ground station ID %s %s\r\n", m.stationName.c_str(), m.utcSync == 1 ? "SYNCHED" : "NOT SYNCHED");
    text += "Aircraft ID " + FormatAircraftId(m.source.id) + "\r\n";
    // The slot request packs low in bits 0..2 and medium in bits 3..5. Bit 7 takes precedence over
    // bit 6. For example, 0x8A prints NF 10, 0x4B prints high priority 4 (medium 1 plus low 3),
    // and 0x1A prints medium 3 and Low 2.
    const int low = m.slotRequest & 7;
    const int medium = (m.slotRequest >> 3) & 7;
    if ((m.slotRequest & 0x80) != 0) {
        // The mask 127 keeps bits 0..6, so bit 6 and the medium and low fields count toward the NF
        // number here.
        text += Format("NF Slots requested = %d\r\n", m.slotRequest & 127);
    } else if ((m.slotRequest & 0x40) != 0) {
        text += Format("High priority slots requested = %d\r\n", medium + low);
    } else {
        text += Format("Slots Requested medium = %d Low = %d\r\n", medium, low);
    }
    text += FormatMaxBitRate(m.maxBitRate);
    text += Format("U(R) = %d UR(R)vect = %d\r\n", m.ur, m.urVector);
    return text;
}

// An uplink names each addressed aircraft in turn, numbered from 0 in the order of m.destinations.
std::string FormatUplinkMpdu(const MpduUnit& m, const std::string& clockText, const std::string& slotLabel, bool verbose) {
    std::string text = Format("\r\n[MPDU %s GND SLOT %s]\r\n", clockText.c_str(), slotLabel.c_str());
    if (!verbose) return text;
    text += Format("Ground station ID %s %s\r\n", m.stationName.c_str(), m.utcSync == 1 ? "SYNCHED" : "NOT SYNCHED");
    text += Format("NR AIR CALLS %d\r\n", static_cast<int>(m.destinations.size()));
    for (std::size_t k = 0; k < m.destinations.size(); ++k) {
        const MpduDestination& call = m.destinations[k];
        text += Format("AIR CALL %d = ", static_cast<int>(k));
        text += FormatAircraftId(call.party.id);
        text += Format("\r\nLPDUS = %d\r\n", call.lpduCount);
        text += FormatMaxBitRate(call.maxBitRate);
        text += "\r\n";
    }
    return text;
}

// The direction comes from the carrying LPDU, not the HFNPDU; the raw content follows as one
// character line.
std::string FormatAcarsRaw(const LpduUnit& lpdu, const HfnpduUnit& h, std::span<const std::uint8_t> content) {
    const char* label = h.acarsAircraftLabel.c_str();
    std::string t = lpdu.downlink ? Format("[HFNPDU ACARS FM AIR %s TO GND]\r\n", label)
                                  : Format("[HFNPDU ACARS FM GND TO AIR %s]\r\n", label);
    return t + FormatCharacterLine(content);
}

// Rebuilds a packet from the record's three fields only, so the header text never depends on
// whether a table was completed.
void PrintSystemTable(const HfnpduUnit& h, const DisplayOptions& options, OutputSink& sink) {
    if (!h.systemTable) return;
    SystemTablePacket packet;
    packet.packets = h.systemTable->packets;
    packet.sequence = h.systemTable->sequence;
    packet.version = h.systemTable->version;
    sink.Print(FormatSystemTablePacketHeader(packet));
    // Flushing right after the header sends the frame text so far out before any table text is
    // added.
    sink.FlushFrame();
    if (!h.completedTable) return;
    // A table completed without a name table is printed with the built-in default names.
    sink.Print(FormatSystemTable(*h.completedTable, h.completedTableNames ? *h.completedTableNames : DefaultStationNames()));
    // A complete table always reaches the daily log; with "Log to Disk" on, the flush at the end
    // of the burst writes it, so writing it here as well would log it twice.
    if (!options.logToDisk) sink.WriteDailyLog();
}

void PrintHfnpdu(const BurstRecords& burst, const LpduUnit& lpdu, const HfnpduUnit& h, const DisplayOptions& options,
                 OutputSink& sink) {
    // A too-short HFNPDU prints nothing of any type, including a system-table header.
    if (h.tooShort) return;
    const std::span<const std::uint8_t> content = BytesOf(burst, h.content);
    switch (h.type) {
        // System-table packets print whatever options.hfnpdu says; every other HFNPDU type is
        // gated by it.
        case HfnpduType::SystemTable: PrintSystemTable(h, options, sink); break;
        case HfnpduType::PerformanceData:
            if (h.performance && options.hfnpdu) sink.Print(FormatPerformanceData(h, options.verb));
            break;
        case HfnpduType::SystemTableRequest:
            if (options.hfnpdu) sink.Print("[HFNPDU SYSTEM TABLE REQUEST]\r\n");
            break;
        case HfnpduType::FrequencyData:
            if (h.frequencyData && options.hfnpdu) sink.Print(FormatFrequencyData(h, options.verb));
            break;
        case HfnpduType::Reaction:
            if (options.hfnpdu) sink.Print(FormatReaction(content));
            break;
        case HfnpduType::Acars:
            if (options.hfnpdu) sink.Print(FormatAcarsRaw(lpdu, h, content));
            break;
        case HfnpduType::Unknown:
            if (options.hfnpdu) {
                sink.Print("[HFNPDU UNKNOWN FORMAT]\r\n");
                sink.Print(FormatHexDump(content));
            }
            break;
    }
}

void PrintLpdu(const BurstRecords& burst, const LpduUnit& u, const DisplayOptions& options, OutputSink& sink) {
    // A failed CRC prints only a marker, and only when LPDUs are shown; no BDU or HFNPDU text
    // follows.
    if (!u.crcOk) {
        if (options.lpdu) sink.Print("LPDU [CRC FAIL]\r\n");
        return;
    }
    // An unknown type's header shows whatever the options.
    if (u.type == LpduType::Unknown) {
        sink.Print(FormatLpduHeader(u));
        return;
    }
    if (options.lpdu) sink.Print(FormatLpduHeader(u));
    // A BDU's bytes are read through BytesOf, so a range past the burst yields empty output
    // instead of a read beyond it.
    if (u.bdu && options.bdu) sink.Print(FormatBdu(BytesOf(burst, u.bdu->bytes)));
    if (u.hfnpdu) PrintHfnpdu(burst, u, *u.hfnpdu, options, sink);
}

}  // namespace

// With a matching table each value is scaled by 0.001 and labelled, so 8934000 prints as "    8934
// KHz ". Without one the raw number is padded to eight columns with no separator between entries.
std::string FormatFrequencyList(const std::vector<FrequencyRef>& refs, bool tableMatches) {
    std::string text;
    for (const FrequencyRef& ref : refs) {
        const auto frequency = static_cast<double>(ref.value);
        text += tableMatches ? Format("%8.0f KHz ", frequency * 0.001) : Format("%8.0f", frequency);
    }
    return text;
}

std::string FormatSquitter(const SpduUnit& u, const std::string& clockText, bool verbose) {
    // A failed squitter prints only the marker; none of its stations or details are shown.
    if (!u.crcOk) return "[CRC FAIL]\r\n";
    std::string text = Format("%s\r\n", SquitterSummary(u.fields, clockText, u.stationName).c_str());
    for (const SpduStationRecord& s : u.stations) {
        text += Format("%s UTC %s ", s.name.c_str(), s.utcSync ? "LOCKED" : "UNLOCKED");
        // Each station's frequencies use the unit's own tableMatches, captured at decode time,
        // rather than the current table state.
        text += Format("Active freqs (Hz) %s\r\n", FormatFrequencyList(s.freqs, u.tableMatches).c_str());
    }
    text += "\r\n";
    // Verbose details come after the blank line that closes the station list.
    if (verbose) text += FormatSquitterDetails(u.fields, u.ackLabels, u.assignmentLabels);
    return text;
}

std::string FormatMpdu(const MpduUnit& u, const std::string& clockText, const std::string& slotLabel, bool verbose) {
    if (!u.crcOk) return "[CRC FAIL]\r\n";
    return u.downlink ? FormatDownlinkMpdu(u, clockText, slotLabel, verbose) : FormatUplinkMpdu(u, clockText, slotLabel, verbose);
}

// The three data kinds share one direction-dependent header. The log-on and log-off kinds print
// the ICAO as six hex digits, and the reason and assigned ID as two.
std::string FormatLpduHeader(const LpduUnit& l) {
    const char* label = l.aircraftLabel.c_str();
    const auto dataHeader = [&](const char* kind) {
        return l.downlink ? Format("[LPDU %s FM AIR %s TO GND]\r\n", kind, label)
                          : Format("[LPDU %s FM GND TO AIR %s]\r\n", kind, label);
    };
    switch (l.type) {
        case LpduType::NumberedData: return dataHeader("NUMBERED DATA") + Format("RN = %d  U(S)/D(S) = %d\r\n", l.rn, l.sequence);
        case LpduType::UnnumberedData: return dataHeader("UNNUMBERED DATA");
        case LpduType::UnnumberedAckedData: return dataHeader("UNNUMBERED ACKED DATA");
        case LpduType::LogonDenied:
            return Format("[LPDU LOG ON DENIED]\r\nICAO %.6X REASON %.2X %s\r\n", l.icao, l.reason,
                          LogonDeniedReason(l.reason).c_str());
        case LpduType::LogoffRequest:
            return Format("[LPDU LOG OFF REQUEST]\r\nICAO %.6X REASON %.2X %s\r\n", l.icao, l.reason,
                          LogoffReason(l.reason).c_str());
        case LpduType::LogonResume: return Format("[LPDU LOG ON RESUME]\r\nICAO %.6X\r\n", l.icao);
        case LpduType::LogonResumeConfirm:
            return Format("[LPDU LOG ON RESUME CONFIRM]\r\nICAO %.6X AID %.2X ", l.icao, l.assignedId) +
                   Format("TXW = %d D(R) = %d D(R)vect = %d\r\n", l.txw, l.dr, l.drVector);
        case LpduType::LogonRequest: return Format("[LPDU LOG ON REQUEST]\r\nICAO %.6X\r\n", l.icao);
        case LpduType::LogonConfirm:
            return Format("[LPDU LOG ON CONFIRM]\r\nICAO %.6X ID %.2X ", l.icao, l.assignedId) +
                   Format("TXW = %d D(R) = %d D(R)vect = %d\r\n", l.txw, l.dr, l.drVector);
        case LpduType::LogonDlsRequest: return Format("[LPDU LOG ON DLS REQUEST]\r\nICAO %.6X\r\n", l.icao);
        case LpduType::Unknown: return "[LPDU UNKNOWN REQUEST]\r\n";
    }
    // Reached only for a type value outside the listed enumerators.
    return "";
}

// Non-verbose text stops after the time, flight and position line.
std::string FormatPerformanceData(const HfnpduUnit& h, bool verbose) {
    if (!h.performance) return {};
    const PerformanceData& d = *h.performance;
    std::string t = "[HFNPDU PERFORMANCE]\r\n";
    t += Format("%s UTC ", FormatTwoSecondTime(d.time).c_str());
    t += Format(" Flight ID = %s ", d.flightId.c_str());
    t += Format(" LAT %s LON %s \r\n", FormatLatitudeNS(d.latitude).c_str(), FormatLongitudeEW(d.longitude).c_str());
    if (!verbose) return t;
    t += Format("Performance version %d\r\n", d.version);
    t += Format("Flight Leg %d\r\n", d.flightLeg);
    t += Format("GS %s\r\n", h.performanceStationName.c_str());
    t += Format("%s\r\n", d.utcSync ? "SYNCHED TO UTC" : "NOT SYNCHED TO UTC");
    // The frequency is shown in kHz to one decimal only when the table matched and a frequency was
    // resolved. Otherwise the zero-based index is shown plus one, so 0 prints "Frequency 1".
    if (h.tableMatches && !h.performanceFrequency.empty()) {
        t += Format("Frequency %8.1f(KHz)\r\n", static_cast<double>(h.performanceFrequency.front().value) * 0.001);
    } else {
        t += Format("Frequency %d\r\n", d.frequency + 1);
    }
    t += Format("Previous Leg lost count %d\r\n", d.previousLegLost);
    t += Format("Current Leg lost count %d\r\n", d.currentLegLost);
    t += Format("Previous Leg Number of sec disabled %d\r\n", d.previousLegSecondsDisabled);
    t += Format("Current Leg Number of sec disabled %d\r\n", d.currentLegSecondsDisabled);
    t += FormatCounts("Number of MPDUS received O.K", d.mpdusReceivedOk);
    t += FormatCounts("Number of MPDUS received in Error", d.mpdusReceivedInError);
    t += Format("Number of Squitters received O.K = %d\r\n", d.squittersReceivedOk);
    t += Format("Number of Squitters received in Error = %d\r\n", d.squittersReceivedInError);
    t += FormatCounts("Number of MPDUS transmitted", d.mpdusTransmitted);
    t += FormatCounts("Number of MPDUS received first time", d.mpdusReceivedFirstTime);
    t += "Reason for last frequency change = " + FrequencyChangeReason(d.reason) + "\r\n\r\n";
    return t;
}

// Time and position are printed only when the record has a position; the flight ID is always
// printed.
std::string FormatFrequencyData(const HfnpduUnit& h, bool verbose) {
    if (!h.frequencyData) return {};
    const FrequencyData& d = *h.frequencyData;
    std::string t = "[HFNPDU FREQUENCY DATA]\r\n";
    if (d.hasPosition) t += Format("%s UTC ", FormatTwoSecondTime(d.time).c_str());
    t += Format(" Flight ID = %s ", d.flightId.c_str());
    if (d.hasPosition) {
        t += Format(" LAT %s LON %s \r\n", FormatLatitudeNS(d.latitude).c_str(), FormatLongitudeEW(d.longitude).c_str());
    }
    if (!verbose) return t;
    // A negative entryCount yields no lines, and the count never exceeds the resolved stations.
    // For example, entryCount 5 with 3 stations prints 3 entries, which keeps d.entries[i] and
    // h.frequencyStations[i] paired.
    const std::size_t count = std::min(static_cast<std::size_t>(std::max(d.entryCount, 0)), h.frequencyStations.size());
    for (std::size_t i = 0; i < count; ++i) {
        const FrequencyEntry& e = d.entries[i];
        const FrequencyDataStation& s = h.frequencyStations[i];
        t += Format("GS ID %d %s UTC %s\r\n", e.stationId, s.name.c_str(), e.utcSync ? "LOCKED" : "NOT LOCKED");
        t += Format("Propagating frequencies %s\r\n", FormatFrequencyList(s.heard, h.tableMatches).c_str());
        t += Format("Tuned frequencies %s\r\n", FormatFrequencyList(s.listening, h.tableMatches).c_str());
    }
    return t;
}

void PrintUnits(const BurstRecords& burst, std::size_t from, std::size_t to, const DisplayOptions& options, OutputSink& sink) {
    // The preamble is tied to from == 0, so a burst printed in several calls shows it once.
    if (from == 0 && options.pream) {
        sink.Print(burst.preambleReport);
        sink.Print("\r\n");
    }
    // Clamping to keeps an oversized end from indexing past the units; a from at or beyond to
    // prints no units.
    to = std::min(to, burst.units.size());
    for (std::size_t i = from; i < to; ++i) {
        const UnitRecord& unit = burst.units[i];
        if (const auto* spdu = std::get_if<SpduUnit>(&unit)) {
            if (options.spdu) sink.Print(FormatSquitter(*spdu, burst.clockText, options.verb));
        } else if (const auto* mpdu = std::get_if<MpduUnit>(&unit)) {
            if (options.mpdu) sink.Print(FormatMpdu(*mpdu, burst.clockText, burst.slotLabel, options.verb));
        } else if (const auto* lpdu = std::get_if<LpduUnit>(&unit)) {
            // LPDUs are passed on unconditionally because PrintLpdu applies the LPDU, BDU and
            // HFNPDU options itself.
            PrintLpdu(burst, *lpdu, options, sink);
        }
    }
}

void PrintBurstEnd(const BurstRecords& burst, const DisplayOptions& options, OutputSink& sink) {
    // The hex dump covers every byte of the burst and comes before the final flush.
    if (options.hex) sink.Print(FormatHexDump(burst.bytes));
    sink.FlushFrame();
}

void PrintBurst(const BurstRecords& burst, const DisplayOptions& options, OutputSink& sink) {
    PrintUnits(burst, 0, burst.units.size(), options, sink);
    PrintBurstEnd(burst, options, sink);
}

// Takes the same path as a system-table HFNPDU inside a burst, including its flush and daily-log
// write.
void PrintSystemTablePacket(const HfnpduUnit& unit, const DisplayOptions& options, OutputSink& sink) {
    PrintSystemTable(unit, options, sink);
}

}  // namespace kavrik::protocol
