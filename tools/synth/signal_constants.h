// Rates of the audio the synthesizer produces: the receiver's sample rate, symbol rate and
// nominal carrier.
#pragma once

namespace kavrik::synth {

inline constexpr double kSampleRateHz = 7200.0;
inline constexpr int kSamplesPerSymbol = 4;  // 1800 symbols/s
inline constexpr double kCarrierHz = 1440.0;

}  // namespace kavrik::synth
