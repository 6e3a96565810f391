// The enhanced receiver: the exact receiver's front ends, preamble scan, frequency estimate and
// equaliser, with what limits the exact receiver at low SNR replaced.
//
// - Soft decisions are log-likelihood ratios scaled by the noise measured on the probe symbols
//   around each frame's data (2-, 4- and 8-PSK, max-log), the 300 bps repetition added.
// - Acquisition tries every channel whose scan passed the quality gate, best first, and takes
//   a burst from a lower agreement (kEnhancedAgreement); the mode sequence must confirm every
//   acquisition, and a burst below the exact gate is handed over only if its checks pass.
// - The burst's corrected samples are kept; when the frame checks of the first pass fail, the
//   decoded bits are encoded again and the whole burst is equalised a second time with them as
//   known symbols (data-aided), and decoded again; failing that, channel passes estimate the
//   channel by least squares from the known and re-encoded symbols over windows of the burst
//   (the whole of it down to a frame, and from the probes alone for flutter), then passes with
//   the equaliser's tracking speed follow. A burst whose coded bits came through almost
//   without error gets no further pass: its check failed in what was sent. The passes stop
//   once a fresh start comes back to the first pass's bits that a data-aided pass confirmed.
// - A carrier loop ahead of the equaliser removes the residual frequency and phase drift, so
//   the equaliser can average over a longer memory.
// - Two more channels 100 Hz below and above the middle one take bursts up to about 140 Hz
//   off frequency (an SDR's tuning error), where the three channels' scan loses them beyond
//   about 95 Hz. They are scanned every block, and tried when one of them scans better than
//   all three.
//
// The frame checks are the link layer's (FrameJudge), handed in. No block allocates; a burst that fails everything is handed over as the first pass decoded
// it, so that the text of a burst the exact receiver would print is printed here too.
#pragma once

#include <array>
#include <cstdint>

#include "modem/acquisition.h"
#include "modem/burst_mode.h"
#include "modem/carrier_loop.h"
#include "modem/channel_pass.h"
#include "modem/channel_scan.h"
#include "modem/deinterleaver.h"
#include "modem/equaliser.h"
#include "modem/exact_receiver.h"
#include "modem/frame_judge.h"
#include "modem/front_end.h"
#include "modem/modem_events.h"
#include "modem/receiver_settings.h"
#include "modem/sample_block.h"
#include "modem/slot_clock.h"
#include "modem/soft_demapper.h"
#include "modem/viterbi.h"

namespace kavrik::modem {

inline constexpr int kEnhancedAgreement = 80;  // lowest agreement on the second A taken
inline constexpr int kOuterChannels = 2;
inline constexpr int kAllChannels = kChannelCount + kOuterChannels;
inline constexpr int kMiddleChannel = 1;  // the one the outer channels are made from
// Blocks at a burst's end over which the channels it is not on run again: the level control
// forgets where it stood by 0.98 a sample (17 blocks bring starts 10^20 apart to the same bits;
// farther ones meet at its floor), then the history's 1242 samples are 14 blocks, and one more
// covers the decimator's overlap.
inline constexpr int kCatchUpBlocks = 32;
inline constexpr float kModeConfirmRatio = 4.0f;  // best mode metric over the runner-up
// Equaliser memory (D grows by 1 + forget per update): the first pass's data, the long-memory
// second pass for a steady channel, the exact receiver's (also for training on A, A), and the
// fast one for flutter.
inline constexpr float kFirstPassForget = 0.002f;
inline constexpr float kLongForget = 0.001f;
inline constexpr float kTrackingForget = 0.008f;
inline constexpr float kFlutterForget = 0.02f;
// Carrier loop: phase gain per symbol (the frequency gain is a quarter of its square).
inline constexpr float kLoopGain = 0.01f;
// Below this share of coded bits in error the first pass's result stands, checks or not: its
// check failed in what was sent. (No burst a further pass rescued on the synthesizer's channels
// had fewer than 9% of its coded bits in error; in an hour of 15 dB traffic whose payloads
// all fail their checks, one burst in 30 reached 5%.)
inline constexpr float kCleanBitErrorRate = 0.05f;
// The burst from the first copy of A: the history at acquisition and one block per frame.
inline constexpr int kBurstSamples = kHistoryLength + 168 * kSymbolsPerFrame * 2;
inline constexpr int kMaxSoftBits = 15120;
inline constexpr int kMaxDataSymbols = 168 * kDataSymbolsPerFrame;

// What the enhanced receiver counted since it was built.
struct EnhancedCounters {
    long acquisitions = 0;         // bursts taken (both gates)
    long lowGateAcquisitions = 0;  // of which below the exact gate
    long checkFailures = 0;        // bursts whose frame checks failed after every pass
    long secondPasses = 0;         // second passes run
    long secondPassRescues = 0;    // second passes that made the checks pass
    long furtherPasses = 0;        // further passes run, over all bursts
    long confirmedStops = 0;       // bursts whose further passes stopped on confirmed bits
    long dropped = 0;              // low-gate bursts not handed over (checks failed)
};

class EnhancedReceiver : public BlockReceiver {
public:
    // The judge must outlive the receiver.
    EnhancedReceiver(ModemEvents& events, const FrameJudge& judge, const EnhancedLevers& levers = {});

    void ProcessBlock(const SampleBlock& block) override;
    int PublishedSlot() const override { return clock_.Published(); }

    const ReceiverState& State() const { return state_; }
    const SlotClock& Clock() const { return clock_; }
    const EnhancedCounters& Counters() const { return counters_; }

private:
    // The preamble report of the burst being decoded, held back for a low-gate burst.
    struct Acquired {
        int agreement = 0;
        int mode = 0;
        float offset = 0.0f;
        int channel = 0;
        int slot = 1;
    };

    // The equaliser's output for the symbol at q of the corrected copy.
    Cf Output(int q);
    // Moves the carrier loop by the output's phase against its reference.
    void Steer(Cf y, Cf reference);
    // `passes` adaptations towards a known symbol; returns the output before the first.
    Cf TrainKnown(int q, Cf reference, int passes);
    // One frame's 15 probes; returns their mean squared error before adaptation.
    float TrainProbes(int q);
    // The preamble's mode sequence and probe run; returns the noise on the last probes.
    float TrainModeAndProbes(int mode);
    bool TryAcquire(int channel, int position, float quality);
    // Resets the equaliser and trains it on A, A; returns the agreement on the second A (an
    // attempt stops once kEnhancedAgreement is out of reach).
    int TrainOnKnown(float forget);
    void DecodeFrame(int frame);
    void WriteSoftBits(int frame, float noise, float* llr);
    // Viterbi over soft values in written order; the bytes go to bytes_, their count returned.
    int DecodeSoftBits(const float* llr);
    // Whether the first pass's soft bits hardly disagree with its decoded bits (encoded again
    // into codedBits_).
    bool ReceivedCleanly();
    // The share of the soft values' weight that contradicts the last decoded bits (encoded
    // again into codedBits_): the lower, the more the decoding is to be trusted.
    float DecodeCost(const float* llr);
    // The decoded bits encoded again into codedBits_.
    void EncodeAgain();
    // Data symbol `symbol` of the burst as codedBits_ carries it, scrambled and mapped.
    Cf EncodedSymbol(int symbol) const;
    // Equalises the whole kept burst again into llr2_, with every data symbol known from the
    // last decoded bits or, without dataAided, decided as it comes.
    void RunPass(float forget, bool dataAided);
    // Estimates the channel from the known symbols and the last decoded bits encoded again,
    // over `halfWidth` segments either side, and detects the whole burst again into llr2_.
    void RunChannelPass(int halfWidth, bool knownOnly);
    // Decodes, checks, runs the further passes if needed and hands the burst over; true when it
    // was a valid squitter.
    bool FinishBurst();
    // Hands the held-back preamble report and slot over.
    void ReportAcquired();
    // Front-end channel 0..4: the three channels, then the outer ones.
    FrontEndChannel& Channel(int index);

    ModemEvents& events_;
    const FrameJudge& judge_;
    EnhancedLevers levers_;
    float firstPassForget_;
    float longForget_;
    ReceiverState state_;
    SlotClock clock_;
    FrontEnds channels_{};
    // Channels 3 and 4: the outer ones, 100 Hz below and above the middle channel.
    std::array<FrontEndChannel, kOuterChannels> outer_{};
    std::array<ShiftedFrontEnd, kOuterChannels> shifts_{};
    Equaliser equaliser_;
    Deinterleaver order_;  // only its geometry: the write-to-read order of the burst's mode
    ViterbiDecoder viterbi_;

    // The burst: corrected samples from the first copy of A, and what each pass made of them.
    std::array<Cf, kBurstSamples> samples_{};
    std::array<Cf, kBurstSamples> work_{};  // the same, corrected by the carrier loop
    CarrierLoop loop_{kLoopGain};
    int sampleCount_ = 0;
    int frame_ = 0;
    int frames_ = 0;
    int scramblerIndex_ = 0;
    bool lowGate_ = false;
    Acquired acquired_;
    float probeNoise_ = 0.0f;                                       // of the probes before this frame
    std::array<Cf, kDataSymbolsPerFrame> frameOutput_{};            // equalised data of this frame
    std::array<SoftMetrics, kDataSymbolsPerFrame> frameMetrics_{};  // and its decisions and soft margins
    std::array<float, kMaxSoftBits> llr_{};                         // written order
    std::array<float, kMaxSoftBits> llr2_{};
    std::array<std::int16_t, kMaxSoftBits> readOrder_{};  // read position -> written position
    std::array<std::uint8_t, kMaxViterbiSteps> bits_{};
    std::array<std::uint8_t, kMaxViterbiSteps> bestBits_{};
    std::array<std::uint8_t, kMaxViterbiSteps> firstBits_{};
    std::array<std::uint8_t, kMaxBurstBytes> bytes_{};
    std::array<std::uint8_t, kMaxBurstBytes> firstBytes_{};
    std::array<std::uint8_t, kMaxSoftBits> codedBits_{};  // written order, re-encoded
    ChannelPassWork channelWork_;
    std::array<Cf, kMaxBurstSymbols> burstSymbols_{};  // known and re-encoded, from the first A
    std::array<Cf, kMaxBurstSymbols> detected_{};
    std::array<float, kMaxBurstSymbols> detectedNoise_{};

    EnhancedCounters counters_;
};

}  // namespace kavrik::modem
