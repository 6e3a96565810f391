/*
 * Renders each channel's bursts through a synthesizer Session at the 7200 samples/s baseband and
 * scales each channel to an equal share of the peak. Each channel is upsampled 16 times with
 * libsamplerate, then linearly interpolated to the band's rate while being rotated to its carrier
 * offset from the band centre. The channels are added into one shared sample vector that grows to
 * the longest channel. WriteIq then stores that vector either as a two-channel float WAV or as
 * headerless bytes in one of the iq formats.
 */
#include "tools/widesynth/wideband.h"

#include <samplerate.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <stdexcept>

#include "platform/iq/iq_format.h"
#include "tools/synth/signal_constants.h"

namespace kavrik::widesynth {

namespace {

// The baseband is first brought to 16 times its rate with a good filter, then to the band's
// rate by linear interpolation: at that ratio the interpolation's images of a 2.6 kHz wide
// burst stay 70 dB down.
constexpr int kUpsampling = 16;
constexpr double kPi = 3.14159265358979323846;

// The real and imaginary parts are interleaved as two-channel float frames for libsamplerate. The
// output has room for 64 extra input frames at the ratio, and only output_frames_gen frames are
// kept.
std::vector<Cf> Upsample(const std::vector<Cf>& baseband) {
    std::vector<float> in(baseband.size() * 2);
    for (std::size_t i = 0; i < baseband.size(); ++i) {
        in[2 * i] = baseband[i].re;
        in[2 * i + 1] = baseband[i].im;
    }
    std::vector<float> out((baseband.size() + 64) * kUpsampling * 2);
    SRC_DATA data{};
    data.data_in = in.data();
    data.input_frames = static_cast<long>(baseband.size());
    data.data_out = out.data();
    data.output_frames = static_cast<long>(out.size() / 2);
    data.src_ratio = kUpsampling;
    const int status = src_simple(&data, SRC_SINC_MEDIUM_QUALITY, 2);
    if (status != 0) throw std::runtime_error(std::string("resampling: ") + src_strerror(status));
    std::vector<Cf> high(static_cast<std::size_t>(data.output_frames_gen));
    for (std::size_t i = 0; i < high.size(); ++i) high[i] = {out[2 * i], out[2 * i + 1]};
    return high;
}

}  // namespace

WideResult RenderWideband(const WideOptions& options, const std::vector<WideChannel>& channels) {
    // The negated comparison also rejects NaN, and isfinite rejects infinity. The minimum is twice
    // the baseband rate, 14400 samples/s as the message states.
    if (!(options.rate >= 2 * synth::kSampleRateHz) || !std::isfinite(options.rate))
        throw std::invalid_argument("the band's rate must be at least 14400 samples/s");
    WideResult result;
    // Each channel's baseband peak is scaled to an equal share. With peak 0.9 and three channels,
    // each channel peaks at 0.3. With no channels there is no division by zero.
    const double scale = options.peak / static_cast<double>(std::max<std::size_t>(channels.size(), 1));
    for (std::size_t c = 0; c < channels.size(); ++c) {
        const WideChannel& channel = channels[c];
        // The carrier's offset from the band centre. With assigned 8912 kHz and centre 8927 kHz it
        // is -15000 + kCarrierHz Hz.
        const double carrier = channel.assignedHz + synth::kCarrierHz - options.centerHz;
        // The 3600 Hz is half the 7200 samples/s baseband, so the channel's whole baseband must
        // fit inside ±rate/2.
        if (std::abs(carrier) + 3600.0 > options.rate / 2.0)
            throw std::invalid_argument("channel " + std::to_string(channel.assignedHz / 1000.0) + " kHz lies outside the band");
        synth::ChannelOptions propagation;
        propagation.snrDb = options.snrDb;
        // Each channel's session is seeded with seed + 7919*c, so channels get different noise
        // from a single seed.
        synth::Session session(synth::SynthesisOptions{}, propagation, options.seed + 7919 * c);
        for (const synth::BurstRequest& burst : channel.bursts) session.AddBurst(burst);
        synth::BasebandResult baseband = session.RenderBaseband();
        result.bursts.push_back(baseband.bursts);

        float peak = 0.0f;
        for (const Cf& v : baseband.timeline) peak = std::max(peak, std::sqrt(modem::Norm(v)));
        const float gain = peak > 0.0f ? static_cast<float>(scale) / peak : 0.0f;
        const std::vector<Cf> high = Upsample(baseband.timeline);
        const double highRate = synth::kSampleRateHz * kUpsampling;
        // The baseband length is scaled to the band's rate. For example, 7200 baseband samples at
        // 2,048,000 samples/s give 2,048,000 samples. The result only grows, so it ends as long as
        // the longest channel.
        const auto length =
            static_cast<std::size_t>(static_cast<double>(baseband.timeline.size()) * options.rate / synth::kSampleRateHz);
        if (result.samples.size() < length) result.samples.resize(length);

        const double turnsPerSample = carrier / options.rate;
        std::complex<double> mix, step = std::polar(1.0, 2.0 * kPi * turnsPerSample);
        // Output sample n sits at t = n*115200/rate in the upsampled signal. Once t passes the
        // last pair of samples the loop stops, and later samples keep whatever other channels
        // added.
        for (std::size_t n = 0; n < length; ++n) {
            if (n % 4096 == 0) {
                // Start each stretch from the exact phase, so the rotation never drifts.
                const double turns = std::fmod(static_cast<double>(n) * turnsPerSample, 1.0);
                // fmod keeps the angle within one turn, so precision does not fall as n grows
                // large.
                mix = std::polar(static_cast<double>(gain), 2.0 * kPi * turns);
            }
            const double t = static_cast<double>(n) * highRate / options.rate;
            const auto i = static_cast<std::size_t>(t);
            if (i + 1 >= high.size()) break;
            const auto frac = static_cast<float>(t - static_cast<double>(i));
            const Cf v = (1.0f - frac) * high[i] + frac * high[i + 1];
            const std::complex<double> shifted = std::complex<double>(v.re, v.im) * mix;
            result.samples[n].re += static_cast<float>(shifted.real());
            result.samples[n].im += static_cast<float>(shifted.imag());
            // The rotation advances by complex multiplication. Its rounding builds up only until
            // the next reset, 4096 samples on.
            mix *= step;
        }
    }
    return result;
}

bool WriteIq(const std::string& path, const std::string& format, double rate, const std::vector<Cf>& samples,
             std::string& error) {
    if (format == "wav") {
        SF_INFO info{};
        // The WAV sample rate is the band's rate rounded to an integer. Each Cf is written as one
        // frame of interleaved real and imaginary floats.
        info.samplerate = static_cast<int>(std::lround(rate));
        info.channels = 2;
        info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
        SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
        if (file == nullptr) {
            error = "cannot write " + path + ": " + sf_strerror(nullptr);
            return false;
        }
        const sf_count_t wrote =
            sf_writef_float(file, reinterpret_cast<const float*>(samples.data()), static_cast<sf_count_t>(samples.size()));
        const bool ok = wrote == static_cast<sf_count_t>(samples.size());
        if (!ok) error = "cannot write " + path + ": " + sf_strerror(file);
        // The file is closed even after a short write, and the write error text set above is kept.
        return sf_close(file) == 0 && ok;
    }
    const std::optional<iq::SampleFormat> sampleFormat = iq::ParseSampleFormat(format);
    if (!sampleFormat) {
        error = "unknown sample format \"" + format + "\": cf32, cs16, cu8 or wav";
        return false;
    }
    std::vector<std::uint8_t> bytes;
    // The whole signal is encoded into one byte buffer, then written with a single fwrite.
    iq::EncodeSamples(*sampleFormat, samples, bytes);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        error = "cannot write " + path;
        return false;
    }
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    if (std::fclose(file) != 0 || !ok) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

}  // namespace kavrik::widesynth
