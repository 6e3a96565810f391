// Command line of kavrik-synth: parsing, the burst plan it describes, and the per-burst report.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "tools/synth/channel.h"
#include "tools/synth/session.h"

namespace kavrik::synth {

// A bad command line; the message names the option and what is wrong with it.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct CommandLine {
    bool help = false;
    bool traffic = false;         // --traffic: a realistic session instead of bursts
    int trafficFrames = 4;        // --frames: 32-second frames of traffic
    bool acarsBlockCheck = true;  // --no-acars-check clears it
    std::string out;
    std::vector<int> modes{0};                       // cycled over the bursts
    std::optional<std::vector<std::uint8_t>> bytes;  // --bytes: the same payload for every burst
    std::optional<std::size_t> randomCount;          // --random-bytes=N; default: the mode's byte count
    bool checkedBytes = false;                       // --checked-bytes: random payloads whose checks pass
    int bursts = 0;                                  // 0: one per mode given
    std::vector<double> offsetsHz{0.0};              // cycled over the bursts
    double gapSeconds = 0.5;                         // before every burst and after the last
    std::uint64_t seed = 1;
    ChannelOptions channel;
    SynthesisOptions synthesis;
};

// Parses the arguments after the program name; throws UsageError.
CommandLine ParseCommandLine(std::span<const std::string_view> args);

std::string UsageText();

// The bursts a command line asks for; random payloads come from the seed's payload stream.
// Throws UsageError when a payload does not fit its burst's mode.
std::vector<BurstRequest> PlanBursts(const CommandLine& commandLine);

// "burst 1: mode 4 offset +25.0 Hz start 0.504444 s (sample 3632) bytes 0a1b..." for the
// burst's first symbol.
std::string FormatBurstSummary(int index, const PlacedBurst& burst);

}  // namespace kavrik::synth
