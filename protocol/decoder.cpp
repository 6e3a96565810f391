/*
 * Decodes each burst into records and prints them. DecodeBurst copies the bytes, resets the
 * per-burst state and picks squitter, downlink or uplink MPDU by byte 0; the MPDU decoders pass
 * each LPDU slice to DecodeLpdu, which may go on into DecodeHfnpdu and then ACARS, performance,
 * frequency or system-table handling, updating the aircraft and station tables. Records keep byte
 * ranges into the decoder's own copy of the burst. PrintBurst prints the units that are not yet
 * printed, since a system-table packet prints earlier ones itself.
 */
#include "protocol/decoder.h"

#include <algorithm>

#include "modem/burst_mode.h"
#include "protocol/acars.h"
#include "protocol/hfnpdu.h"
#include "protocol/lpdu.h"
#include "protocol/mpdu.h"
#include "protocol/shared_texts.h"
#include "protocol/text_formatter.h"

namespace kavrik::protocol {

// Not delegating: the system clock member may only be named once the object's construction has
// begun.
Decoder::Decoder(WindowPort& window, LogPort& log, FeedPort& feed)
    : wallClock_(systemClock_),
      window_(window),
      sink_(window, log, options_),
      ownTables_(std::make_unique<SharedTables>(window, feed)),
      aircraft_(ownTables_->Aircraft()),
      stations_(ownTables_->Stations()) {
    ReserveRecords();
}

// ownTables_ is declared before aircraft_ and stations_, and options_ before sink_, so each exists
// before the references bind to it; reordering those members would bind them to unbuilt objects.
Decoder::Decoder(WindowPort& window, LogPort& log, FeedPort& feed, const WallClock& clock)
    : wallClock_(clock),
      window_(window),
      sink_(window, log, options_),
      ownTables_(std::make_unique<SharedTables>(window, feed)),
      aircraft_(ownTables_->Aircraft()),
      stations_(ownTables_->Stations()) {
    ReserveRecords();
}

// ownTables_ stays empty here; aircraft_ and stations_ refer to the caller's tables, and channel_
// keeps this channel's aircraft apart within them.
Decoder::Decoder(WindowPort& window, LogPort& log, const WallClock& clock, SharedTables& tables, int channel)
    : wallClock_(clock),
      window_(window),
      sink_(window, log, options_),
      aircraft_(tables.Aircraft()),
      stations_(tables.Stations()),
      channel_(channel) {
    ReserveRecords();
}

void Decoder::ReserveRecords() {
    constexpr std::size_t kUsualUnits = 16;  // an MPDU header and its LPDUs
    // Reserving one full burst up front keeps the per-burst assign from reallocating in the usual
    // case.
    records_.bytes.reserve(modem::kMaxBurstBytes);
    records_.units.reserve(kUsualUnits);
}

bool Decoder::DecodeBurst(std::span<const std::uint8_t> bytes) {
    squitterReceived_ = false;
    // Later ranges and the in-place ACARS edits all refer to this copy, not to the caller's
    // buffer.
    records_.bytes.assign(bytes.begin(), bytes.end());
    records_.units.clear();
    // The text comes from the last ReportPreamble, so that call must come before DecodeBurst for
    // the same burst.
    records_.preambleReport = report_.PreambleReport();
    records_.slotLabel.clear();
    records_.clockText.clear();
    printedUnits_ = 0;
    // An empty burst or an even byte 0 is a squitter; otherwise bit 1 selects the direction: 0x03
    // is a downlink MPDU, 0x01 an uplink one, and 0x02 a squitter.
    if (records_.bytes.empty() || (records_.bytes[0] & 1) == 0) {
        DecodeSquitter();
    } else if ((records_.bytes[0] & 2) != 0) {
        DecodeDownlinkMpdu();
    } else {
        DecodeUplinkMpdu();
    }
    return squitterReceived_;
}

void Decoder::PrintBurst() {
    // Printing starts at printedUnits_, so units already printed early by a system-table packet
    // are not printed twice.
    PrintUnits(records_, printedUnits_, records_.units.size(), options_, sink_);
    printedUnits_ = records_.units.size();
    PrintBurstEnd(records_, options_, sink_);
}

bool Decoder::DispatchFrame(std::span<const std::uint8_t> bytes) {
    const bool clockSet = DecodeBurst(bytes);
    PrintBurst();
    return clockSet;
}

void Decoder::ReportPreamble(const modem::PreambleReport& report) {
    // The raw report goes to the records, while report_ keeps the formatted text and the clamped
    // mode that the slot label uses.
    records_.preamble = report;
    report_.ReportPreamble(report);
    window_.SetStatusLine(report_.PreambleReport());
}

void Decoder::SetBurstSlot(int slot) {
    records_.slot = slot;
    report_.SetBurstSlot(slot);
}

void Decoder::FlushFrame() { sink_.FlushFrame(); }

void Decoder::DecodeSquitter() {
    const bool valid = DecodeSquitterFields(records_.bytes, squitter_);
    if (valid) {
        clock_.Set(squitter_.frameIndex, squitter_.frameOffset);
        squitterReceived_ = true;
        // A new station id or frame offset clears this channel's aircraft. Both start at 0, so a
        // first squitter from station 0 at offset 0 clears nothing.
        if (squitter_.groundStationId != lastStationId_ || squitter_.frameOffset != lastFrameOffset_) {
            aircraft_.Clear(channel_);
        }
        lastStationId_ = squitter_.groundStationId;
        lastFrameOffset_ = squitter_.frameOffset;
        stations_.MatchTableVersion(squitter_.tableVersion);
        window_.SetSquitterLine(SquitterSummary(squitter_, *this));
        // The channel is set before posting so that the window can label the record through
        // LookupsOf(channel).
        squitter_.channel = channel_;
        window_.PostSquitterUpdate(squitter_);
    }
    // Taken after a valid squitter has set the clock, so the text shows the new time.
    records_.clockText = ClockText();
    // The record holds a copy of squitter_ even when the CRC failed; in that case nothing further
    // is filled in.
    auto& unit = std::get<SpduUnit>(records_.units.emplace_back(std::in_place_type<SpduUnit>));
    unit.crcOk = valid;
    unit.fields = squitter_;
    if (!valid) return;
    unit.stationName = StationName(squitter_.groundStationId);
    unit.tableMatches = stations_.TableMatches();
    unit.stations.reserve(squitter_.stations.size());
    for (const SquitterStation& st : squitter_.stations) {
        unit.stations.push_back({st.id, st.utcSync != 0, FrequencyRefs(st.id, st.frequencies), StationName(st.id)});
    }
    for (std::size_t i = 0; i < unit.ackLabels.size(); ++i) {
        // Only the low byte of each ack code is used as an aircraft id.
        unit.ackLabels[i] = AircraftShortLabel(squitter_.ackCodes[i] & 255);
    }
    for (std::size_t i = 0; i < unit.assignmentLabels.size(); ++i) {
        const int value = squitter_.slotAssignments[i];
        // Slots that are not an aircraft's have no label.
        if (value != 0 && value < 254) unit.assignmentLabels[i] = AircraftShortLabel(value);
    }
}

void Decoder::DecodeDownlinkMpdu() {
    const DownlinkMpdu mpdu = ParseDownlinkMpdu(records_.bytes);
    records_.clockText = ClockText();
    records_.slotLabel = report_.BurstSlotLabel();
    auto& unit = std::get<MpduUnit>(records_.units.emplace_back(std::in_place_type<MpduUnit>));
    unit.crcOk = mpdu.valid;
    unit.downlink = true;
    // The aircraft's ICAO address is looked up by station, aircraft id and this decoder's channel.
    unit.source = AircraftParty(mpdu.groundStationId, mpdu.aircraftId);
    unit.destination = Party{false, mpdu.groundStationId, 0};
    // A header with a bad CRC keeps its parties but leads to no LPDU decoding.
    if (!mpdu.valid) return;
    unit.lpduCount = mpdu.lpduCount;
    unit.utcSync = mpdu.utcSync;
    unit.slotRequest = mpdu.slotRequest;
    unit.maxBitRate = mpdu.maxBitRate;
    unit.ur = mpdu.ur;
    unit.urVector = mpdu.urVector;
    unit.stationName = StationName(mpdu.groundStationId);
    unit.aircraftLabel = AircraftLabel(mpdu.aircraftId);
    LinkContext context;
    context.channel = channel_;
    context.direction = 1;
    context.groundStationId = static_cast<std::uint8_t>(mpdu.groundStationId);
    context.aircraftId = static_cast<std::uint8_t>(mpdu.aircraftId);
    // The same context goes to every slice, so an ICAO address or assigned id that DecodeLpdu
    // writes into it carries over to the later slices of the burst.
    for (const LpduSlice& slice : mpdu.slices) DecodeLpdu(context, slice);
}

void Decoder::DecodeUplinkMpdu() {
    const UplinkMpdu mpdu = ParseUplinkMpdu(records_.bytes);
    records_.clockText = ClockText();
    records_.slotLabel = report_.BurstSlotLabel();
    auto& unit = std::get<MpduUnit>(records_.units.emplace_back(std::in_place_type<MpduUnit>));
    unit.crcOk = mpdu.valid;
    unit.source = Party{false, mpdu.groundStationId, 0};
    // Destinations are filled before the CRC check, so even a bad header records whom it called.
    unit.destinations.reserve(mpdu.calls.size());
    for (const UplinkAircraftCall& call : mpdu.calls) {
        unit.destinations.push_back({AircraftParty(mpdu.groundStationId, call.aircraftId), call.lpduCount, call.maxBitRate});
    }
    if (!mpdu.valid) return;
    unit.utcSync = mpdu.utcSync;
    unit.stationName = StationName(mpdu.groundStationId);
    LinkContext context;
    context.channel = channel_;
    context.direction = 0;
    context.groundStationId = static_cast<std::uint8_t>(mpdu.groundStationId);
    for (const UplinkAircraftCall& call : mpdu.calls) {
        for (const LpduSlice& slice : call.slices) {
            // The aircraft id is reset for every slice, so an assigned id written by a logon
            // confirm does not carry over to the next slice; the ICAO address does.
            context.aircraftId = static_cast<std::uint8_t>(call.aircraftId);
            DecodeLpdu(context, slice);
        }
    }
}

void Decoder::DecodeLpdu(LinkContext& context, const LpduSlice& slice) {
    constexpr std::size_t kShortestLpdu = 3;  // type byte and CRC
    // No room for type and CRC: dropped, whether or not it would also reach past the burst.
    if (slice.length < kShortestLpdu) return;
    // A slice marked truncated is not parsed; a default-built Lpdu is recorded in its place.
    const Lpdu lpdu =
        slice.truncated ? Lpdu{} : ParseLpdu(std::span<const std::uint8_t>(records_.bytes).subspan(slice.offset, slice.length));
    auto& unit = std::get<LpduUnit>(records_.units.emplace_back(std::in_place_type<LpduUnit>));
    // CurrentHfnpdu and the early print of a system-table packet find this LPDU's record through
    // this index.
    lpduRecord_ = records_.units.size() - 1;
    unit.crcOk = lpdu.valid;
    unit.downlink = context.direction == 1;
    const Party ground{false, context.groundStationId, 0};
    const Party aircraft = AircraftParty(context.groundStationId, context.aircraftId);
    unit.source = unit.downlink ? aircraft : ground;
    unit.destination = unit.downlink ? ground : aircraft;
    unit.type = lpdu.type;
    unit.typeByte = lpdu.typeByte;
    unit.icao = lpdu.icaoAddress;
    unit.assignedId = lpdu.assignedId;
    unit.reason = lpdu.reason;
    unit.rn = lpdu.rn;
    unit.sequence = lpdu.sequence;
    unit.txw = lpdu.txw;
    unit.dr = lpdu.dr;
    unit.drVector = lpdu.drVector;
    if (!lpdu.valid) return;
    if (lpdu.type == LpduType::NumberedData || lpdu.type == LpduType::Unknown) {
        // The last two bytes, the CRC, are left out: a slice of 10 bytes keeps 8.
        const auto bytes = std::span<const std::uint8_t>(records_.bytes).subspan(slice.offset, slice.length - 2);
        unit.data.assign(bytes.begin(), bytes.end());
    }
    switch (lpdu.type) {
        case LpduType::NumberedData:
            unit.aircraftLabel = AircraftLabel(context.aircraftId);
            // The BDU is kept as a range into the burst copy; RangeOf gives an empty range for an
            // empty payload.
            unit.bdu = BduUnit{RangeOf(lpdu.payload)};
            break;
        case LpduType::UnnumberedData:
        case LpduType::UnnumberedAckedData:
            unit.aircraftLabel = AircraftLabel(context.aircraftId);
            DecodeHfnpdu(context, lpdu.payload);
            break;
        case LpduType::LogonRequest:
        case LpduType::LogonDlsRequest:
        case LpduType::LogonResume:
            context.icaoAddress = lpdu.icaoAddress;
            unit.aircraftLabel = AircraftLabel(context.aircraftId);
            // Logon requests reach the HFNPDU layer only with a payload, whereas unnumbered data
            // always do, and an empty payload there is marked too short.
            if (!lpdu.payload.empty()) DecodeHfnpdu(context, lpdu.payload);
            break;
        case LpduType::LogonConfirm:
        case LpduType::LogonResumeConfirm:
            context.icaoAddress = lpdu.icaoAddress;
            // The assigned id replaces the context's id before the logon confirm is recorded, so
            // the table and the label both use the new id.
            context.aircraftId = static_cast<std::uint8_t>(lpdu.assignedId);
            aircraft_.RecordLogonConfirm(context);
            unit.aircraftLabel = AircraftLabel(context.aircraftId);
            break;
        case LpduType::LogonDenied:
        case LpduType::LogoffRequest: unit.aircraftLabel = AircraftLabel(context.aircraftId); break;
        case LpduType::Unknown: break;
    }
}

void Decoder::DecodeHfnpdu(LinkContext& context, std::span<const std::uint8_t> bytes) {
    HfnpduUnit& unit = CurrentHfnpdu();
    if (bytes.size() < kShortestHfnpdu) {
        unit.tooShort = true;
        return;
    }
    const std::span<const std::uint8_t> content = bytes.subspan(kHfnpduTypeBytes);
    // Both type bytes select the kind; only the second is kept in typeByte.
    const HfnpduType type = ClassifyHfnpdu(bytes[0], bytes[1]);
    unit.type = type;
    unit.typeByte = bytes[1];
    unit.content = RangeOf(content);
    // The five kinds listed start out not ok: system tables, performance and frequency data become
    // ok only once they parse, ACARS always does, and an unknown kind never does.
    unit.ok = type != HfnpduType::Unknown && type != HfnpduType::SystemTable && type != HfnpduType::Acars &&
              type != HfnpduType::PerformanceData && type != HfnpduType::FrequencyData;
    switch (type) {
        case HfnpduType::SystemTable:
            DecodeSystemTable(content, unit);
            // The packet's text leaves at once (it flushes the frame text), so the units so far
            // are printed now.
            if (unit.systemTable) {
                // Units up to and including this LPDU are printed now, and printedUnits_ advances
                // so that PrintBurst starts after them.
                PrintUnits(records_, printedUnits_, lpduRecord_ + 1, options_, sink_);
                printedUnits_ = lpduRecord_ + 1;
            }
            break;
        case HfnpduType::PerformanceData:
            // Parsing can fail, and then the unit stays not ok and neither table is updated.
            if (const auto data = ParsePerformanceData(content)) {
                unit.ok = true;
                unit.performance = *data;
                unit.tableMatches = stations_.TableMatches();
                unit.performanceFrequency = {FrequencyRefOf(data->stationId, data->frequency)};
                unit.performanceStationName = StationName(data->stationId);
                aircraft_.RecordPerformance(context, data->Report());
            }
            break;
        case HfnpduType::FrequencyData:
            if (const auto data = ParseFrequencyData(content)) {
                unit.ok = true;
                unit.frequencyData = *data;
                unit.tableMatches = stations_.TableMatches();
                // The count is also bounded by kMaxFrequencyEntries, so a larger count in the data
                // cannot index past the entries.
                for (int i = 0; i < data->entryCount && i < kMaxFrequencyEntries; ++i) {
                    const FrequencyEntry& e = data->entries[static_cast<std::size_t>(i)];
                    unit.frequencyStations.push_back({e.stationId, FrequencyRefs(e.stationId, e.tuned),
                                                      FrequencyRefs(e.stationId, e.propagating), StationName(e.stationId)});
                }
                aircraft_.RecordFrequencyData(context, data->Report());
            }
            break;
        case HfnpduType::Acars:
            // ReadAcarsUnit runs before DecodeAcars clears bit 7 of each byte in place, so it sees
            // the bytes as sent.
            unit.acars = ReadAcarsUnit(content, context.direction == 1);
            unit.ok = true;
            // Writable turns the recorded range back into a mutable view of the same bytes of the
            // burst copy.
            unit.acarsMessage = DecodeAcars(context, Writable(unit.content));
            unit.acarsAircraftLabel = AircraftLabel(context.aircraftId);
            break;
        case HfnpduType::SystemTableRequest:
        case HfnpduType::Reaction:
        case HfnpduType::Unknown: break;
    }
}

std::string Decoder::DecodeAcars(const LinkContext& context, std::span<std::uint8_t> content) {
    // The parity bits are cleared in the burst copy itself, so anything that reads this range
    // later sees 7-bit characters.
    for (std::uint8_t& b : content) b &= 0x7F;
    AcarsMessage message = DecodeAcarsMessage(content, context, wallClock_.Local());
    // A message that yields an identity also updates the aircraft table.
    if (message.identity) aircraft_.RecordAcarsIdentity(*message.identity);
    return std::move(message.text);
}

ByteRange Decoder::RangeOf(std::span<const std::uint8_t> view) const {
    const std::uint8_t* begin = records_.bytes.data();
    // An empty view or one that does not lie inside the burst copy gives an empty range.
    if (view.empty() || view.data() < begin || view.data() + view.size() > begin + records_.bytes.size()) return {};
    // A view that starts 5 bytes into the copy with 3 bytes gives {5, 3}.
    return {static_cast<std::size_t>(view.data() - begin), view.size()};
}

std::span<std::uint8_t> Decoder::Writable(const ByteRange& range) {
    if (range.offset >= records_.bytes.size()) return {};
    // The length is clipped to the copy: with 20 bytes, range {15, 10} yields 5 bytes.
    return std::span(records_.bytes).subspan(range.offset, std::min(range.length, records_.bytes.size() - range.offset));
}

void Decoder::DecodeSystemTable(std::span<const std::uint8_t> content, HfnpduUnit& unit) {
    // assembly_ collects packets across bursts; a packet that is not accepted leaves the unit not
    // ok and without a table part.
    auto packet = stations_.AcceptSystemTablePacket(content, assembly_);
    if (!packet) return;
    unit.ok = true;
    unit.systemTable = SystemTablePart{packet->version, packet->sequence, packet->packets};
    if (packet->completed) {
        // The names are read after the completed table was accepted, so they match it.
        unit.completedTable = std::move(packet->completed);
        unit.completedTableNames = stations_.Names();
    }
}

void Decoder::DecodeSystemTablePacket(std::span<const std::uint8_t> content) {
    // A packet handed over on its own has no LPDU record, so a local unit is filled and printed,
    // and records_ is left as it is.
    HfnpduUnit unit;
    unit.type = HfnpduType::SystemTable;
    DecodeSystemTable(content, unit);
    PrintSystemTablePacket(unit, options_, sink_);
}

std::vector<std::string> Decoder::LoadStationData(const std::filesystem::path& configs) { return stations_.Load(configs); }

bool Decoder::SaveStationData(const std::filesystem::path& configs, std::string* failure) const {
    return stations_.Save(configs, failure);
}

// Only this decoder's channel ages; list positions in the calls below address the table as a
// whole.
void Decoder::AgeAircraft() { aircraft_.Age(channel_); }

void Decoder::DeleteAircraftAt(int listPosition) { aircraft_.DeleteAt(listPosition); }

std::string Decoder::ShowAircraftDetails(int listPosition) { return aircraft_.ShowDetails(listPosition); }

void Decoder::TickSquitterClock() { clock_.Tick(); }

std::string Decoder::WindowText() const { return sink_.WindowText(); }

void Decoder::ClearWindowText() { sink_.ClearWindowText(); }

HfnpduUnit& Decoder::CurrentHfnpdu() {
    // Only an LPDU's decoding reaches the HFNPDU, and it has made its record first.
    auto& lpdu = std::get<LpduUnit>(records_.units[lpduRecord_]);
    if (!lpdu.hfnpdu) lpdu.hfnpdu.emplace();
    return *lpdu.hfnpdu;
}

Party Decoder::AircraftParty(int groundStationId, int aircraftId) const {
    return Party{true, aircraftId, aircraft_.IcaoOf(groundStationId, aircraftId, channel_)};
}

FrequencyRef Decoder::FrequencyRefOf(int stationId, int id) const {
    // Bitmap bit i is the station's frequency number i + 1: bit 0 asks for frequency 1.
    const std::int64_t value = stations_.StationFrequencyOf(stationId, id + 1);
    // When the table does not match, the shown value is 0 while the raw value stays in the third
    // field; a value of 8912000 gives 8912.0.
    const std::int64_t hz = stations_.TableMatches() ? value : 0;
    return FrequencyRef{id, static_cast<double>(hz) / 1000.0, value};
}

std::vector<FrequencyRef> Decoder::FrequencyRefs(int stationId, std::uint32_t bitmap) const {
    std::vector<FrequencyRef> refs;
    // Only the low kStationFrequencies bits are read; higher bits are ignored.
    for (int i = 0; i < kStationFrequencies; ++i) {
        if ((bitmap >> i & 1u) != 0) refs.push_back(FrequencyRefOf(stationId, i));
    }
    return refs;
}

std::string Decoder::StationName(int id) const { return stations_.StationName(id); }

std::string Decoder::FrequencyList(int id, std::uint32_t bitmap) const { return stations_.FrequencyList(id, bitmap); }

// Labels come from this decoder's channel; ChannelLookups gives those of another channel.
std::string Decoder::AircraftLabel(int aircraftId) const { return aircraft_.AircraftLabel(aircraftId, channel_); }

std::string Decoder::AircraftShortLabel(int aircraftId) const { return aircraft_.AircraftShortLabel(aircraftId, channel_); }

std::string Decoder::ClockText() const { return FormatClock(clock_.Seconds()); }

bool Decoder::TableMatches() const { return stations_.TableMatches(); }

std::int64_t Decoder::StationFrequency(int id, int n) const { return stations_.StationFrequencyOf(id, n); }

}  // namespace kavrik::protocol
