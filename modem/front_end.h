// Front end: one of the three receive channels.
//
// Each channel mixes the real 7200 samples/s audio down by its mixer frequency (1390, 1440 or
// 1490 Hz), normalises the level sample by sample, and low-pass filters and decimates by two
// into a history of complex baseband at 3600 samples/s (two samples per 1800-baud symbol).
// A derotator removes the residual frequency offset that acquisition measures.
#pragma once

#include <array>

#include "modem/complex_sample.h"
#include "modem/sample_block.h"
#include "modem/simd_path.h"

namespace kavrik::modem {

inline constexpr int kChannelCount = 3;
inline constexpr int kHistoryLength = 1242;                          // samples at 3600 samples/s
inline constexpr int kHistoryNewest = 1152;                          // first of the 90 samples a block appends
inline constexpr int kSamplesPerBlockDecimated = kBlockSamples / 2;  // 90
inline constexpr int kCorrelationLength = 598;
inline constexpr int kDecimationTaps = 43;
inline constexpr float kTwoPi = 6.2831855f;               // 2 pi rounded to float: the mixer's wrap
inline constexpr double kTwoPiExact = 6.283185307179586;  // the derotator's wrap, 2 pi in double

// Mixer phase steps per 7200-Hz sample for channels 0, 1, 2 (1390, 1440, 1490 Hz).
inline constexpr std::array<float, kChannelCount> kMixerIncrements{1.2130038738250732f, 1.2566370964050293f, 1.3002703189849854f};

// Symmetric low-pass decimation filter (tap t equals tap 42 - t).
inline constexpr std::array<float, kDecimationTaps> kDecimationFilter{
    0.00497188512f,   -0.00126661255f, -0.00312350458f, -0.00364037184f, -0.00157300767f, 0.00169473456f,  0.00288086478f,
    -0.000161386677f, -0.00555715989f, -0.00781965535f, -0.00222841883f, 0.00970143173f,  0.0188374557f,   0.0139434021f,
    -0.00848191231f,  -0.0370519236f,  -0.0482413322f,  -0.0195024312f,  0.0544130839f,   0.153213233f,    0.238102049f,
    0.271554589f,     0.238102049f,    0.153213233f,    0.0544130839f,   -0.0195024312f,  -0.0482413322f,  -0.0370519236f,
    -0.00848191231f,  0.0139434021f,   0.0188374557f,   0.00970143173f,  -0.00222841883f, -0.00781965535f, -0.00555715989f,
    -0.000161386677f, 0.00288086478f,  0.00169473456f,  -0.00157300767f, -0.00364037184f, -0.00312350458f, -0.00126661255f,
    0.00497188512f};

// The level control never lets its power estimate fall below this, so that digital silence
// cannot make the gain infinite (or the power estimate denormal).
inline constexpr float kMinLevelPower = 1e-20f;

struct FrontEndChannel {
    float mixerIncrement = 0.0f;                     // radians per 7200-Hz sample
    float mixerPhase = 0.0f;                         // 0 <= phase < 2 pi, never reset
    float levelPower = 1.0f;                         // running power estimate of the level control
    std::array<Cf, 2 * kBlockSamples> workBuffer{};  // previous block, then current block (7200/s)
    std::array<Cf, kHistoryLength> history{};        // decimated samples, oldest first (3600/s)
    float derotIncrement = 0.0f;                     // radians per 3600-Hz sample
    float derotPhase = 0.0f;                         // kept within (-2 pi, 2 pi), never reset

    // Acquisition state of this channel.
    std::array<float, kCorrelationLength> corrHistory{};  // preamble correlation per history position
    std::array<Cf, kHistoryLength> derotatedCopy{};       // frequency-corrected copy of the history
    int dataPosition = 0;                                 // history position of the current data frame
};

// Sets each channel's mixer increment and resets its level control.
void FrontEndReset(std::array<FrontEndChannel, kChannelCount>& channels);

// A channel `kShiftHz` times `sign` beside the middle one, without a mixer and level control of
// its own: the middle channel's block as it left its level control, turned by a further
// kShiftHz (a whole period of kShiftPeriod samples, so the turn is a table) and decimated. The
// level control sees only the magnitude, which the turn keeps. For the enhanced receiver, whose
// bursts may lie farther off frequency than the three channels reach.
inline constexpr double kShiftHz = 100.0;
inline constexpr int kShiftPeriod = 72;  // 7200 / 100
static_assert(kShiftPeriod * kShiftHz == kSampleRate, "the turn must repeat after a whole table");
struct ShiftedFrontEnd {
    std::array<Cf, kShiftPeriod> turn{};  // e^(-+ j 2 pi kShiftHz n / 7200)
    int next = 0;                         // the turn of the block's first sample
};
void ShiftedFrontEndReset(ShiftedFrontEnd& shift, int sign);
void FrontEndProcessShifted(FrontEndChannel& channel, ShiftedFrontEnd& shift, const FrontEndChannel& middle);

// Mixes, levels and decimates one block into the channel's history (shifting it by 90).
void FrontEndProcess(FrontEndChannel& channel, const SampleBlock& block);
// The same with the filter on the given instruction-set path, for tests and benchmarks.
void FrontEndProcessOn(SimdPath path, FrontEndChannel& channel, const SampleBlock& block);
// FrontEndProcess for `count` channels (up to kChannelCount in step; each gets the same bits
// as alone).
void FrontEndProcessChannels(FrontEndChannel* const* channels, int count, const SampleBlock& block);

// A block nobody will read: the mixer's phase (or the turn) moves on exactly as FrontEndProcess
// (FrontEndProcessShifted) would move it, and nothing else changes. The history and the level
// are then stale until enough blocks have been processed again to refill them.
void FrontEndSkip(FrontEndChannel& channel);
void FrontEndSkipShifted(ShiftedFrontEnd& shift);

// destination[n] = source[n] * e^(-j phi) for count samples, phi running on from derotPhase by
// derotIncrement per sample. Source and destination may be the same storage.
void Derotate(FrontEndChannel& channel, const Cf* source, Cf* destination, int count);

void SetDerotIncrement(FrontEndChannel& channel, float increment);

}  // namespace kavrik::modem
