// Preamble acquisition: finding the two copies of sequence A in a channel's history,
// measuring the carrier offset on the probe run, reading the burst mode and training the
// equaliser on the known preamble symbols.
//
// Preamble layout in the history (2 samples per symbol, p = start position):
//   p .. p+253      A, A (127 symbols each)
//   p+508 .. p+791  the 142-symbol mode sequence
//   p+792 .. p+1061 nine 15-symbol probes
//   p+1062 ..       the first data frame (at p+972 once the next block has shifted it in)
#pragma once

#include "modem/complex_sample.h"
#include "modem/equaliser.h"
#include "modem/front_end.h"

namespace kavrik::modem {

inline constexpr int kSecondSequenceOffset = 254;
inline constexpr int kModeSequenceOffset = 508;
inline constexpr int kProbeRunOffset = 792;
inline constexpr int kDataFrameOffset = 972;
inline constexpr float kMinQuality = 3.0f;
inline constexpr int kAcquireAgreement = 100;

struct PreambleCandidate {
    int position = 0;      // 0..89
    float quality = 0.0f;  // >= 0
};

// Correlation of sequence A with one history sample per symbol from s: the sum of the
// squared magnitudes of six partial sums (26, 25, 25, 25, 25 and 1 terms), so that a
// frequency offset turning the signal over the 127 symbols costs little.
float PreambleCorrelation(const Cf* history, int s);

// Shifts the channel's correlation history by 90, adds the 90 newest correlations and picks
// the preamble start: the strongest pair of A copies 254 samples apart, or an earlier pair at
// least half as strong and at least 3 samples before it. Quality is the weaker peak over the
// off-peak value half-way between; 0 when that value is 1e-7 or less.
PreambleCandidate ScanPreamble(FrontEndChannel& channel);
// The same with the correlations on the given instruction-set path, for tests and benchmarks.
PreambleCandidate ScanPreambleOn(SimdPath path, FrontEndChannel& channel);

// Carrier offset from the 135-symbol probe run starting at s, in radians per 3600-Hz sample
// (a signal f Hz above the channel centre gives -2 pi f / 3600; unambiguous for |f| < 60 Hz).
float FrequencyEstimate(const Cf* history, int s);

// The mode (0..7) whose mode sequence correlates best with the copy at s; ties keep the lower.
int DetectMode(const Cf* copy, int s);

// The same choice with its margin: the best mode's metric over the runner-up's.
struct ModeReading {
    int mode = 0;
    float ratio = 0.0f;
};
ModeReading ReadMode(const Cf* copy, int s);

// Resets and trains the equaliser on A, A (counting agreements on the second A), and, when
// the agreement reaches 100, on the mode sequence and probe run, setting the channel's data
// position. Returns the agreement 0..127. An attempt that can no longer reach 100 stops
// early and returns the count so far; it leaves the equaliser as a full attempt would for
// everything the next attempt uses.
int TrainOnPreamble(Equaliser& eq, FrontEndChannel& channel, int p, int mode);

}  // namespace kavrik::modem
