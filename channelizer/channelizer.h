// Many HFDL channels out of one band of complex samples.
//
// One FFT of the band is shared by every channel (overlap-save). Each channel takes the bins
// around its carrier, weighted by its low-pass filter's response, and one small inverse FFT of
// those bins gives its samples. Where it can, that is exactly 7200 complex samples/s: the
// forward FFT has N = p * j points and each channel's inverse FFT M = q * j, where p / q is the
// input rate over 7200 in lowest terms. Where that cannot be (p too large, as for 1000001; p
// with a large prime; or a rate so high that its filter outgrows the largest exact FFT), the
// FFTs bring each channel to at least 9000 samples/s (the input rate over a whole D) and a
// short polyphase resampler with an exact rational step takes it to 7200: the count of samples
// out never drifts from 7200 a second. Each channel's output is then
// the real audio an SSB receiver tuned to the channel's assigned frequency in USB gives, 180
// samples at a time: its 1440 Hz carrier sits 1440 Hz above the assigned frequency.
//
// All memory and all FFT plans are made by Create; Process allocates nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "modem/complex_sample.h"
#include "modem/sample_block.h"

namespace kavrik::channelizer {

using modem::Cf;

// The channel filter: flat to kPassHz either side of the carrier (a burst of 1800 symbols/s
// with its roll-off, 100 Hz off frequency, reaches 1279 Hz), at least kStopDb down from kStopHz
// (where the nearest burst of a channel 3 kHz away begins).
inline constexpr double kPassHz = 1320.0;
inline constexpr double kStopHz = 1720.0;
inline constexpr double kStopDb = 70.0;
inline constexpr double kCarrierAudioHz = 1440.0;
// A channel's carrier stays this far inside the edges of the band the input rate covers: its
// filter's stop band, and a guard of the filter's whole width beyond it.
inline constexpr double kEdgeGuardHz = kStopHz + 2.0 * kStopHz;

struct ChannelizerConfig {
    double inputRate = 0.0;          // complex samples per second
    double centerHz = 0.0;           // the frequency at the band's middle (the tuner's)
    std::vector<double> channelsHz;  // assigned frequencies, in Hz
    bool measurePlans = false;       // FFTW_MEASURE (slower to start, faster to run)
};

// The sizes chosen for an input rate.
struct ChannelizerPlan {
    std::int64_t rate = 0;     // the input rate as an integer
    int fftSize = 0;           // N, the shared forward FFT
    int channelFftSize = 0;    // M, each channel's inverse FFT: rate * M / N is the channel rate
    int step = 0;              // L, new input samples per forward FFT (N - L >= filter length - 1)
    int filterLength = 0;      // taps of the low-pass filter the channels share
    int outputsPerStep = 0;    // L * M / N channel samples per forward FFT
    double binHz = 0.0;        // rate / N
    double channelRate = 0.0;  // rate * M / N: 7200, or the resampler's input rate
    // With a resampler (resampleTaps > 0): each 7200-S/s sample lies resampleNum / resampleDen
    // channel samples after the one before (in lowest terms), and is made from resampleTaps of them.
    int resampleTaps = 0;
    std::int64_t resampleNum = 0;
    std::int64_t resampleDen = 0;
};

// Largest forward FFT: the exact ratio's, and the resampled path's (for rates whose filter
// alone needs more than a million taps).
inline constexpr int kMaxExactFftSize = 1 << 20;
inline constexpr int kMaxFftSize = 1 << 22;

// The sizes for `rate` and `channels` channels, or an empty plan with `error` set: a rate that is
// not a whole number, too low for one channel, or whose filter needs an FFT over kMaxFftSize.
ChannelizerPlan PlanChannelizer(double rate, int channels, std::string& error);

// The middle between the lowest and the highest channel's band (the default tuning).
double MiddleOfChannels(const std::vector<double>& channelsHz);

// Receives each channel's audio as it completes. `channel` indexes ChannelizerConfig::channelsHz.
class ChannelSink {
public:
    virtual ~ChannelSink() = default;
    virtual void OnBlock(int channel, const modem::SampleBlock& block) = 0;
};

class Channelizer {
public:
    // Null with `error` set when the rate does not fit or a channel lies outside the band.
    static std::unique_ptr<Channelizer> Create(const ChannelizerConfig& config, std::string& error);
    ~Channelizer();
    Channelizer(const Channelizer&) = delete;
    Channelizer& operator=(const Channelizer&) = delete;

    // Takes any number of input samples; completed blocks go to `sink`, channel by channel.
    void Process(std::span<const Cf> samples, ChannelSink& sink);
    // Stands silence in for `count` lost input samples, so every channel keeps its time.
    void ProcessGap(std::uint64_t count, ChannelSink& sink);

    const ChannelizerPlan& Plan() const { return plan_; }
    int ChannelCount() const;
    // Input samples taken so far.
    std::uint64_t SamplesIn() const { return samplesIn_; }

private:
    struct Channel;
    Channelizer() = default;
    void RunStep(ChannelSink& sink);
    // The channel's new samples at the channel rate through its resampler to 7200/s.
    void Resample(Channel& channel, int index, ChannelSink& sink);

    ChannelizerPlan plan_;
    void* forwardPlan_ = nullptr;  // fftwf_plan
    void* inversePlan_ = nullptr;  // fftwf_plan, run on every channel's buffers
    Cf* time_ = nullptr;           // N: the overlap, then the new samples
    Cf* bins_ = nullptr;           // N: the forward FFT
    int filled_ = 0;               // samples in time_ (the overlap counts)
    std::uint64_t samplesIn_ = 0;
    std::vector<Channel> channels_;
    std::vector<Cf> zeros_;
    // The resampler's filter, shared by the channels: rows of resampleTaps taps, one for each
    // kResamplePhases-th of a channel sample of delay and one more to interpolate the last.
    std::vector<float> bank_;
};

}  // namespace kavrik::channelizer
