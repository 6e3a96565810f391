#include "protocol/decoder.h"

#include "modem/burst_mode.h"
#include "protocol/acars.h"
#include "protocol/bdu_reaction.h"
#include "protocol/formatters.h"
#include "protocol/hfnpdu.h"
#include "protocol/lpdu.h"
#include "protocol/mpdu.h"

namespace kavrik::protocol {

// Not delegating: the system clock member may only be named once the object's construction has
// begun.
Decoder::Decoder(WindowPort& window, LogPort& log, FeedPort& feed)
    : wallClock_(systemClock_), window_(window), log_(log), feed_(feed), sink_(window, log, options_), aircraft_(window, feed) {
    burst_.reserve(modem::kMaxBurstBytes);
}

Decoder::Decoder(WindowPort& window, LogPort& log, FeedPort& feed, const WallClock& clock)
    : wallClock_(clock), window_(window), log_(log), feed_(feed), sink_(window, log, options_), aircraft_(window, feed) {
    burst_.reserve(modem::kMaxBurstBytes);
}

bool Decoder::DispatchFrame(std::span<const std::uint8_t> bytes) {
    squitterReceived_ = false;
    burst_.assign(bytes.begin(), bytes.end());
    records_.units.clear();
    inLpdu_ = false;
    if (burst_.empty() || (burst_[0] & 1) == 0) {
        DecodeSquitter();
    } else {
        PrintPreambleLine();
        if ((burst_[0] & 2) != 0) {
            DecodeDownlinkMpdu();
        } else {
            DecodeUplinkMpdu();
        }
    }
    if (recordPort_ != nullptr) recordPort_->PublishBurst(records_);
    // The decoder's own copy is dumped, so that what the ACARS layer changed in place shows.
    if (options_.hex) sink_.Print(FormatHexDump(burst_));
    sink_.FlushFrame();
    return squitterReceived_;
}

void Decoder::ReportPreamble(int mode, int channel, float offsetEstimate, int agreement) {
    records_.mode = mode;
    records_.offsetEstimate = offsetEstimate;
    report_.ReportPreamble(mode, channel, offsetEstimate, agreement);
    window_.SetStatusLine(report_.PreambleReport());
}

void Decoder::SetBurstSlot(int slot) {
    records_.slot = slot;
    report_.SetBurstSlot(slot);
}

void Decoder::ShowListening() { window_.ShowListening(); }

void Decoder::PostSpectrumUpdate(const modem::SampleBlock& block) { window_.PostSpectrumUpdate(block); }

void Decoder::FlushFrame() { sink_.FlushFrame(); }

void Decoder::PrintPreambleLine() {
    if (options_.pream) {
        sink_.Print(report_.PreambleReport());
        sink_.Print("\r\n");
    }
}

void Decoder::DecodeSquitter() {
    if (DecodeSquitterFields(burst_, squitter_)) {
        SetSquitterClock(squitter_.frameIndex, squitter_.frameOffset);
        squitterReceived_ = true;
        if (squitter_.groundStationId != lastStationId_ || squitter_.frameOffset != lastFrameOffset_) {
            aircraft_.Clear();
        }
        lastStationId_ = squitter_.groundStationId;
        lastFrameOffset_ = squitter_.frameOffset;
        stations_.MatchTableVersion(squitter_.tableVersion);
        window_.SetSquitterLine(SquitterSummary(squitter_, *this));
        window_.PostSquitterUpdate(squitter_);
    }
    if (Recording()) {
        SpduUnit unit;
        unit.crcOk = squitter_.valid != 0;
        unit.fields = squitter_;
        if (unit.crcOk) {
            for (const SquitterStation& st : squitter_.stations) {
                unit.stations.push_back({st.id, st.utcSync != 0, FrequencyRefs(st.id, st.frequencies)});
            }
        }
        records_.units.emplace_back(std::move(unit));
    }
    PrintSquitter(squitter_);
}

void Decoder::SetSquitterClock(int frameIndex, int frameOffset) {
    clock_.Set(frameIndex, frameOffset);
    window_.RestartSquitterClockTimer();
}

void Decoder::PrintSquitter(const SquitterRecord& record) {
    PrintPreambleLine();
    if (options_.spdu) sink_.Print(FormatSquitter(record, options_.verb, *this));
}

void Decoder::DecodeDownlinkMpdu() {
    const DownlinkMpdu mpdu = ParseDownlinkMpdu(burst_);
    if (options_.mpdu) sink_.Print(FormatDownlinkMpdu(mpdu, options_.verb, report_.BurstSlotLabel(), *this));
    if (Recording()) {
        MpduUnit unit;
        unit.crcOk = mpdu.valid;
        unit.downlink = true;
        unit.source = AircraftParty(mpdu.groundStationId, mpdu.aircraftId);
        unit.destination = Party{false, mpdu.groundStationId, 0};
        records_.units.emplace_back(std::move(unit));
    }
    if (!mpdu.valid) return;
    LinkContext context;
    context.direction = 1;
    context.groundStationId = static_cast<std::uint8_t>(mpdu.groundStationId);
    context.aircraftId = static_cast<std::uint8_t>(mpdu.aircraftId);
    for (const LpduSlice& slice : mpdu.slices) DecodeLpdu(context, slice);
}

void Decoder::DecodeUplinkMpdu() {
    const UplinkMpdu mpdu = ParseUplinkMpdu(burst_);
    if (options_.mpdu) sink_.Print(FormatUplinkMpdu(mpdu, options_.verb, report_.BurstSlotLabel(), *this));
    if (Recording()) {
        MpduUnit unit;
        unit.crcOk = mpdu.valid;
        unit.source = Party{false, mpdu.groundStationId, 0};
        for (const UplinkAircraftCall& call : mpdu.calls) {
            unit.destinations.push_back({AircraftParty(mpdu.groundStationId, call.aircraftId), call.lpduCount});
        }
        records_.units.emplace_back(std::move(unit));
    }
    if (!mpdu.valid) return;
    LinkContext context;
    context.direction = 0;
    context.groundStationId = static_cast<std::uint8_t>(mpdu.groundStationId);
    for (const UplinkAircraftCall& call : mpdu.calls) {
        for (const LpduSlice& slice : call.slices) {
            context.aircraftId = static_cast<std::uint8_t>(call.aircraftId);
            DecodeLpdu(context, slice);
        }
    }
}

void Decoder::DecodeLpdu(LinkContext& context, const LpduSlice& slice) {
    constexpr std::size_t kShortestLpdu = 3;  // type byte and CRC
    // No room for type and CRC: dropped, whether or not it would also reach past the burst.
    if (slice.length < kShortestLpdu) return;
    const Lpdu lpdu = slice.truncated ? Lpdu{} : ParseLpdu(std::span(burst_).subspan(slice.offset, slice.length));
    inLpdu_ = false;
    if (Recording()) {
        LpduUnit unit;
        unit.crcOk = lpdu.valid;
        const Party ground{false, context.groundStationId, 0};
        const Party aircraft = AircraftParty(context.groundStationId, context.aircraftId);
        unit.source = context.direction == 1 ? aircraft : ground;
        unit.destination = context.direction == 1 ? ground : aircraft;
        unit.type = lpdu.type;
        unit.typeByte = lpdu.typeByte;
        unit.icao = lpdu.icaoAddress;
        unit.assignedId = lpdu.assignedId;
        unit.reason = lpdu.reason;
        if (lpdu.valid && (lpdu.type == LpduType::NumberedData || lpdu.type == LpduType::Unknown)) {
            const auto bytes = std::span(burst_).subspan(slice.offset, slice.length - 2);
            unit.data.assign(bytes.begin(), bytes.end());
        }
        records_.units.emplace_back(std::move(unit));
        lpduRecord_ = records_.units.size() - 1;
        inLpdu_ = true;
    }
    if (!lpdu.valid) {
        if (options_.lpdu) sink_.Print("LPDU [CRC FAIL]\r\n");
        return;
    }
    const auto printHeader = [&] {
        if (options_.lpdu) sink_.Print(FormatLpduHeader(lpdu, context, AircraftLabel(context.aircraftId)));
    };
    switch (lpdu.type) {
        case LpduType::NumberedData:
            printHeader();
            DecodeBdu(context, lpdu.payload);
            break;
        case LpduType::UnnumberedData:
        case LpduType::UnnumberedAckedData:
            printHeader();
            DecodeHfnpdu(context, lpdu.payload);
            break;
        case LpduType::LogonRequest:
        case LpduType::LogonDlsRequest:
        case LpduType::LogonResume:
            context.icaoAddress = lpdu.icaoAddress;
            printHeader();
            if (!lpdu.payload.empty()) DecodeHfnpdu(context, lpdu.payload);
            break;
        case LpduType::LogonConfirm:
        case LpduType::LogonResumeConfirm:
            context.icaoAddress = lpdu.icaoAddress;
            context.aircraftId = static_cast<std::uint8_t>(lpdu.assignedId);
            aircraft_.RecordLogonConfirm(context);
            printHeader();
            break;
        case LpduType::LogonDenied:
        case LpduType::LogoffRequest: printHeader(); break;
        case LpduType::Unknown: sink_.Print(FormatLpduHeader(lpdu, context, "")); break;
    }
}

void Decoder::DecodeHfnpdu(LinkContext& context, std::span<const std::uint8_t> bytes) {
    HfnpduUnit* unit = CurrentHfnpdu();
    if (bytes.size() < kShortestHfnpdu) return;
    const std::span<const std::uint8_t> content = bytes.subspan(kHfnpduTypeBytes);
    const HfnpduType type = ClassifyHfnpdu(bytes[0], bytes[1]);
    if (unit != nullptr) {
        unit->type = type;
        unit->typeByte = bytes[1];
        unit->ok = type != HfnpduType::Unknown && type != HfnpduType::SystemTable && type != HfnpduType::Acars &&
                   type != HfnpduType::PerformanceData && type != HfnpduType::FrequencyData;
    }
    switch (type) {
        case HfnpduType::SystemTable: DecodeSystemTablePacket(content); break;
        case HfnpduType::PerformanceData:
            if (const auto data = ParsePerformanceData(content)) {
                if (unit != nullptr) {
                    unit->ok = true;
                    unit->performance = *data;
                    unit->performanceFrequency = {FrequencyRefOf(data->stationId, data->frequency)};
                }
                if (options_.hfnpdu) sink_.Print(FormatPerformanceData(*data, options_.verb, *this));
                aircraft_.RecordPerformance(context, data->Report());
            }
            break;
        case HfnpduType::SystemTableRequest:
            if (options_.hfnpdu) sink_.Print("[HFNPDU SYSTEM TABLE REQUEST]\r\n");
            break;
        case HfnpduType::FrequencyData:
            if (const auto data = ParseFrequencyData(content)) {
                if (unit != nullptr) {
                    unit->ok = true;
                    unit->frequencyData = *data;
                    for (int i = 0; i < data->entryCount && i < kMaxFrequencyEntries; ++i) {
                        const FrequencyEntry& e = data->entries[static_cast<std::size_t>(i)];
                        unit->frequencyStations.push_back(
                            {e.stationId, FrequencyRefs(e.stationId, e.tuned), FrequencyRefs(e.stationId, e.propagating)});
                    }
                }
                if (options_.hfnpdu) sink_.Print(FormatFrequencyData(*data, options_.verb, *this));
                aircraft_.RecordFrequencyData(context, data->Report());
            }
            break;
        case HfnpduType::Reaction:
            if (options_.hfnpdu) sink_.Print(FormatReaction(content));
            break;
        case HfnpduType::Acars:
            if (unit != nullptr) {
                unit->acars = ReadAcarsUnit(content, context.direction == 1);
                unit->ok = true;
            }
            DecodeAcars(context, Writable(content));
            break;
        case HfnpduType::Unknown:
            if (options_.hfnpdu) {
                sink_.Print("[HFNPDU UNKNOWN FORMAT]\r\n");
                sink_.Print(FormatHexDump(content));
            }
            break;
    }
}

void Decoder::DecodeAcars(const LinkContext& context, std::span<std::uint8_t> content) {
    for (std::uint8_t& b : content) b &= 0x7F;
    const AcarsMessage message = DecodeAcarsMessage(content, context, wallClock_.Local());
    if (message.identity) aircraft_.RecordAcarsIdentity(*message.identity);
    feed_.PublishLiveData(message.text);
    if (options_.airmasterLogs) log_.WriteAirmasterLog(message.text);
    if (options_.hfnpdu) sink_.Print(FormatAcarsRaw(context, content, AircraftLabel(context.aircraftId)));
}

std::span<std::uint8_t> Decoder::Writable(std::span<const std::uint8_t> view) {
    const std::uint8_t* begin = burst_.data();
    if (!view.empty() && view.data() >= begin && view.data() + view.size() <= begin + burst_.size()) {
        return std::span(burst_).subspan(static_cast<std::size_t>(view.data() - begin), view.size());
    }
    scratch_.assign(view.begin(), view.end());
    return scratch_;
}

void Decoder::DecodeBdu(LinkContext&, std::span<const std::uint8_t> bytes) {
    if (options_.bdu) sink_.Print(FormatBdu(bytes));
}

void Decoder::DecodeSystemTablePacket(std::span<const std::uint8_t> content) {
    const auto packet = stations_.AcceptSystemTablePacket(content);
    if (HfnpduUnit* unit = CurrentHfnpdu(); unit != nullptr && packet) {
        unit->ok = true;
        unit->systemTable = SystemTablePart{packet->version, packet->sequence, packet->packets};
        unit->completedTable = packet->completed;
    }
    if (!packet) return;
    sink_.Print(FormatSystemTablePacketHeader(*packet));
    sink_.FlushFrame();
    if (!packet->completed) return;
    sink_.Print(FormatSystemTable(*packet->completed, stations_.Names()));
    // A complete table always reaches the daily log; with "Log to Disk" on, the flush at the end
    // of the burst writes it, so writing it here as well would log it twice.
    if (!options_.logToDisk) sink_.WriteDailyLog();
}

std::vector<std::string> Decoder::LoadStationData(const std::filesystem::path& folder) { return stations_.Load(folder); }

bool Decoder::SaveStationData(const std::filesystem::path& folder, std::string* failure) const {
    return stations_.Save(folder, failure);
}

void Decoder::AgeAircraft() { aircraft_.Age(); }

void Decoder::DeleteAircraftAt(int listPosition) { aircraft_.DeleteAt(listPosition); }

std::string Decoder::ShowAircraftDetails(int listPosition) { return aircraft_.ShowDetails(listPosition); }

void Decoder::TickSquitterClock() { clock_.Tick(); }

std::string Decoder::WindowText() const { return sink_.WindowText(); }

void Decoder::ClearWindowText() { sink_.ClearWindowText(); }

SquittersWindowTexts Decoder::UpdateSquittersWindow(const SquitterRecord& record, bool smartDisplay,
                                                    SquittersWindowState& state) const {
    return protocol::UpdateSquittersWindow(record, smartDisplay, state, *this);
}

HfnpduUnit* Decoder::CurrentHfnpdu() {
    if (!inLpdu_ || lpduRecord_ >= records_.units.size()) return nullptr;
    auto* lpdu = std::get_if<LpduUnit>(&records_.units[lpduRecord_]);
    if (lpdu == nullptr) return nullptr;
    if (!lpdu->hfnpdu) lpdu->hfnpdu.emplace();
    return &*lpdu->hfnpdu;
}

Party Decoder::AircraftParty(int groundStationId, int aircraftId) const {
    return Party{true, aircraftId, aircraft_.IcaoOf(groundStationId, aircraftId)};
}

FrequencyRef Decoder::FrequencyRefOf(int stationId, int id) const {
    const std::int64_t hz = stations_.TableMatches() ? stations_.StationFrequencyOf(stationId, id + 1) : 0;
    return FrequencyRef{id, static_cast<double>(hz) / 1000.0};
}

std::vector<FrequencyRef> Decoder::FrequencyRefs(int stationId, std::uint32_t bitmap) const {
    std::vector<FrequencyRef> refs;
    for (int i = 0; i < kStationFrequencies; ++i) {
        if ((bitmap >> i & 1u) != 0) refs.push_back(FrequencyRefOf(stationId, i));
    }
    return refs;
}

std::string Decoder::StationName(int id) const { return stations_.StationName(id); }

std::string Decoder::FrequencyList(int id, std::uint32_t bitmap) const { return stations_.FrequencyList(id, bitmap); }

std::string Decoder::AircraftLabel(int aircraftId) const { return aircraft_.AircraftLabel(aircraftId); }

std::string Decoder::AircraftShortLabel(int aircraftId) const { return aircraft_.AircraftShortLabel(aircraftId); }

std::string Decoder::ClockText() const { return FormatClock(clock_.Seconds()); }

bool Decoder::TableMatches() const { return stations_.TableMatches(); }

std::int64_t Decoder::StationFrequency(int id, int n) const { return stations_.StationFrequencyOf(id, n); }

}  // namespace kavrik::protocol
