/*
 * Converts a target SNR in 3 kHz into complex noise variance and back, and adds circular Gaussian
 * noise from a seeded stream to baseband samples.
 */
#include "tools/synth/awgn.h"

#include <cmath>
#include <stdexcept>

namespace kavrik::synth {

namespace {

// At 7200 samples/s this is 3000/3600 = 5/6.
double InBandFraction(double sampleRate) { return kSnrBandwidthHz / (sampleRate / 2.0); }

}  // namespace

double NoiseVarianceForSnr(double signalPower, double snrDb, double sampleRate) {
    if (!std::isfinite(snrDb)) throw std::invalid_argument("SNR must be a finite number of dB");
    // P = 1 at 10 dB gives 1/(10·5/6) = 0.12.
    return signalPower / (std::pow(10.0, snrDb / 10.0) * InBandFraction(sampleRate));
}

double SnrIn3kHzDb(double realSignalPower, double realNoiseVariance, double sampleRate) {
    return 10.0 * std::log10(realSignalPower / (realNoiseVariance * InBandFraction(sampleRate)));
}

void NoiseSource::Add(std::span<Cf> samples, double variance) {
    const double sigma = std::sqrt(variance / 2.0);  // per real dimension
    for (Cf& s : samples) {
        const double re = sigma * normal_(rng_);
        const double im = sigma * normal_(rng_);
        s.re += static_cast<float>(re);
        s.im += static_cast<float>(im);
    }
}

}  // namespace kavrik::synth
