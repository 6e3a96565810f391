// Additive white Gaussian noise at a signal-to-noise ratio measured in a 3 kHz bandwidth.
//
// Noise is added at complex baseband (7200 samples/s), where circular complex noise of
// variance E|n|^2 = v becomes, after upconversion, real white noise of variance v/2 spread
// over 0..3600 Hz. Of that, the fraction 3000/3600 falls in 3 kHz, and the real signal's power
// is half its baseband power, so
//     SNR = (P/2) / ((v/2) * 3000/3600) = P / (v * 5/6),
// with P the mean baseband signal power E|x|^2 over the bursts' samples.
#pragma once

#include <cstdint>
#include <random>
#include <span>

#include "modem/complex_sample.h"

namespace kavrik::synth {

using modem::Cf;

inline constexpr double kSnrBandwidthHz = 3000.0;

// Complex noise variance E|n|^2 giving `snrDb` in 3 kHz for baseband signal power P = E|x|^2.
double NoiseVarianceForSnr(double signalPower, double snrDb, double sampleRate = 7200.0);

// SNR in dB in 3 kHz of real audio with the given signal power and noise variance.
double SnrIn3kHzDb(double realSignalPower, double realNoiseVariance, double sampleRate = 7200.0);

// Source of circular complex Gaussian noise; one instance is one continuous noise stream.
class NoiseSource {
public:
    explicit NoiseSource(std::uint64_t seed) : rng_(seed) {}

    // Adds noise of complex variance E|n|^2 = variance to every sample.
    void Add(std::span<Cf> samples, double variance);

private:
    std::mt19937_64 rng_;
    std::normal_distribution<double> normal_{0.0, 1.0};
};

}  // namespace kavrik::synth
