// Small fixtures for acquisition tests: preamble symbols at two samples per symbol, streamed
// into a channel history 90 samples at a time as the front end would.
#pragma once

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "modem/acquisition.h"
#include "modem/reference_tables.h"

namespace kavrik::modem::testing {

// The 531 preamble symbols of a burst of the given mode.
inline std::vector<Cf> PreambleSymbols(int mode) {
    const auto& t = kReferenceTables;
    std::vector<Cf> s;
    s.reserve(kPreambleSymbols);
    for (int copy = 0; copy < 2; ++copy)
        for (const Cf& z : t.RefA) s.push_back(z);
    for (const Cf& z : t.RefMode[static_cast<std::size_t>(mode)]) s.push_back(z);
    for (const Cf& z : t.RefProbeRun) s.push_back(z);
    return s;
}

// A 3600 samples/s stream: `lead` samples of weak noise, then the symbols (scaled by `gain`)
// on every second sample, then noise again, all turned by `hz`.
inline std::vector<Cf> SymbolStream(const std::vector<Cf>& symbols, int lead, int total, double hz = 0.0, float gain = 10.0f,
                                    unsigned seed = 1) {
    std::mt19937 rng(seed);
    std::normal_distribution<float> noise(0.0f, 0.01f);
    std::vector<Cf> out(static_cast<std::size_t>(total));
    for (auto& z : out) z = {noise(rng), noise(rng)};
    for (std::size_t j = 0; j < symbols.size(); ++j) {
        const std::size_t n = static_cast<std::size_t>(lead) + 2 * j;
        if (n < out.size()) out[n] += gain * symbols[j];
    }
    for (std::size_t n = 0; n < out.size(); ++n) {
        const double a = 2.0 * std::numbers::pi * hz * static_cast<double>(n) / 3600.0;
        out[n] = out[n] * Cf{static_cast<float>(std::cos(a)), static_cast<float>(std::sin(a))};
    }
    return out;
}

// Shifts the history by 90 and appends the next 90 stream samples from `next`.
inline void PushHistory(FrontEndChannel& c, const std::vector<Cf>& stream, std::size_t& next) {
    std::copy(c.history.begin() + 90, c.history.end(), c.history.begin());
    for (int k = 0; k < 90; ++k)
        c.history[static_cast<std::size_t>(kHistoryNewest + k)] = next < stream.size() ? stream[next++] : Cf{};
}

// Streams until the stream sample `start` sits at history position `position`, scanning after
// every push like the receiver does; returns the last scan's result.
inline PreambleCandidate StreamAndScan(FrontEndChannel& c, const std::vector<Cf>& stream, int start, int position) {
    // After m pushes history position h holds stream sample 90m - 1242 + h.
    const int pushes = (start - position + kHistoryLength) / 90;
    std::size_t next = 0;
    PreambleCandidate found;
    for (int m = 0; m < pushes; ++m) {
        PushHistory(c, stream, next);
        found = ScanPreamble(c);
    }
    return found;
}

}  // namespace kavrik::modem::testing
