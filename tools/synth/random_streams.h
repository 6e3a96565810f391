// Independent, reproducible random streams derived from one user seed.
//
// Every random part of a synthesis (noise, each fading path, random payloads) draws from its
// own std::mt19937_64 seeded with DeriveSeed(seed, stream), so switching one part on or off
// leaves the others' numbers unchanged.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

namespace kavrik::synth {

enum class RandomStream : std::uint64_t { Noise = 1, FadingPath1 = 2, FadingPath2 = 3, Payload = 4 };

// SplitMix64 finaliser of seed and stream number.
constexpr std::uint64_t DeriveSeed(std::uint64_t seed, RandomStream stream) {
    std::uint64_t z = seed + 0x9E3779B97F4A7C15ull * (static_cast<std::uint64_t>(stream) + 1);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// `count` uniformly random bytes.
inline std::vector<std::uint8_t> RandomBytes(std::size_t count, std::mt19937_64& rng) {
    std::vector<std::uint8_t> bytes(count);
    for (std::uint8_t& b : bytes) b = static_cast<std::uint8_t>(rng() & 0xFFu);
    return bytes;
}

}  // namespace kavrik::synth
