// Mono 16-bit PCM WAV output.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace kavrik::synth {

// Writes the samples as a mono 16-bit WAV file; throws std::runtime_error on failure.
void WriteWav16(const std::string& path, std::span<const std::int16_t> samples, int sampleRate = 7200);

// Converts with ToPcm16 and writes.
void WriteWav16(const std::string& path, std::span<const float> audio, int sampleRate = 7200);

}  // namespace kavrik::synth
