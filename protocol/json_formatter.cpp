/*
 * Builds one compact JSON line for each CRC-good unit of a decoded burst. Each line wraps the
 * unit's body in a shared "hfdl" envelope with the application, time, station, frequency, bit
 * rate, levels and slot. The helpers mirror the unit variants: SpduJson, MpduJson and LpduJson,
 * where LpduJson nests HfnpduJson, which nests the ACARS and system-table bodies. Ground-station
 * names come from the context's id-to-name map. ordered_json keeps keys in the order they are
 * inserted, which fixes the field order of every line.
 */
#include "protocol/json_formatter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <numbers>

#include <nlohmann/json.hpp>

#include "protocol/coded_angle.h"

namespace kavrik::protocol {
namespace {

using Json = nlohmann::ordered_json;

// For example, Rounded(-12.3456789, 1e6) gives -12.345679.
double Rounded(double value, double scale) { return std::round(value * scale) / scale; }

using Names = std::map<int, std::string>;

// An aircraft whose ICAO address is 0 gets no ac_info. A ground station gets a name only when the
// map holds a non-empty one for its id.
Json PartyJson(const Party& party, const Names& names) {
    Json j;
    j["type"] = party.aircraft ? "Aircraft" : "Ground station";
    j["id"] = party.id;
    if (party.aircraft && party.icao != 0) j["ac_info"] = Json{{"icao", IcaoText(IcaoAddressOnAir(party.icao))}};
    if (!party.aircraft) {
        if (const auto it = names.find(party.id); it != names.end() && !it->second.empty()) j["name"] = it->second;
    }
    return j;
}

// Builds a ground-station party for the id so that it goes through PartyJson's name lookup.
Json GroundJson(int id, const Names& names) { return PartyJson(Party{false, id, 0}, names); }

Json FrequenciesJson(const std::vector<FrequencyRef>& refs) {
    Json list = Json::array();
    for (const FrequencyRef& f : refs) {
        Json j{{"id", f.id}};
        // A frequency of zero or below means it is unknown, so only the id is written.
        if (f.khz > 0.0) j["freq"] = f.khz;
        list.push_back(std::move(j));
    }
    return list;
}

Json PositionJson(std::uint32_t latitude, std::uint32_t longitude) {
    // Both coordinates are rounded to six decimal places of a degree.
    return Json{{"lat", Rounded(CodedAngleDegrees(latitude), 1e6)}, {"lon", Rounded(CodedAngleDegrees(longitude), 1e6)}};
}

Json TimeJson(std::uint32_t twoSecondUnits) {
    const std::int64_t s = 2 * static_cast<std::int64_t>(twoSecondUnits);
    // For example, 1800 units give hour 1, min 0, sec 0.
    return Json{{"hour", s / 3600}, {"min", s % 3600 / 60}, {"sec", s % 60}};
}

// Counts come in the order 1800, 1200, 600, 300 bit/s.
Json RateCountsJson(const RateCounts& c) {
    // The keys are inserted from the slowest rate up, so they appear in that order even though the
    // array holds the fastest rate first.
    return Json{{"300bps", c[3]}, {"600bps", c[2]}, {"1200bps", c[1]}, {"1800bps", c[0]}};
}

const char* ChangeNoteName(int code) {
    // Consumers match on these texts: they are the established format's, which names codes 1
    // and 2 the other way round from the text output's FREQ CHANGE and CHAN DOWN.
    static constexpr std::array<const char*, 4> kNames{"None", "Channel down", "Upcoming frequency change",
                                                       "Ground station down"};
    // Masking with 3 maps any code into the table. For example, 5 maps to 1, "Channel down".
    return kNames[static_cast<std::size_t>(code & 3)];
}

const char* FrequencyChangeCause(int code) {
    static constexpr std::array<const char*, 9> kCauses{
        "First freq. search in this flight leg", "Too many NACKs",      "Squitters no longer received", "HFDL disabled",
        "Ground station frequency change",       "Ground station down", "Poor uplink quality",          "No change",
        "Frequency change on the ground",
    };
    // Codes outside 0..8 get the text "unknown" instead of indexing past the table.
    if (code < 0 || code >= static_cast<int>(kCauses.size())) return "unknown";
    return kCauses[static_cast<std::size_t>(code)];
}

const char* LpduTypeName(LpduType type) {
    switch (type) {
        case LpduType::UnnumberedData: return "Unnumbered data";
        case LpduType::UnnumberedAckedData: return "Unnumbered ack'ed data";
        case LpduType::LogonDenied: return "Logon denied";
        case LpduType::LogoffRequest: return "Logoff request";
        case LpduType::LogonResume: return "Logon resume";
        case LpduType::LogonResumeConfirm: return "Logon resume confirm";
        case LpduType::LogonRequest: return "Logon request (normal)";
        case LpduType::LogonConfirm: return "Logon confirm";
        case LpduType::LogonDlsRequest: return "Logon request (DLS)";
        case LpduType::NumberedData:
        case LpduType::Unknown: break;
    }
    // NumberedData, Unknown and any value outside the switch reach this line.
    return "unknown";
}

const char* HfnpduTypeName(HfnpduType type) {
    switch (type) {
        case HfnpduType::SystemTable: return "System table (partial)";
        case HfnpduType::PerformanceData: return "Performance data";
        case HfnpduType::SystemTableRequest: return "System table request";
        case HfnpduType::FrequencyData: return "Frequency data";
        case HfnpduType::Reaction: return "Delayed echo";
        case HfnpduType::Acars: return "Enveloped data";
        case HfnpduType::Unknown: break;
    }
    return "unknown";
}

// The label "_" DEL (a message with no information) is known to consumers as "_d".
std::string AcarsLabel(const std::string& label) {
    if (label.size() == 2 && label[0] == '_' && label[1] == '\x7F') return "_d";
    return label;
}

Json AcarsJson(const AcarsUnit& a) {
    // Aggregators refuse an ACARS object without its fields, so a message whose block check
    // fails still has them, with crc_ok false; only a message with no end is an error.
    Json j{{"err", !a.complete}, {"crc_ok", a.blockCheckOk}, {"more", false}};
    j["reg"] = a.registration;
    j["mode"] = std::string(1, a.mode);
    j["label"] = AcarsLabel(a.label);
    j["blk_id"] = std::string(1, a.blockId);
    // The byte 0x15 is shown as "!", and any other byte as its own character.
    j["ack"] = a.acknowledgement == 0x15 ? std::string("!") : std::string(1, a.acknowledgement);
    if (a.downlink) {
        j["flight"] = a.flightId;
        // The first three characters are the message number and the rest is the sequence. "M01A"
        // gives "M01" and "A", and a shorter text is kept whole with an empty sequence.
        j["msg_num"] = a.messageNumber.substr(0, 3);
        j["msg_num_seq"] = a.messageNumber.size() > 3 ? a.messageNumber.substr(3) : std::string();
    }
    j["msg_text"] = a.text;
    return j;
}

Json SystemTableJson(const ReceivedSystemTable& received) {
    const SystemTable& t = received.table;
    Json stations = Json::array();
    for (int r = 0; r < t.RecordsInUse(); ++r) {
        const StationRecord& s = t.records[static_cast<std::size_t>(r)];
        Json freqs = Json::array();
        // Only the frequencies actually read for this record are listed, clamped to
        // 0..kStationFrequencies.
        const int count = std::clamp(received.frequenciesRead[static_cast<std::size_t>(r)], 0, kStationFrequencies);
        for (int f = 0; f < count; ++f) {
            const StationFrequency& sf = s.frequencies[static_cast<std::size_t>(f)];
            freqs.push_back(Json{{"freq", sf.hz}, {"master_frame_slot", sf.masterFrameSlot}});
        }
        stations.push_back(
            Json{{"id", s.id},
                 {"utc_sync", s.utcSync != 0},
                 {"location", PositionJson(static_cast<std::uint32_t>(s.latitude), static_cast<std::uint32_t>(s.longitude))},
                 {"spdu_version", s.squitterVersion},
                 {"freqs", std::move(freqs)}});
    }
    return Json{{"err", false}, {"version", t.version}, {"ground_stations", std::move(stations)}};
}

Json HfnpduJson(const HfnpduUnit& h, const Names& names) {
    // A unit that failed to decode gets only the error flag.
    if (!h.ok) return Json{{"err", true}};
    Json j{{"err", false}, {"type", Json{{"id", h.typeByte}, {"name", HfnpduTypeName(h.type)}}}};
    if (h.systemTable) {
        j["version"] = h.systemTable->version;
        // The sequence counts from 0 and part_num from 1, so sequence 0 is written as part 1.
        j["systable_partial"] = Json{{"part_num", h.systemTable->sequence + 1}, {"parts_cnt", h.systemTable->packets}};
    }
    if (h.completedTable) j["systable_complete"] = SystemTableJson(*h.completedTable);
    if (h.performance) {
        const PerformanceData& d = *h.performance;
        j["version"] = d.version;
        j["flight_id"] = d.flightId;
        j["pos"] = PositionJson(d.latitude, d.longitude);
        j["time"] = TimeJson(d.time);
        j["flight_leg_num"] = d.flightLeg;
        j["gs"] = GroundJson(d.stationId, names);
        j["frequency"] = FrequenciesJson(h.performanceFrequency).at(0);
        j["freq_search_cnt"] = Json{{"cur_leg", d.currentLegLost}, {"prev_leg", d.previousLegLost}};
        j["hfdl_disabled_duration"] = Json{{"this_leg", d.currentLegSecondsDisabled}, {"prev_leg", d.previousLegSecondsDisabled}};
        j["pdu_stats"] = Json{{"mpdus_rx_ok_cnt", RateCountsJson(d.mpdusReceivedOk)},
                              {"mpdus_rx_err_cnt", RateCountsJson(d.mpdusReceivedInError)},
                              {"mpdus_tx_cnt", RateCountsJson(d.mpdusTransmitted)},
                              {"mpdus_delivered_cnt", RateCountsJson(d.mpdusReceivedFirstTime)},
                              {"spdus_rx_ok_cnt", d.squittersReceivedOk},
                              {"spdus_missed_cnt", d.squittersReceivedInError}};
        j["last_freq_change_cause"] = Json{{"code", d.reason}, {"descr", FrequencyChangeCause(d.reason)}};
    }
    if (h.frequencyData) {
        const FrequencyData& d = *h.frequencyData;
        j["flight_id"] = d.flightId;
        // The position is written only when the report held one. The time is written regardless,
        // so a report without a position shows 0:0:0.
        if (d.hasPosition) j["pos"] = PositionJson(d.latitude, d.longitude);
        j["utc_time"] = TimeJson(d.time);
        Json stations = Json::array();
        for (const FrequencyDataStation& s : h.frequencyStations) {
            stations.push_back(Json{{"gs", GroundJson(s.id, names)},
                                    {"listening_on_freqs", FrequenciesJson(s.listening)},
                                    {"heard_on_freqs", FrequenciesJson(s.heard)}});
        }
        j["freq_data"] = std::move(stations);
    }
    if (h.acars) j["acars"] = AcarsJson(*h.acars);
    return j;
}

Json SpduJson(const SpduUnit& u, const Names& names) {
    const SquitterRecord& r = u.fields;
    Json j{{"err", false}, {"src", GroundJson(r.groundStationId, names)}};
    // The established format reads the first byte's bits 1..3 as the RLS flag and a two-bit
    // version, where our text shows a three-bit version.
    j["spdu_version"] = r.squitterVersion >> 1;
    j["rls"] = (r.squitterVersion & 1) != 0;
    j["iso"] = r.iso8208 != 0;
    j["change_note"] = ChangeNoteName(r.changeNote);
    j["frame_index"] = r.frameIndex;
    j["frame_offset"] = r.frameOffset;
    // Only the low four bits of lowestPriority are written.
    j["min_priority"] = r.lowestPriority & 0xF;
    j["systable_version"] = r.tableVersion;
    Json status = Json::array();
    for (const SpduStationRecord& s : u.stations) {
        status.push_back(Json{{"gs", GroundJson(s.id, names)}, {"utc_sync", s.utcSync}, {"freqs", FrequenciesJson(s.freqs)}});
    }
    j["gs_status"] = std::move(status);
    return j;
}

Json MpduJson(const MpduUnit& u, const Names& names) {
    Json j{{"err", false}, {"src", PartyJson(u.source, names)}};
    // A downlink names one destination. An uplink lists each destination with its LPDU count.
    if (u.downlink) {
        j["dst"] = PartyJson(u.destination, names);
    } else {
        Json list = Json::array();
        for (const MpduDestination& d : u.destinations)
            list.push_back(Json{{"dst", PartyJson(d.party, names)}, {"lpdu_cnt", d.lpduCount}});
        j["dsts"] = std::move(list);
    }
    return j;
}

Json LpduJson(const LpduUnit& u, const Names& names) {
    Json j{{"err", false}, {"src", PartyJson(u.source, names)}, {"dst", PartyJson(u.destination, names)}};
    j["type"] = Json{{"id", u.typeByte}, {"name", LpduTypeName(u.type)}};
    // The fields added depend on the LPDU type. Unnumbered data types add nothing here beyond a
    // possible HFNPDU.
    switch (u.type) {
        case LpduType::LogonRequest:
        case LpduType::LogonDlsRequest:
        case LpduType::LogonResume: j["ac_info"] = Json{{"icao", IcaoText(IcaoAddressOnAir(u.icao))}}; break;
        case LpduType::LogonConfirm:
        case LpduType::LogonResumeConfirm:
            j["ac_info"] = Json{{"icao", IcaoText(IcaoAddressOnAir(u.icao))}};
            j["assigned_ac_id"] = u.assignedId;
            break;
        case LpduType::LogonDenied:
        case LpduType::LogoffRequest: j["reason"] = Json{{"code", u.reason}}; break;
        case LpduType::NumberedData:
        case LpduType::Unknown: j["unknown_proto"] = Json{{"data", u.data}}; break;
        case LpduType::UnnumberedData:
        case LpduType::UnnumberedAckedData: break;
    }
    if (u.hfnpdu) j["hfnpdu"] = HfnpduJson(*u.hfnpdu, names);
    return j;
}

}  // namespace

std::string IcaoText(std::uint32_t icao) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text(6, '0');
    // The digits are filled from the right, lowest nibble last, and bits above the 24th are
    // dropped. For example, 0xABC gives "000ABC".
    for (int i = 5; i >= 0; --i, icao >>= 4) text[static_cast<std::size_t>(i)] = kDigits[icao & 15];
    return text;
}

std::uint32_t IcaoAddressOnAir(std::uint32_t icao) {
    std::uint32_t reversed = 0;
    // This mirrors the low 24 bits and drops any bits above them. For example, 1 becomes 0x800000
    // and 0x800000 becomes 1.
    for (int i = 0; i < 24; ++i, icao >>= 1) reversed = (reversed << 1) | (icao & 1);
    return reversed;
}

int BurstBitRate(int mode) {
    static constexpr std::array<int, 8> kRates{1800, 1800, 1200, 1200, 600, 600, 300, 300};
    // Modes come in pairs that share a rate: mode 5 gives 600. A mode outside 0..7 gives 0.
    if (mode < 0 || mode >= static_cast<int>(kRates.size())) return 0;
    return kRates[static_cast<std::size_t>(mode)];
}

std::vector<std::string> FormatJsonLines(const BurstRecords& records, const JsonBurstContext& context) {
    std::vector<std::string> lines;
    // SPDUs and LPDUs are written whenever their CRC is good. MPDUs are written only when
    // context.mpdus is set as well.
    for (const UnitRecord& unit : records.units) {
        Json body;
        const char* key = nullptr;
        if (const auto* spdu = std::get_if<SpduUnit>(&unit)) {
            if (!spdu->crcOk) continue;
            key = "spdu";
            body = SpduJson(*spdu, context.stationNames);
        } else if (const auto* mpdu = std::get_if<MpduUnit>(&unit)) {
            if (!mpdu->crcOk || !context.mpdus) continue;
            key = "mpdu";
            body = MpduJson(*mpdu, context.stationNames);
        } else if (const auto* lpdu = std::get_if<LpduUnit>(&unit)) {
            if (!lpdu->crcOk) continue;
            key = "lpdu";
            body = LpduJson(*lpdu, context.stationNames);
        }
        Json hfdl;
        hfdl["app"] = Json{{"name", "kavrik"}, {"ver", context.appVersion}};
        hfdl["t"] = Json{{"sec", context.seconds}, {"usec", context.microseconds}};
        hfdl["station"] = context.stationId;
        hfdl["freq"] = context.frequencyHz;
        hfdl["bit_rate"] = BurstBitRate(records.preamble.mode);
        hfdl["sig_level"] = Rounded(context.signalDbfs, 1e6);
        hfdl["noise_level"] = Rounded(context.noiseDbfs, 1e6);
        hfdl["freq_skew"] = Rounded(records.preamble.frequencyErrorHz, 1e6);
        // Modes with the 1.8-s interleaver fill one slot, those with the 4.2-s one two.
        hfdl["slot"] = records.preamble.mode % 2 == 0 ? "S" : "D";
        hfdl[key] = std::move(body);
        // dump(-1) writes the line without indentation. The replace handler substitutes invalid
        // UTF-8 in decoded text instead of throwing.
        lines.push_back(Json{{"hfdl", std::move(hfdl)}}.dump(-1, ' ', false, Json::error_handler_t::replace));
    }
    return lines;
}

}  // namespace kavrik::protocol
