#include "channelizer/channelizer.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <mutex>
#include <numeric>
#include <sstream>

namespace kavrik::channelizer {

static_assert(sizeof(Cf) == sizeof(fftwf_complex), "Cf must have fftwf_complex's layout");

namespace {

constexpr std::int64_t kOutputRate = modem::kSampleRate;
constexpr std::int64_t kMaxFftSize = std::int64_t{1} << 20;
constexpr double kPi = 3.14159265358979323846;

// FFTW's planner keeps state of its own that two threads may not touch at once.
std::mutex& PlannerLock() {
    static std::mutex lock;
    return lock;
}

fftwf_complex* AsFftw(Cf* p) { return reinterpret_cast<fftwf_complex*>(p); }

Cf* AllocateComplex(std::size_t count) {
    auto* p = static_cast<Cf*>(fftwf_malloc(sizeof(Cf) * count));
    if (p == nullptr) throw std::bad_alloc();
    std::fill(p, p + count, Cf{});
    return p;
}

int LargestPrimeFactor(std::int64_t n) {
    int largest = 1;
    for (std::int64_t f = 2; f * f <= n; ++f) {
        while (n % f == 0) {
            largest = static_cast<int>(f);
            n /= f;
        }
    }
    if (n > 1) largest = static_cast<int>(std::min<std::int64_t>(n, 1 << 30));
    return largest;
}

// Rough cost of one FFT of n points: FFTW is quickest on sizes of small primes, and a transform
// that no longer fits in the cache is slower per point.
double FftCost(std::int64_t n) {
    double cost = static_cast<double>(n) * std::log2(static_cast<double>(std::max<std::int64_t>(n, 2)));
    if (LargestPrimeFactor(n) > 7) cost *= 2.0;
    if (n > (std::int64_t{1} << 17)) cost *= 1.3;
    return cost;
}

// Kaiser window length for the channel filter at `rate`, odd so that its delay is whole.
int FilterLength(double rate) {
    const double transition = 2.0 * kPi * (kStopHz - kPassHz) / rate;
    int taps = static_cast<int>(std::ceil((kStopDb - 7.95) / (2.285 * transition))) + 1;
    return taps | 1;
}

double BesselI0(double x) {
    double sum = 1.0, term = 1.0;
    for (int k = 1; k < 50; ++k) {
        term *= (x / (2.0 * k)) * (x / (2.0 * k));
        sum += term;
        if (term < sum * 1e-17) break;
    }
    return sum;
}

// Kaiser-windowed sinc low-pass cut at the middle of the transition, unit gain at 0 Hz.
std::vector<double> LowPass(int taps, double rate) {
    const double beta = 0.1102 * (kStopDb - 8.7);
    const double cutoff = 0.5 * (kPassHz + kStopHz) / rate;  // cycles per sample
    const double middle = 0.5 * (taps - 1);
    std::vector<double> h(static_cast<std::size_t>(taps));
    double sum = 0.0;
    for (int t = 0; t < taps; ++t) {
        const double x = t - middle;
        const double sinc = x == 0.0 ? 2.0 * cutoff : std::sin(2.0 * kPi * cutoff * x) / (kPi * x);
        const double r = x / middle;
        const double window = BesselI0(beta * std::sqrt(std::max(0.0, 1.0 - r * r))) / BesselI0(beta);
        h[static_cast<std::size_t>(t)] = sinc * window;
        sum += h[static_cast<std::size_t>(t)];
    }
    for (double& v : h) v /= sum;
    return h;
}

// Offset in bins from the channel's centre bin of entry m of an M-point FFT.
int BinOffset(int m, int size) { return m < size - size / 2 ? m : m - size; }

std::string Hz(double hz) {
    std::ostringstream text;
    text.precision(12);
    text << hz / 1000.0 << " kHz";
    return text.str();
}

}  // namespace

struct Channelizer::Channel {
    std::int64_t bin = 0;         // the bin nearest the carrier, 0 .. N-1
    std::vector<Cf> weights;      // M: the filter's response around the carrier, in FFT order, over N
    Cf* in = nullptr;             // M
    Cf* out = nullptr;            // M
    std::int64_t phaseIndex = 0;  // the centre bin's phase at this step's start, in 1/N turns
    double audioPhase = 0.0;      // turns of the mix that puts the carrier at 1440 Hz
    double audioStep = 0.0;       // turns per output sample
    modem::SampleBlock block{};
    int fill = 0;
};

ChannelizerPlan PlanChannelizer(double rate, int channels, std::string& error) {
    ChannelizerPlan plan;
    std::ostringstream why;
    why.precision(12);
    const auto whole = static_cast<std::int64_t>(std::llround(rate));
    if (!std::isfinite(rate) || rate <= 0.0 || std::abs(rate - static_cast<double>(whole)) > 1e-6) {
        why << "input rate " << rate << " samples/s does not fit: it must be a whole number of samples per second";
        error = why.str();
        return {};
    }
    if (static_cast<double>(whole) < 2.0 * kEdgeGuardHz) {
        why << "input rate " << whole << " samples/s does not fit: it covers no channel (at least "
            << static_cast<std::int64_t>(2.0 * kEdgeGuardHz) << " samples/s)";
        error = why.str();
        return {};
    }
    const std::int64_t common = std::gcd(whole, kOutputRate);
    const std::int64_t p = whole / common;
    const std::int64_t q = kOutputRate / common;
    const int taps = FilterLength(static_cast<double>(whole));
    const std::int64_t overlapUnits = (taps - 1 + p - 1) / p;  // of p samples each
    double bestCost = 0.0;
    for (std::int64_t j = overlapUnits + 1; p * j <= kMaxFftSize && j <= overlapUnits * 16 + 16; ++j) {
        const std::int64_t n = p * j, m = q * j, step = p * (j - overlapUnits);
        const double cost =
            (FftCost(n) + std::max(channels, 1) * (FftCost(m) + 8.0 * static_cast<double>(m))) / static_cast<double>(step);
        if (plan.fftSize == 0 || cost < bestCost) {
            bestCost = cost;
            plan.fftSize = static_cast<int>(n);
            plan.channelFftSize = static_cast<int>(m);
            plan.step = static_cast<int>(step);
            plan.outputsPerStep = static_cast<int>(q * (j - overlapUnits));
        }
    }
    if (plan.fftSize == 0) {
        why << "input rate " << whole << " samples/s does not fit: its ratio to " << kOutputRate << " (" << p << "/" << q
            << ") needs an FFT larger than " << kMaxFftSize << " points; use a rate that is a multiple of 400";
        error = why.str();
        return {};
    }
    plan.rate = whole;
    plan.filterLength = taps;
    plan.binHz = static_cast<double>(whole) / plan.fftSize;
    return plan;
}

double MiddleOfChannels(const std::vector<double>& channelsHz) {
    if (channelsHz.empty()) return 0.0;
    const auto [low, high] = std::minmax_element(channelsHz.begin(), channelsHz.end());
    return 0.5 * (*low + *high) + kCarrierAudioHz;
}

std::unique_ptr<Channelizer> Channelizer::Create(const ChannelizerConfig& config, std::string& error) {
    if (config.channelsHz.empty()) {
        error = "no channels to receive";
        return nullptr;
    }
    const ChannelizerPlan plan = PlanChannelizer(config.inputRate, static_cast<int>(config.channelsHz.size()), error);
    if (plan.fftSize == 0) return nullptr;
    const double rate = static_cast<double>(plan.rate);
    const double reach = rate / 2.0 - kEdgeGuardHz;
    for (const double assigned : config.channelsHz) {
        const double carrier = assigned + kCarrierAudioHz - config.centerHz;
        if (!std::isfinite(carrier) || std::abs(carrier) > reach) {
            std::ostringstream why;
            why.precision(12);
            why << "channel " << Hz(assigned) << " lies outside the band: " << rate << " samples/s around " << Hz(config.centerHz)
                << " reach " << Hz(config.centerHz - reach - kCarrierAudioHz) << " .. "
                << Hz(config.centerHz + reach - kCarrierAudioHz) << " (assigned frequencies)";
            error = why.str();
            return nullptr;
        }
    }

    std::unique_ptr<Channelizer> self(new Channelizer());
    self->plan_ = plan;
    const int n = plan.fftSize, m = plan.channelFftSize;
    self->time_ = AllocateComplex(static_cast<std::size_t>(n));
    self->bins_ = AllocateComplex(static_cast<std::size_t>(n));
    self->filled_ = n - plan.step;
    self->zeros_.assign(static_cast<std::size_t>(plan.step), Cf{});
    self->channels_.resize(config.channelsHz.size());

    const std::vector<double> lowPass = LowPass(plan.filterLength, rate);
    const unsigned flags = config.measurePlans ? FFTW_MEASURE : FFTW_ESTIMATE;
    std::lock_guard lock(PlannerLock());
    self->forwardPlan_ = fftwf_plan_dft_1d(n, AsFftw(self->time_), AsFftw(self->bins_), FFTW_FORWARD, flags);
    for (Channel& channel : self->channels_) {
        channel.in = AllocateComplex(static_cast<std::size_t>(m));
        channel.out = AllocateComplex(static_cast<std::size_t>(m));
    }
    self->inversePlan_ =
        fftwf_plan_dft_1d(m, AsFftw(self->channels_[0].in), AsFftw(self->channels_[0].out), FFTW_BACKWARD, flags);
    // Planning with FFTW_MEASURE writes the buffers.
    std::fill(self->time_, self->time_ + n, Cf{});

    // Each channel's filter is the low-pass moved onto its carrier exactly; the carrier's
    // distance from its nearest bin is what the final mix takes off.
    Cf* shifted = AllocateComplex(static_cast<std::size_t>(n));
    Cf* response = AllocateComplex(static_cast<std::size_t>(n));
    fftwf_plan design = fftwf_plan_dft_1d(n, AsFftw(shifted), AsFftw(response), FFTW_FORWARD, FFTW_ESTIMATE);
    for (std::size_t c = 0; c < config.channelsHz.size(); ++c) {
        Channel& channel = self->channels_[c];
        const double carrier = config.channelsHz[c] + kCarrierAudioHz - config.centerHz;
        const auto nearest = static_cast<std::int64_t>(std::llround(carrier / plan.binHz));
        const double residual = carrier - static_cast<double>(nearest) * plan.binHz;
        channel.bin = ((nearest % n) + n) % n;
        std::fill(shifted, shifted + n, Cf{});
        for (int t = 0; t < plan.filterLength; ++t) {
            const std::complex<double> v = std::polar(lowPass[static_cast<std::size_t>(t)], 2.0 * kPi * residual * t / rate);
            shifted[t] = {static_cast<float>(v.real()), static_cast<float>(v.imag())};
        }
        fftwf_execute(design);
        channel.weights.resize(static_cast<std::size_t>(m));
        for (int k = 0; k < m; ++k) {
            const Cf h = response[(BinOffset(k, m) + n) % n];
            channel.weights[static_cast<std::size_t>(k)] = (1.0f / static_cast<float>(n)) * h;
        }
        channel.audioStep = (kCarrierAudioHz - residual) / static_cast<double>(kOutputRate);
    }
    fftwf_destroy_plan(design);
    fftwf_free(shifted);
    fftwf_free(response);
    return self;
}

int Channelizer::ChannelCount() const { return static_cast<int>(channels_.size()); }

Channelizer::~Channelizer() {
    std::lock_guard lock(PlannerLock());
    if (forwardPlan_ != nullptr) fftwf_destroy_plan(static_cast<fftwf_plan>(forwardPlan_));
    if (inversePlan_ != nullptr) fftwf_destroy_plan(static_cast<fftwf_plan>(inversePlan_));
    for (Channel& channel : channels_) {
        fftwf_free(channel.in);
        fftwf_free(channel.out);
    }
    fftwf_free(time_);
    fftwf_free(bins_);
}

void Channelizer::Process(std::span<const Cf> samples, ChannelSink& sink) {
    const int n = plan_.fftSize;
    while (!samples.empty()) {
        const std::size_t take = std::min(samples.size(), static_cast<std::size_t>(n - filled_));
        std::copy_n(samples.begin(), take, time_ + filled_);
        filled_ += static_cast<int>(take);
        samplesIn_ += take;
        samples = samples.subspan(take);
        if (filled_ == n) {
            RunStep(sink);
            const int overlap = n - plan_.step;
            std::memmove(static_cast<void*>(time_), time_ + plan_.step, sizeof(Cf) * static_cast<std::size_t>(overlap));
            filled_ = overlap;
        }
    }
}

void Channelizer::ProcessGap(std::uint64_t count, ChannelSink& sink) {
    while (count > 0) {
        const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(count, zeros_.size()));
        Process(std::span<const Cf>(zeros_.data(), take), sink);
        count -= take;
    }
}

void Channelizer::RunStep(ChannelSink& sink) {
    const int n = plan_.fftSize, m = plan_.channelFftSize, outputs = plan_.outputsPerStep;
    fftwf_execute(static_cast<fftwf_plan>(forwardPlan_));
    for (std::size_t c = 0; c < channels_.size(); ++c) {
        Channel& channel = channels_[c];
        for (int k = 0; k < m; ++k) {
            std::int64_t bin = channel.bin + BinOffset(k, m);
            if (bin < 0) bin += n;
            if (bin >= n) bin -= n;
            channel.in[k] = bins_[bin] * channel.weights[static_cast<std::size_t>(k)];
        }
        fftwf_execute_dft(static_cast<fftwf_plan>(inversePlan_), AsFftw(channel.in), AsFftw(channel.out));

        // The inverse FFT's samples lag the centre bin's phase by this step's start; the mix
        // then lays the carrier at 1440 Hz of real audio.
        const double turns = -static_cast<double>(channel.phaseIndex) / n + channel.audioPhase;
        std::complex<double> mix = std::polar(1.0, 2.0 * kPi * turns);
        const std::complex<double> advance = std::polar(1.0, 2.0 * kPi * channel.audioStep);
        for (int k = m - outputs; k < m; ++k) {
            const Cf z = channel.out[k];
            channel.block[static_cast<std::size_t>(channel.fill)] = static_cast<float>(z.re * mix.real() - z.im * mix.imag());
            mix *= advance;
            if (++channel.fill == modem::kBlockSamples) {
                channel.fill = 0;
                sink.OnBlock(static_cast<int>(c), channel.block);
            }
        }
        channel.audioPhase = std::fmod(channel.audioPhase + outputs * channel.audioStep, 1.0);
        channel.phaseIndex = (channel.phaseIndex + channel.bin * plan_.step) % n;
    }
}

}  // namespace kavrik::channelizer
