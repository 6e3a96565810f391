/*
 * Runs the channel on a timeline in place: fading first, then noise scaled to the requested SNR,
 * returning the variance of that noise.
 */
#include "tools/synth/channel.h"

#include "tools/synth/awgn.h"
#include "tools/synth/random_streams.h"

namespace kavrik::synth {

double ApplyChannel(std::vector<Cf>& timeline, const ChannelOptions& options, double signalPower, std::uint64_t seed) {
    if (options.fading) {
        WattersonChannel fading(*options.fading, seed);
        timeline = fading.Apply(timeline);
    }
    if (!options.snrDb) return 0.0;
    const double variance = NoiseVarianceForSnr(signalPower, *options.snrDb);
    // Noise draws from a stream derived from the seed, apart from the one the fading uses.
    NoiseSource noise(DeriveSeed(seed, RandomStream::Noise));
    noise.Add(timeline, variance);
    return variance;
}

}  // namespace kavrik::synth
