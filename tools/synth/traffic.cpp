/*
 * Plans and renders scripted air-ground traffic for one ground station. PlanTraffic walks the
 * frames, taking each frame's channel from a four-frame cycle and modes to match, builds the PDUs
 * with the pdu builders and lays the bursts end to end with a fixed gap, dropping any that would
 * not fit. Every random choice (texts, offsets, position jitter, counters) comes from one Planner
 * stream, so the order of Pick calls fixes the whole plan. RenderTraffic then turns each stretch
 * into a Session whose gaps reproduce the planned times, renders it through that stretch's channel
 * and appends the audio.
 */
#include "tools/synth/traffic.h"

#include <cmath>
#include <cstdio>
#include <random>
#include <stdexcept>

#include "pdu_builders.h"
#include "tools/synth/burst_encoder.h"
#include "tools/synth/burst_mode_lookup.h"
#include "tools/synth/pulse_shaper.h"
#include "tools/synth/random_streams.h"
#include "tools/synth/signal_constants.h"
#include "tools/synth/watterson.h"

namespace kavrik::synth {
namespace {

using pdu::Bytes;

// Ground station id used in every squitter, table entry and MPDU address built here.
constexpr int kStation = 7;
// Shared by the squitter and the split system table, so both carry the same version.
constexpr int kTableVersion = 0x0B5;
constexpr double kGapSeconds = 0.6;           // between consecutive bursts of a frame
// 16 units of two seconds match the 32-second frame, so frame k's time field is 16k units after
// frame 0's.
constexpr std::uint32_t kUnitsPerFrame = 16;  // two-second units

// A 20-bit coded angle of degrees (west and south negative).
std::uint32_t CodedAngle(double degrees) {
    // Example: 180 degrees gives 524287 = 0x7FFFF and 90 gives lround(262143.5) = 0x40000; a
    // negative angle sets bit 19 and stores the complement of the magnitude in the low 19 bits, so
    // -90 gives 0x80000 | 0x3FFFF = 0xBFFFF.
    const auto magnitude = static_cast<std::uint32_t>(std::lround(std::fabs(degrees) / 180.0 * 524287.0)) & 0x7FFFF;
    return degrees < 0 ? (0x80000u | (~magnitude & 0x7FFFF)) : magnitude;
}

// Position at frame f is latitude + dLatitude * f, e.g. 51.5 + 0.05 * 2 = 51.6 at frame 2.
struct Aircraft {
    const char* flightId;
    const char* registration;
    std::uint32_t icao;
    int aircraftId;
    double latitude, longitude;    // at frame 0
    double dLatitude, dLongitude;  // per frame
};

struct AcarsText {
    const char* label;
    const char* text;
};

// Picked uniformly by the planner; entries with empty text give messages with no body.
constexpr AcarsText kDownlinkTexts[] = {
    {"H1", "#DFBA/PR1215,N47163W033122,350,M52,245,089,123"},
    {"5Z", "/B6 LHR ETA 1432 GATE B44"},
    {"80", "3N01 POSRPT 0117/11 EGLL/KJFK .G-EUXA/POS N5130W03000/ALT 36000"},
    {"H1", "- #M1BPOSN51289W030011,REDAR,121345,360,ELSOX,125512,ALLRY,M54,25041,262"},
    {"Q0", ""},
    {"SA", "0EV121345V"},
};

constexpr AcarsText kUplinkTexts[] = {
    {"H1", "WX KJFK 121151Z 27012KT 10SM FEW250 07/M06 A3012"},
    {"SA", "0LV121346V"},
    {"_d", ""},
    {"H1", "FREE TEXT: PLS ADVISE FUEL ON ARRIVAL. OPS"},
    {"B6", "/EGLLXWX.TI2/ATIS EGLL ARR INFO K 1150Z 24015KT 9999 SCT035"},
};

// Length of the shaped burst, filter tails included.
double BurstSeconds(const PulseShaper& shaper, int mode, std::span<const std::uint8_t> bytes) {
    // Must equal the Session's shaped length (symbols times 4 plus both tails), which holds only
    // while this shaper uses the same rolloff and span as SynthesisOptions' defaults; 100 symbols
    // with a 32-sample tail is 464 samples, about 64.4 ms.
    const std::size_t samples =
        BurstSymbols(mode, bytes).size() * kSamplesPerSymbol + 2 * static_cast<std::size_t>(shaper.TailSamples());
    return static_cast<double>(samples) / kSampleRateHz;
}

class Planner {
public:
    explicit Planner(std::uint64_t seed) : rng_(DeriveSeed(seed, RandomStream::Payload)) {}

    // n must be nonzero; each call advances the single stream, so adding, removing or reordering a
    // Pick changes every later choice in the plan.
    std::uint64_t Pick(std::uint64_t n) { return rng_() % n; }

    const Aircraft& Plane(int i) const { return kAircraft[static_cast<std::size_t>(i)]; }
    static constexpr int kPlanes = 3;

    pdu::Position PositionOf(const Aircraft& a, int frame, std::uint32_t time) {
        // One draw of 0 to 99 gives 0.000 to 0.099 degrees, added to latitude only; longitude
        // follows the track exactly.
        const double jitter = static_cast<double>(Pick(100)) * 0.001;
        return {CodedAngle(a.latitude + a.dLatitude * frame + jitter), CodedAngle(a.longitude + a.dLongitude * frame), time};
    }

private:
    // The aircraftId values 0x21, 0x22 and 0x23 are the ones the squitter lists in its slot
    // assignments.
    static constexpr Aircraft kAircraft[kPlanes] = {
        {"BA0117", ".G-EUXA", 0x4007F1, 0x21, 51.5, -30.0, 0.05, -0.25},
        {"UA0901", ".N27901", 0xA2B3C4, 0x22, 49.8, -22.5, -0.04, 0.22},
        {"AF0066", ".F-GSQA", 0x3946E2, 0x23, 53.1, -37.2, 0.02, -0.2},
    };
    std::mt19937_64 rng_;
};

Bytes Squitter(int frame) {
    pdu::SquitterFields f;
    f.squitterVersion = 1;
    f.iso8208 = 0;
    f.groundStationId = kStation;
    f.utcSync = 1;
    // Frame index advances by one per traffic frame.
    f.frameIndex = 1350 + frame;
    f.frameOffset = 0;
    // Station id in the high byte and the first aircraft's id in the low byte: 7 << 8 | 0x21 =
    // 0x0721.
    f.ackCodes[0] = kStation << 8 | 0x21;
    f.slotAssignments = {0x21, 0, 0x22, 0, 0, 0x23, 0, 0, 0, 0, 0, 0};
    f.lowestPriority = 0x00;
    f.tableVersion = kTableVersion;
    f.frequencies = 0x00007;
    f.second = {1, 1, 0x00003};
    f.third = {2, 1, 0x00005};
    return pdu::BuildSquitter(f);
}

std::vector<Bytes> SystemTablePackets() {
    std::vector<pdu::TableStation> stations;
    // Frequencies are given in kHz and stored in Hz; the second field is the list position,
    // wrapping after 13 entries.
    const auto station = [&](int id, double lat, double lon, std::vector<std::uint32_t> khz) {
        pdu::TableStation s;
        s.id = id;
        s.utcSync = 1;
        s.latitude = CodedAngle(lat);
        s.longitude = CodedAngle(lon);
        s.squitterVersion = 1;
        for (std::size_t i = 0; i < khz.size(); ++i) s.frequencies.push_back({khz[i] * 1000, static_cast<int>(i % 13)});
        stations.push_back(s);
    };
    station(1, 37.4, -122.1, {21934, 17919, 13276, 11327, 10081, 8927, 6559, 5508});
    station(2, 21.2, -157.2, {21937, 17919, 13324, 13312, 11348, 10084, 8936, 6535, 5514});
    station(3, 63.9, -22.4, {17985, 15025, 11184, 8977, 6712, 5720, 3900});
    station(4, 40.9, -72.6, {21931, 17919, 13276, 11387, 8912, 6661, 5652});
    station(kStation, 52.7, -8.9, {11384, 10081, 8942, 6532, 5547, 3455, 2998});
    // The encoded table is cut into packets, each later sent as its own uplink burst in frame 0.
    return pdu::SplitSystemTable(kTableVersion, pdu::BuildSystemTableData(stations), 120);
}

Bytes Downlink(int aircraftId, const std::vector<Bytes>& lpdus) {
    return pdu::BuildDownlinkMpdu({kStation, 1, aircraftId, 0x0B, 4, 0, 0}, lpdus);
}

Bytes Uplink(int aircraftId, const std::vector<Bytes>& lpdus) {
    return pdu::BuildUplinkMpdu(kStation, 1, {{aircraftId, 2, lpdus}});
}

Bytes Data(const Bytes& hfnpdu) { return pdu::BuildLpdu(0x0D, hfnpdu); }

// Alters every 11th byte from index 7 after the PDU is built, keeping the byte count so it still
// fits the same mode; a 30-byte PDU has bytes 7, 18 and 29 changed, and one of 7 bytes or fewer is
// returned unchanged.
Bytes Corrupted(Bytes bytes) {
    for (std::size_t i = 7; i < bytes.size(); i += 11) bytes[i] ^= 0x5A;
    return bytes;
}

Bytes AcarsDown(Planner& p, const Aircraft& a, int number, bool blockCheck) {
    // The text is drawn before any field is set, costing one draw per downlink message.
    const AcarsText& t = kDownlinkTexts[p.Pick(std::size(kDownlinkTexts))];
    pdu::AcarsFields f;
    f.registration = a.registration;
    f.label = t.label;
    // Block ids cycle '1'..'9' and message numbers run M00A..M99A; number 12 gives block '4' and
    // "M12A".
    f.blockId = static_cast<char>('1' + number % 9);
    char messageNumber[8];
    // With the positive numbers passed here the result is at most five characters with its
    // terminator, within the eight-byte buffer.
    std::snprintf(messageNumber, sizeof messageNumber, "M%02dA", number % 100);
    f.messageNumber = messageNumber;
    f.flightId = a.flightId;
    f.text = t.text;
    f.blockCheck = blockCheck;
    return pdu::BuildAcarsHfnpdu(f, true);
}

Bytes AcarsUp(Planner& p, const Aircraft& a, int number, bool blockCheck) {
    const AcarsText& t = kUplinkTexts[p.Pick(std::size(kUplinkTexts))];
    pdu::AcarsFields f;
    f.registration = a.registration;
    f.label = t.label;
    // Uplink block ids cycle 'A'..'Z', e.g. number 27 gives 'B'.
    f.blockId = static_cast<char>('A' + number % 26);
    f.text = t.text;
    f.blockCheck = blockCheck;
    return pdu::BuildAcarsHfnpdu(f, false);
}

// Draws five numbers in a fixed order (position jitter, frequency, current-leg loss, receive
// errors, squitter errors); the counters grow with the frame so successive reports differ.
Bytes Performance(Planner& p, const Aircraft& a, int frame, std::uint32_t time) {
    pdu::PerformanceFields f;
    f.flightId = a.flightId;
    f.position = p.PositionOf(a, frame, time);
    f.version = 1;
    f.flightLeg = 1;
    f.stationId = kStation;
    f.utcSync = 1;
    f.frequency = static_cast<int>(p.Pick(3));
    f.previousLegLost = 0;
    f.currentLegLost = static_cast<int>(p.Pick(3));
    f.mpdusReceivedOk = {0, static_cast<std::uint8_t>(10 + frame), 4, 2};
    f.mpdusReceivedInError = {0, static_cast<std::uint8_t>(p.Pick(3)), 0, 0};
    f.squittersReceivedOk = 120 + frame;
    f.squittersReceivedInError = static_cast<int>(p.Pick(4));
    f.mpdusTransmitted = {0, static_cast<std::uint8_t>(8 + frame), 3, 1};
    f.mpdusReceivedFirstTime = {0, static_cast<std::uint8_t>(9 + frame), 4, 2};
    f.reason = frame == 0 ? 0 : 7;
    return pdu::BuildPerformanceHfnpdu(f);
}

Bytes FrequencyData(Planner& p, const Aircraft& a, int frame, std::uint32_t time) {
    const pdu::Position position = p.PositionOf(a, frame, time);
    // Costs one draw, for the position jitter.
    return pdu::BuildFrequencyHfnpdu(a.flightId, &position,
                                     {{kStation, 1, 0x0007F, 0x00004}, {3, 1, 0x0003C, 0}, {1, 0, 0x00018, 0}});
}

// The stretch's channel: clean, fading, low SNR, then clean again.
TrafficStretch StretchFor(int frame) {
    TrafficStretch s;
    // The cycle repeats every four frames, e.g. frame 5 is fading and frame 6 is low SNR.
    switch (frame % 4) {
        case 0:
        case 3:
            s.channel.snrDb = 24.0;
            s.description = "clean 24 dB";
            break;
        case 1:
            s.channel.snrDb = 20.0;
            s.channel.fading = PresetProfile(ChannelPreset::Good);
            s.description = "fading (good) 20 dB";
            break;
        default:
            s.channel.snrDb = 5.0;
            s.description = "low SNR 5 dB";
            break;
    }
    return s;
}

}  // namespace

std::vector<TrafficStretch> PlanTraffic(const TrafficOptions& options, std::uint64_t seed) {
    // One planner for the whole plan, so later frames' messages and offsets depend on everything
    // drawn before them.
    Planner p(seed);
    // Used only to measure burst lengths, so it must match the shaper each Session builds from
    // default options.
    const PulseShaper shaper(kDefaultRolloff, kDefaultSpanSymbols);
    std::vector<TrafficStretch> stretches;
    int message = 0;
    for (int frame = 0; frame < options.frames; ++frame) {
        TrafficStretch s = StretchFor(frame);
        const bool last = frame == options.frames - 1;
        // With the defaults frames 0 to 2 last 32 s and frame 3 is cut to 22 s.
        s.seconds = last ? options.lastFrameSeconds : kTrafficFrameSeconds;
        // Slower, sturdier modes where the channel is worse: 1200 / 1800, 600 / 1200, 600 / 600 bit/s.
        static constexpr int kShortModes[4] = {2, 4, 4, 2};
        // Indexed by frame % 4 like StretchFor, so each frame's modes follow its channel.
        static constexpr int kLongModes[4] = {0, 3, 5, 0};
        const int shortMode = kShortModes[frame % 4];
        const int longMode = kLongModes[frame % 4];
        const std::uint32_t time = 21600 + kUnitsPerFrame * static_cast<std::uint32_t>(frame);  // 12:00:00 on
        // Planned start, within the stretch, of the next burst.
        double at = 0.0;
        const auto add = [&](int mode, Bytes bytes, const std::string& what) {
            TrafficBurst b;
            b.atSeconds = at;
            b.mode = mode;
            b.bytes = std::move(bytes);
            // Integer offsets from -20 to +20 Hz, drawn even when the burst is then dropped, so a
            // dropped burst never shifts later random choices.
            b.offsetHz = static_cast<double>(p.Pick(41)) - 20.0;
            b.what = what;
            // A burst is kept only if its end plus the 0.6 s gap fits the stretch; since at only
            // grows, once one burst is dropped every later one in that frame is dropped too.
            at += BurstSeconds(shaper, mode, b.bytes) + kGapSeconds;
            if (at <= s.seconds) s.bursts.push_back(std::move(b));
        };
        // The pair rotates over the three planes, e.g. frame 2 uses planes 2 and 0.
        const Aircraft& a = p.Plane(frame % Planner::kPlanes);
        const Aircraft& b = p.Plane((frame + 1) % Planner::kPlanes);
        // The squitter always opens the frame at 0 s.
        add(6, Squitter(frame), "squitter");
        // Only the first frame carries the system table and the log-on exchange, at fixed modes.
        if (frame == 0) {
            for (const Bytes& packet : SystemTablePackets())
                add(2, Uplink(0, {Data(pdu::BuildSystemTableHfnpdu(packet))}), "system table packet");
            add(6, Downlink(0xFF, {pdu::BuildLogonRequest(0x8F, a.icao, pdu::BuildHfnpdu(0xFF, 0xD2, Bytes{0}))}),
                "log-on request with system table request");
            add(6, Uplink(0xFF, {pdu::BuildLogonConfirm(0x9F, a.icao, static_cast<std::uint8_t>(a.aircraftId), 4, 0, 0)}),
                "log-on confirm");
        }
        add(shortMode, Downlink(a.aircraftId, {Data(Performance(p, a, frame, time))}), "performance report");
        add(shortMode, Downlink(b.aircraftId, {Data(FrequencyData(p, b, frame, time))}), "frequency data");
        // Incremented before each ACARS build, so numbering starts at 1 and runs on across frames.
        add(longMode, Downlink(a.aircraftId, {Data(AcarsDown(p, a, ++message, options.acarsBlockCheck))}), "downlink ACARS");
        add(shortMode,
            Uplink(b.aircraftId, {Data(AcarsUp(p, b, ++message, options.acarsBlockCheck)),
                                  pdu::BuildNumberedData(0x10, 1, frame, Bytes{0x21, 0x05})}),
            "uplink ACARS and BDU");
        // Odd frames add a reaction and a corrupted downlink; even frames after the first add a
        // corrupted uplink and a two-LPDU downlink instead.
        if (frame % 2 == 1) {
            add(shortMode,
                Uplink(a.aircraftId, {Data(pdu::BuildHfnpdu(0xFF, 0xDE, Bytes{0, 2, 3, 2, 1, 4, 6, 0, 2, 0, 0x5A, 0xA5}))}),
                "reaction");
            add(shortMode, Corrupted(Downlink(b.aircraftId, {Data(AcarsDown(p, b, ++message, options.acarsBlockCheck))})),
                "corrupted downlink");
        } else if (frame > 0) {
            add(shortMode, Corrupted(Uplink(a.aircraftId, {Data(AcarsUp(p, a, ++message, options.acarsBlockCheck))})),
                "corrupted uplink");
            add(longMode,
                Downlink(b.aircraftId,
                         {Data(AcarsDown(p, b, ++message, options.acarsBlockCheck)), Data(Performance(p, b, frame, time + 8))}),
                "downlink ACARS and performance report");
        }
        stretches.push_back(std::move(s));
    }
    return stretches;
}

TrafficAudio RenderTraffic(const std::vector<TrafficStretch>& stretches, std::uint64_t seed) {
    TrafficAudio out;
    // Recomputes burst lengths exactly as PlanTraffic did, so planned start times turn into exact
    // leading gaps.
    const PulseShaper shaper(kDefaultRolloff, kDefaultSpanSymbols);
    double start = 0.0;
    for (std::size_t k = 0; k < stretches.size(); ++k) {
        const TrafficStretch& s = stretches[k];
        std::vector<BurstRequest> requests;
        double cursor = 0.0;
        for (const TrafficBurst& b : s.bursts) {
            // Bursts must come in time order; the cursor is the end of the previous burst, without
            // the planned gap.
            if (b.atSeconds < cursor) throw std::invalid_argument("traffic bursts overlap");
            BurstRequest request;
            request.mode = b.mode;
            request.bytes = b.bytes;
            request.offsetHz = b.offsetHz;
            // A burst planned at 2.0 s after one ending at 1.4 s gets a 0.6 s leading gap.
            request.leadingGapSeconds = b.atSeconds - cursor;
            cursor = b.atSeconds + BurstSeconds(shaper, b.mode, b.bytes);
            requests.push_back(std::move(request));
            char line[200];
            // Summary times are absolute: the stretch's start plus the burst's time within it.
            std::snprintf(line, sizeof line, "%8.3f s  mode %d  %-20s %s", start + b.atSeconds, b.mode, s.description.c_str(),
                          b.what.c_str());
            out.summary.emplace_back(line);
        }
        if (cursor > s.seconds) throw std::invalid_argument("traffic bursts run past their stretch");
        SynthesisOptions options;
        // Pads the stretch to its planned length so stretches join end to end, up to each gap's
        // rounding to whole samples.
        options.trailingGapSeconds = s.seconds - cursor;
        // Each stretch gets its own seed, so noise and fading differ between stretches; default
        // options scale each stretch to the same peak on its own.
        Session session(options, s.channel, seed + k);
        for (BurstRequest& r : requests) session.AddBurst(std::move(r));
        const SynthesisResult result = session.Render();
        out.audio.insert(out.audio.end(), result.audio.begin(), result.audio.end());
        start += s.seconds;
    }
    return out;
}

}  // namespace kavrik::synth
