/*
 * Turns the argument list into a CommandLine. Each option is checked as it is read; the option
 * combinations and the offset range are checked once all options are in. PlanBursts then expands
 * the result into one BurstRequest per burst: it cycles the mode and offset lists and picks the
 * payload source. FormatBurstSummary renders each placed burst as one report line. Planning relies
 * on the non-empty mode and offset lists and the resolved burst count that ParseCommandLine
 * checks, so parsing must come first. Mistakes in the input surface as UsageError.
 */
#include "tools/synth/command_line.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <random>
#include <type_traits>

#include "tools/synth/burst_mode_lookup.h"
#include "tools/synth/checked_payload.h"
#include "tools/synth/modulator.h"
#include "tools/synth/random_streams.h"
#include "tools/synth/signal_constants.h"

namespace kavrik::synth {

namespace {

std::string Quoted(std::string_view s) { return "'" + std::string(s) + "'"; }

// The whole text must be one number. Empty text, trailing characters such as '5x', a leading '+'
// or space, and values that overflow T (from_chars reports result_out_of_range) all raise
// UsageError.
template <typename T>
T ParseNumber(std::string_view option, std::string_view text) {
    T value{};
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc() || ptr != end)
        throw UsageError(std::string(option) + ": not a number: " + Quoted(text));
    // from_chars accepts 'inf' and 'nan' for floating types, so those are rejected here.
    if constexpr (std::is_floating_point_v<T>) {
        if (!std::isfinite(value)) throw UsageError(std::string(option) + ": not a finite number: " + Quoted(text));
    }
    return value;
}

// Splits on every comma and keeps empty items: '1,,2' gives '1', '', '2', and '' gives one empty
// item, which the number parser then rejects.
std::vector<std::string_view> SplitList(std::string_view text) {
    std::vector<std::string_view> items;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = text.find(',', start);
        items.push_back(text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    return items;
}

// An optional 0x prefix is dropped, and '0x' alone yields no bytes. Each byte needs two hex
// digits, so '0a1' fails for its odd length.
std::vector<std::uint8_t> ParseHex(std::string_view text) {
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text.remove_prefix(2);
    if (text.size() % 2 != 0) throw UsageError("--bytes: odd number of hex digits");
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i < text.size(); i += 2) {
        unsigned value = 0;
        // The ptr check catches a pair whose second character is not a hex digit, such as 'a-',
        // where from_chars stops after one digit.
        const auto [ptr, ec] = std::from_chars(text.data() + i, text.data() + i + 2, value, 16);
        if (ec != std::errc() || ptr != text.data() + i + 2)
            throw UsageError("--bytes: not a hex byte: " + Quoted(text.substr(i, 2)));
        bytes.push_back(static_cast<std::uint8_t>(value));
    }
    return bytes;
}

// Decides whether the argument after --random-bytes is its count or the next option.
bool AllDigits(std::string_view s) {
    if (s.empty()) return false;
    for (const char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

}  // namespace

CommandLine ParseCommandLine(std::span<const std::string_view> args) {
    CommandLine cl;
    bool modesGiven = false, offsetsGiven = false, randomGiven = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string_view option = args[i];
        std::optional<std::string_view> inlineValue;
        // Only long options take an inline '=' value; '--seed=7' becomes option '--seed' with
        // value '7'.
        if (const std::size_t eq = option.find('='); option.starts_with("--") && eq != std::string_view::npos) {
            inlineValue = option.substr(eq + 1);
            option = option.substr(0, eq);
        }
        // Only options that need a value call this. When no value is inline, it consumes the next
        // argument by advancing i, so that argument is not read as an option.
        const auto value = [&]() -> std::string_view {
            if (inlineValue) return *inlineValue;
            if (i + 1 >= args.size()) throw UsageError(std::string(option) + ": missing value");
            return args[++i];
        };
        const auto noValue = [&] {
            if (inlineValue) throw UsageError(std::string(option) + ": takes no value");
        };

        if (option == "--help" || option == "-h") {
            noValue();
            cl.help = true;
        } else if (option == "--traffic") {
            noValue();
            cl.traffic = true;
        } else if (option == "--no-acars-check") {
            noValue();
            cl.acarsBlockCheck = false;
        } else if (option == "--frames") {
            cl.trafficFrames = ParseNumber<int>("--frames", value());
            if (cl.trafficFrames < 1 || cl.trafficFrames > 1000) throw UsageError("--frames: must be 1..1000");
        } else if (option == "--out") {
            cl.out = value();
            if (cl.out.empty()) throw UsageError("--out: empty file name");
        } else if (option == "--mode") {
            // The first --mode replaces the default {0} and later ones append, so '--mode 1 --mode
            // 2,3' gives 1, 2, 3.
            if (!modesGiven) cl.modes.clear();
            modesGiven = true;
            for (const std::string_view item : SplitList(value())) {
                const int mode = ParseNumber<int>("--mode", item);
                if (mode < 0 || mode >= modem::kModeCount) throw UsageError("--mode: must be 0..7, got " + Quoted(item));
                cl.modes.push_back(mode);
            }
        } else if (option == "--bytes") {
            cl.bytes = ParseHex(value());
        } else if (option == "--random-bytes") {
            randomGiven = true;
            // The count is optional. A separate value is taken only if it is all digits, so
            // '--random-bytes --seed 5' leaves the count empty and the payload fills the mode.
            if (inlineValue) {
                cl.randomCount = ParseNumber<std::size_t>("--random-bytes", *inlineValue);
            } else if (i + 1 < args.size() && AllDigits(args[i + 1])) {
                cl.randomCount = ParseNumber<std::size_t>("--random-bytes", args[++i]);
            }
        } else if (option == "--checked-bytes") {
            noValue();
            cl.checkedBytes = true;
        } else if (option == "--bursts") {
            cl.bursts = ParseNumber<int>("--bursts", value());
            if (cl.bursts < 1) throw UsageError("--bursts: must be at least 1");
        } else if (option == "--offset") {
            // Works like --mode: the first --offset replaces the default. The range checks wait
            // until the roll-off is known.
            if (!offsetsGiven) cl.offsetsHz.clear();
            offsetsGiven = true;
            for (const std::string_view item : SplitList(value())) {
                const double hz = ParseNumber<double>("--offset", item);
                cl.offsetsHz.push_back(hz);
            }
        } else if (option == "--snr") {
            // No range check here: any finite SNR is accepted.
            cl.channel.snrDb = ParseNumber<double>("--snr", value());
        } else if (option == "--channel") {
            const std::string_view name = value();
            const std::optional<ChannelPreset> preset = ParseChannelPreset(name);
            if (!preset) throw UsageError("--channel: must be good, moderate, poor, flutter or none, got " + Quoted(name));
            cl.channel.fading = PresetProfile(*preset);
        } else if (option == "--rolloff") {
            cl.synthesis.rolloff = ParseNumber<double>("--rolloff", value());
            if (!(cl.synthesis.rolloff > 0.0 && cl.synthesis.rolloff <= 1.0)) throw UsageError("--rolloff: must be in (0, 1]");
        } else if (option == "--gap") {
            cl.gapSeconds = ParseNumber<double>("--gap", value());
            if (cl.gapSeconds < 0.0 || cl.gapSeconds > 3600.0) throw UsageError("--gap: must be 0..3600 seconds");
        } else if (option == "--gain") {
            cl.synthesis.level = LevelMode::Fixed;
            cl.synthesis.gain = ParseNumber<double>("--gain", value());
            if (!(cl.synthesis.gain > 0.0)) throw UsageError("--gain: must be positive");
        } else if (option == "--seed") {
            cl.seed = ParseNumber<std::uint64_t>("--seed", value());
        } else {
            throw UsageError("unknown option " + Quoted(option));
        }
    }
    // Help skips every later check, so '--help' alone succeeds without --out.
    if (cl.help) return cl;
    if (cl.out.empty()) throw UsageError("--out FILE.wav is required");
    // randomGiven is tested rather than randomCount because a bare --random-bytes leaves the count
    // empty.
    if (cl.bytes && randomGiven) throw UsageError("--bytes and --random-bytes exclude each other");
    if (cl.checkedBytes && (cl.bytes || randomGiven)) throw UsageError("--checked-bytes excludes --bytes and --random-bytes");
    if (cl.modes.empty()) throw UsageError("--mode: no modes given");
    if (cl.offsetsHz.empty()) throw UsageError("--offset: no offsets given");
    // Checked after the loop so the result does not depend on whether --rolloff comes before or
    // after --offset; at the default 0.31 the range is about -261..981 Hz.
    const OffsetRange range = AllowedOffsets(cl.synthesis.rolloff);
    for (const double hz : cl.offsetsHz) {
        if (hz < range.lowHz || hz > range.highHz) {
            char message[160];
            std::snprintf(message, sizeof message,
                          "--offset: %g Hz takes the burst outside 0..3600 Hz (allowed %.0f..%.0f Hz at roll-off %g)", hz,
                          std::ceil(range.lowHz), std::floor(range.highHz), cl.synthesis.rolloff);
            throw UsageError(message);
        }
    }
    // With two modes and no --bursts, two bursts are planned.
    if (cl.bursts == 0) cl.bursts = static_cast<int>(cl.modes.size());
    // The same gap that precedes each burst also follows the last one.
    cl.synthesis.trailingGapSeconds = cl.gapSeconds;
    return cl;
}

// main prints this verbatim for --help; the offset range it quotes for 0.31 matches
// AllowedOffsets.
std::string UsageText() {
    return R"(usage: kavrik-synth --out FILE.wav [options]

Writes HFDL test bursts as 16-bit mono WAV audio at 7200 samples/s, upper sideband around a
1440 Hz carrier, and prints one line per burst: mode, offset, start of the first symbol, bytes.

  --out FILE.wav        output file (required)
  --mode LIST           burst modes 0..7, comma separated or repeated; cycled over the bursts
                        (default 0)
  --bytes HEX           payload bytes in hex (e.g. 0a1b2c), the same for every burst;
                        zero padded to the mode's byte count
  --random-bytes[=N]    random payload for every burst: N bytes, or the mode's full byte count
                        (the default payload). A payload filling the whole burst leaves the
                        code's end state to chance; one byte less ends it cleanly.
  --checked-bytes       random payloads whose frame checks pass: a downlink MPDU filling
                        the mode's bytes, each unit closed by its CRC
  --bursts N            number of bursts (default: one per mode given)
  --offset LIST         frequency offsets from 1440 Hz, comma separated; cycled (default 0);
                        the burst must stay inside 0..3600 Hz: -261..981 Hz at roll-off 0.31
  --snr DB              white noise at this SNR in 3 kHz (default: no noise)
  --channel NAME        fading: good, moderate, poor, flutter or none (default none)
  --rolloff R           root-raised-cosine roll-off, (0, 1] (default 0.31)
  --gap SECONDS         silence (or noise) before every burst and after the last (default 0.5)
  --gain G              fixed output gain; clipped samples are counted (default: peak at -6 dBFS)
  --seed N              seed of noise, fading and random payloads (default 1)
  --traffic             instead of the bursts above: a realistic session of one ground station
                        (squitters every 32 s, system table, log-on, performance and frequency
                        reports, ACARS, reactions, BDUs, corrupted bursts), stretches of it clean,
                        fading and at low SNR; the last 32-s frame is cut to 22 s
  --frames N            32-second frames of traffic (default 4)
  --no-acars-check      ACARS messages without the block check after ETX (the traffic of
                        earlier versions, byte for byte)
  --help                this text
)";
}

std::vector<BurstRequest> PlanBursts(const CommandLine& cl) {
    // One generator from the seed's payload stream serves all bursts in order. Bursts therefore
    // get different payloads, and those payloads depend only on the seed and the plan, not on
    // --snr or --channel.
    std::mt19937_64 rng(DeriveSeed(cl.seed, RandomStream::Payload));
    std::vector<BurstRequest> bursts;
    for (int b = 0; b < cl.bursts; ++b) {
        BurstRequest request;
        // The two lists cycle independently: modes {0,4} and offsets {0,25,50} over five bursts
        // give modes 0,4,0,4,0 and offsets 0,25,50,0,25.
        request.mode = cl.modes[static_cast<std::size_t>(b) % cl.modes.size()];
        request.offsetHz = cl.offsetsHz[static_cast<std::size_t>(b) % cl.offsetsHz.size()];
        request.leadingGapSeconds = cl.gapSeconds;
        const auto capacity = static_cast<std::size_t>(BurstModeOf(request.mode).bytes);
        if (cl.bytes) {
            request.bytes = *cl.bytes;
        } else if (cl.checkedBytes) {
            request.bytes = CheckedPayload(request.mode, rng);
        } else {
            // Without --random-bytes=N, the payload is the mode's full byte count.
            request.bytes = RandomBytes(cl.randomCount.value_or(capacity), rng);
        }
        // Reached when --bytes or --random-bytes=N is longer than the mode holds. Shorter payloads
        // pass unchanged, and checked payloads always match the capacity exactly.
        if (request.bytes.size() > capacity)
            throw UsageError("burst " + std::to_string(b + 1) + ": " + std::to_string(request.bytes.size()) +
                             " bytes do not fit mode " + std::to_string(request.mode) + " (at most " + std::to_string(capacity) +
                             ")");
        bursts.push_back(std::move(request));
    }
    return bursts;
}

std::string FormatBurstSummary(int index, const PlacedBurst& burst) {
    char head[160];
    // The start time is the first-symbol sample divided by the sample rate: sample 3632 at 7200
    // samples/s gives 0.504444 s.
    std::snprintf(head, sizeof head, "burst %d: mode %d offset %+.1f Hz start %.6f s (sample %zu) bytes ", index, burst.mode,
                  burst.offsetHz, static_cast<double>(burst.firstSymbolSample) / kSampleRateHz, burst.firstSymbolSample);
    std::string line = head;
    // Each byte becomes two lowercase hex digits, high nibble first; an empty payload prints '-'
    // so the line never ends in a bare 'bytes '.
    static constexpr char kDigits[] = "0123456789abcdef";
    for (const std::uint8_t b : burst.bytes) {
        line += kDigits[b >> 4];
        line += kDigits[b & 15];
    }
    if (burst.bytes.empty()) line += "-";
    return line;
}

}  // namespace kavrik::synth
