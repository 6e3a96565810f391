#include "channelizer/channelizer.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <mutex>
#include <numeric>
#include <sstream>
#include <utility>

namespace kavrik::channelizer {

static_assert(sizeof(Cf) == sizeof(fftwf_complex), "Cf must have fftwf_complex's layout");

namespace {

constexpr std::int64_t kOutputRate = modem::kSampleRate;
constexpr double kPi = 3.14159265358979323846;
// An exact ratio whose p holds a larger prime takes the resampled path: FFTW does such sizes
// several times slower than sizes of small primes.
constexpr int kLargestExactPrime = 97;
// The resampled path's channel rate is the input rate over a whole D, at least this: above 7200
// by enough that the resampler's filter is short.
constexpr std::int64_t kMinChannelRate = 9000;
// Delay steps the resampler's filter is tabulated at (linear interpolation between them leaves
// errors near -100 dB), and its stop band.
constexpr int kResamplePhases = 256;
constexpr double kResampleStopDb = 80.0;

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
    // Past any FFT's size, so that a rate of no use still gives a length, and its refusal.
    const double taps = std::min(std::ceil((kStopDb - 7.95) / (2.285 * transition)) + 1.0, 4.0 * kMaxFftSize);
    return static_cast<int>(taps) | 1;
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

// The resampler's pass band: the channel's, widened by the carrier's distance from its bin
// (the channel's samples have the bin at 0 Hz). Its stop band: from where an image of the pass
// band would come, or where a frequency would fold onto it at 7200/s. The channel filter before
// it is already kStopDb down beyond kStopHz, so the transition is wide and the filter short.
std::pair<double, double> ResampleBands(double channelRate, double binHz) {
    return {kPassHz + 0.5 * binHz, std::min(channelRate, static_cast<double>(kOutputRate)) - kStopHz};
}

// The resampler's filter, a Kaiser-windowed low-pass cut between the pass and stop bands of
// ResampleTaps, tabulated for delays of row / kResamplePhases channel samples: row r, tap t
// weighs the sample t of the window for an output lying taps / 2 - 1 + r / kResamplePhases
// samples after the window's first. Every row has unit gain at 0 Hz.
std::vector<float> ResampleBank(const ChannelizerPlan& plan) {
    const int taps = plan.resampleTaps;
    const auto [pass, stop] = ResampleBands(plan.channelRate, plan.binHz);
    const double cutoff = 0.5 * (pass + stop) / plan.channelRate;  // cycles per channel sample
    const double beta = 0.1102 * (kResampleStopDb - 8.7);
    const double half = 0.5 * taps;
    std::vector<float> bank(static_cast<std::size_t>(kResamplePhases + 1) * static_cast<std::size_t>(taps));
    std::vector<double> row(static_cast<std::size_t>(taps));
    for (int r = 0; r <= kResamplePhases; ++r) {
        double sum = 0.0;
        for (int t = 0; t < taps; ++t) {
            const double x = half - 1.0 + static_cast<double>(r) / kResamplePhases - t;
            const double sinc = x == 0.0 ? 2.0 * cutoff : std::sin(2.0 * kPi * cutoff * x) / (kPi * x);
            const double w = x / half;
            row[static_cast<std::size_t>(t)] = sinc * BesselI0(beta * std::sqrt(std::max(0.0, 1.0 - w * w))) / BesselI0(beta);
            sum += row[static_cast<std::size_t>(t)];
        }
        for (int t = 0; t < taps; ++t)
            bank[static_cast<std::size_t>(r) * static_cast<std::size_t>(taps) + static_cast<std::size_t>(t)] =
                static_cast<float>(row[static_cast<std::size_t>(t)] / sum);
    }
    return bank;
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
    // The resampler's: channel samples not yet used up, the first of the next output's taps
    // among them, and how far past it (over resampleDen) the output lies.
    Cf* history = nullptr;
    int have = 0;
    int next = 0;
    std::int64_t fraction = 0;

    void Emit(int index, Cf z, const std::complex<double>& mix, ChannelSink& sink) {
        block[static_cast<std::size_t>(fill)] = static_cast<float>(z.re * mix.real() - z.im * mix.imag());
        if (++fill == modem::kBlockSamples) {
            fill = 0;
            sink.OnBlock(index, block);
        }
    }
};

namespace {

// Picks j for a forward FFT of p * j points and channel FFTs of q * j, by the cost per input
// sample of the forward FFT and every channel's weighting and inverse FFT. False when no j
// keeps the forward FFT within `largest`.
bool ChooseSizes(std::int64_t p, std::int64_t q, int taps, int channels, std::int64_t largest, ChannelizerPlan& plan,
                 double& bestCost) {
    const std::int64_t overlapUnits = (taps - 1 + p - 1) / p;  // of p samples each
    bool found = false;
    for (std::int64_t j = overlapUnits + 1; p * j <= largest && j <= overlapUnits * 16 + 16; ++j) {
        const std::int64_t n = p * j, m = q * j, step = p * (j - overlapUnits);
        const double cost =
            (FftCost(n) + std::max(channels, 1) * (FftCost(m) + 8.0 * static_cast<double>(m))) / static_cast<double>(step);
        if (!found || cost < bestCost) {
            found = true;
            bestCost = cost;
            plan.fftSize = static_cast<int>(n);
            plan.channelFftSize = static_cast<int>(m);
            plan.step = static_cast<int>(step);
            plan.outputsPerStep = static_cast<int>(q * (j - overlapUnits));
        }
    }
    return found;
}

// The largest number of the primes 2, 3, 5 and 7 alone that is at most `limit` (at least 1).
std::int64_t LargestSmoothAtMost(std::int64_t limit) {
    std::int64_t best = 1;
    for (std::int64_t a = 1; a <= limit; a *= 2)
        for (std::int64_t b = a; b <= limit; b *= 3)
            for (std::int64_t c = b; c <= limit; c *= 5)
                for (std::int64_t d = c; d <= limit; d *= 7) best = std::max(best, d);
    return best;
}

// Taps of the resampler's filter (Kaiser's estimate for its bands), even so that the output's
// place among them is in the middle.
int ResampleTaps(double channelRate, double binHz) {
    const auto [pass, stop] = ResampleBands(channelRate, binHz);
    const double transition = 2.0 * kPi * (stop - pass) / channelRate;
    const int order = static_cast<int>(std::ceil((kResampleStopDb - 7.95) / (2.285 * transition)));
    return std::max(8, (order + 2) & ~1);
}

}  // namespace

ChannelizerPlan PlanChannelizer(double rate, int channels, std::string& error) {
    ChannelizerPlan plan;
    std::ostringstream why;
    why.precision(12);
    const auto whole = static_cast<std::int64_t>(std::llround(rate));
    if (!std::isfinite(rate) || rate <= 0.0 || rate > 1e12 || std::abs(rate - static_cast<double>(whole)) > 1e-6) {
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
    const int taps = FilterLength(static_cast<double>(whole));
    plan.rate = whole;
    plan.filterLength = taps;
    const std::int64_t common = std::gcd(whole, kOutputRate);
    const std::int64_t p = whole / common;
    const std::int64_t q = kOutputRate / common;
    double cost = 0.0;
    // The exact ratio, unless its FFT's size holds a prime that FFTW can only do slowly.
    if (LargestPrimeFactor(p) <= kLargestExactPrime && ChooseSizes(p, q, taps, channels, kMaxExactFftSize, plan, cost)) {
        plan.binHz = static_cast<double>(whole) / plan.fftSize;
        plan.channelRate = static_cast<double>(kOutputRate);
        return plan;
    }
    // Otherwise D = N / M input samples to each channel sample, D of small primes only.
    const std::int64_t decimation = LargestSmoothAtMost(std::max<std::int64_t>(1, whole / kMinChannelRate));
    if (!ChooseSizes(decimation, 1, taps, channels, kMaxFftSize, plan, cost)) {
        why << "input rate " << whole << " samples/s does not fit: its channel filter needs an FFT larger than " << kMaxFftSize
            << " points";
        error = why.str();
        return {};
    }
    plan.binHz = static_cast<double>(whole) / plan.fftSize;
    plan.channelRate = static_cast<double>(whole) / static_cast<double>(decimation);
    // Channel samples per output sample: whole / (decimation * 7200).
    const std::int64_t den = decimation * kOutputRate;
    const std::int64_t reduce = std::gcd(whole, den);
    plan.resampleNum = whole / reduce;
    plan.resampleDen = den / reduce;
    plan.resampleTaps = ResampleTaps(plan.channelRate, plan.binHz);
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
        if (plan.resampleTaps > 0)
            channel.history = AllocateComplex(static_cast<std::size_t>(plan.resampleTaps + plan.outputsPerStep));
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
    if (plan.resampleTaps > 0) self->bank_ = ResampleBank(plan);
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
        fftwf_free(channel.history);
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
        const double binTurns = -static_cast<double>(channel.phaseIndex) / n;
        channel.phaseIndex = (channel.phaseIndex + channel.bin * plan_.step) % n;
        if (plan_.resampleTaps > 0) {
            const std::complex<double> turn = std::polar(1.0, 2.0 * kPi * binTurns);
            const Cf rotation{static_cast<float>(turn.real()), static_cast<float>(turn.imag())};
            // An indexed copy: GCC 12 at -O3 wrote the last sample wrong when the loop advanced
            // `have` itself (a glitch at every step, 35 dB below the tone, caught by the tests).
            Cf* to = channel.history + channel.have;
            const Cf* from = channel.out + (m - outputs);
            for (int k = 0; k < outputs; ++k) to[k] = from[k] * rotation;
            channel.have += outputs;
            Resample(channel, static_cast<int>(c), sink);
            continue;
        }
        std::complex<double> mix = std::polar(1.0, 2.0 * kPi * (binTurns + channel.audioPhase));
        const std::complex<double> advance = std::polar(1.0, 2.0 * kPi * channel.audioStep);
        for (int k = m - outputs; k < m; ++k) {
            channel.Emit(static_cast<int>(c), channel.out[k], mix, sink);
            mix *= advance;
        }
        channel.audioPhase = std::fmod(channel.audioPhase + outputs * channel.audioStep, 1.0);
    }
}

void Channelizer::Resample(Channel& channel, int index, ChannelSink& sink) {
    const int taps = plan_.resampleTaps;
    const std::int64_t whole = plan_.resampleNum / plan_.resampleDen, part = plan_.resampleNum % plan_.resampleDen;
    const double rowsPerFraction = static_cast<double>(kResamplePhases) / static_cast<double>(plan_.resampleDen);
    std::complex<double> mix = std::polar(1.0, 2.0 * kPi * channel.audioPhase);
    const std::complex<double> advance = std::polar(1.0, 2.0 * kPi * channel.audioStep);
    int made = 0;
    while (channel.next + taps <= channel.have) {
        const double position = static_cast<double>(channel.fraction) * rowsPerFraction;
        const int row = std::min(static_cast<int>(position), kResamplePhases - 1);
        const float between = static_cast<float>(position - row);
        const float* early = bank_.data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(taps);
        const float* late = early + taps;
        const Cf* x = channel.history + channel.next;
        float re0 = 0.0f, im0 = 0.0f, re1 = 0.0f, im1 = 0.0f;
        for (int t = 0; t < taps; ++t) {
            re0 += x[t].re * early[t];
            im0 += x[t].im * early[t];
            re1 += x[t].re * late[t];
            im1 += x[t].im * late[t];
        }
        channel.Emit(index, {re0 + between * (re1 - re0), im0 + between * (im1 - im0)}, mix, sink);
        mix *= advance;
        ++made;
        channel.next += static_cast<int>(whole);
        channel.fraction += part;
        if (channel.fraction >= plan_.resampleDen) {
            channel.fraction -= plan_.resampleDen;
            ++channel.next;
        }
    }
    channel.audioPhase = std::fmod(channel.audioPhase + made * channel.audioStep, 1.0);
    const int used = std::min(channel.next, channel.have);
    std::memmove(static_cast<void*>(channel.history), channel.history + used,
                 sizeof(Cf) * static_cast<std::size_t>(channel.have - used));
    channel.have -= used;
    channel.next -= used;
}

}  // namespace kavrik::channelizer
