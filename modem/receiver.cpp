/*
 * Runs the chain as a two-state machine, one block at a time. While Searching, each block scans
 * every front-end channel and tries to acquire the best preamble. While Decoding, each block
 * equalises one frame until the soft-bit count runs out, and then FinishBurst decodes and hands
 * over the bytes. A slot clock steps once per block in either state.
 */
#include "modem/receiver.h"

#include <cmath>

#include "modem/demapper.h"
#include "modem/reference_tables.h"
#include "modem/sequences.h"

namespace kavrik::modem {

int ChooseActiveChannel(const std::array<float, kChannelCount>& quality, int previous) {
    for (std::size_t c = 0; c < quality.size(); ++c)
        if (quality[c] > quality[(c + 1) % 3] && quality[c] > quality[(c + 2) % 3]) return static_cast<int>(c);
    return previous;
}

int SlotOfTime(float slotTime) {
    // At 5.0 s, 5.0 / 2.461538 is 2.03, so the slot is 3.
    const int slot = 1 + static_cast<int>(std::floor(static_cast<double>(slotTime) / kSlotLength));
    return slot < kSlotsPerFrame ? slot : kSlotsPerFrame;
}

// SelectMode(0) gives the deinterleaver a geometry and the burst a demapper before any preamble
// has set a mode.
Receiver::Receiver(ModemEvents& events) : events_(events) {
    FrontEndReset(channels_);
    EqualiserReset(equaliser_);
    SelectMode(0);
}

void Receiver::ProcessBlock(const SampleBlock& block) {
    // Every front end sees every block, decoding or not, so each history stays current for the
    // next search.
    for (auto& channel : channels_) FrontEndProcess(channel, block);

    bool restartClock = false;
    if (state_.receiverState == Searching) {
        std::array<PreambleCandidate, kChannelCount> found;
        std::array<float, kChannelCount> quality{};
        for (std::size_t c = 0; c < found.size(); ++c) {
            found[c] = ScanPreamble(channels_[c]);
            quality[c] = found[c].quality;
        }
        state_.activeChannel = ChooseActiveChannel(quality, state_.activeChannel);
        const PreambleCandidate& best = found[static_cast<std::size_t>(state_.activeChannel)];
        // The same gate decides whether TryAcquire keeps its corrected history. The slot reported
        // is the one the clock stood in before this block's step.
        if (TryAcquire(state_.activeChannel, best.position, best.quality) >= kAcquireAgreement) {
            StartBurst();
            state_.receiverState = Decoding;
            events_.SetBurstSlot(SlotOfTime(state_.slotTime));
        }
    } else if (state_.receiverState == Decoding) {
        FrontEndChannel& channel = channels_[static_cast<std::size_t>(state_.activeChannel)];
        Cf* newest = channel.history.data() + kHistoryNewest;
        // The newest decimated samples are derotated in place with the increment set at
        // acquisition.
        Derotate(channel, newest, newest, kSamplesPerBlockDecimated);
        if (DecodeDataFrame(state_.activeChannel) <= 0) {
            FinishBurst();
            state_.receiverState = Searching;
            events_.ShowListening();
            // FinishBurst's squitter verdict is carried to the clock step below, so the restart
            // happens in the block where the burst ended.
            restartClock = lastWasSquitter_;
        }
    }
    AdvanceSlotClock(restartClock);
    events_.PostSpectrumUpdate(block);
}

int Receiver::TryAcquire(int channelIndex, int position, float quality) {
    // Written as a negation, so a NaN quality is rejected too; rejections return an agreement of
    // 0.
    if (!(quality > kMinQuality)) return 0;
    if (channelIndex < 0 || channelIndex >= kChannelCount || position < 0 || position >= kSamplesPerBlockDecimated) return 0;
    FrontEndChannel& channel = channels_[static_cast<std::size_t>(channelIndex)];
    // The offset is measured on the raw history. The whole history is then derotated into
    // derotatedCopy, and history itself stays untouched until the attempt succeeds.
    const float offsetEstimate = FrequencyEstimate(channel.history.data(), position + kProbeRunOffset);
    SetDerotIncrement(channel, -offsetEstimate);
    Derotate(channel, channel.history.data(), channel.derotatedCopy.data(), kHistoryLength);
    // The detected mode is recorded and selected even when training then falls short of the gate.
    state_.burstMode = DetectMode(channel.derotatedCopy.data(), position + kModeSequenceOffset);
    SelectMode(state_.burstMode);
    const int agreement = TrainOnPreamble(equaliser_, channel, position, state_.burstMode);
    if (agreement >= kAcquireAgreement) {
        // Only an accepted burst replaces history with the corrected copy, which DecodeDataFrame
        // then reads.
        channel.history = channel.derotatedCopy;
        events_.ReportPreamble(state_.burstMode, channelIndex, offsetEstimate, agreement);
    }
    return agreement;
}

void Receiver::SelectMode(int mode) {
    // Out-of-range modes are ignored, keeping the previous mode, geometry and demapper.
    if (mode < 0 || mode >= kModeCount) return;
    state_.burstMode = mode;
    DeinterleaverSetGeometry(deinterleaver_, mode);
    burst_.demapper = SelectDemapper(mode);
}

void Receiver::StartBurst() {
    burst_.scramblerIndex = 0;
    burst_.remainingSoftBits = kBurstModes[static_cast<std::size_t>(state_.burstMode)].softBits;
    DeinterleaverRestart(deinterleaver_);
}

int Receiver::DecodeDataFrame(int channelIndex) {
    // An invalid channel decodes nothing and returns the count unchanged.
    if (channelIndex < 0 || channelIndex >= kChannelCount) return burst_.remainingSoftBits;
    const FrontEndChannel& channel = channels_[static_cast<std::size_t>(channelIndex)];
    const Cf* history = channel.history.data();
    const int q = channel.dataPosition;
    // Symbols lie two history samples apart from dataPosition: the data symbols at q, q+2, and so
    // on, then the probe symbols straight after them.
    for (int i = 0; i < kDataSymbolsPerFrame; ++i) {
        // The scrambler index carries across frames, wrapping at kScramblerLength, so each frame
        // continues the sequence where the last stopped.
        const int s = kScrambler[static_cast<std::size_t>(burst_.scramblerIndex)];
        EqualiserDecide(equaliser_, history, q + 2 * i, s, burst_.demapper, deinterleaver_, burst_.remainingSoftBits);
        burst_.scramblerIndex = (burst_.scramblerIndex + 1) % kScramblerLength;
    }
    const auto& probe = kReferenceTables.RefProbe;
    // Probe symbols are known reference values, so the equaliser trains on them instead of
    // deciding.
    for (int j = 0; j < kProbeSymbolsPerFrame; ++j)
        EqualiserTrain(equaliser_, history, q + 2 * kDataSymbolsPerFrame + 2 * j, probe[static_cast<std::size_t>(j)], 4);
    return burst_.remainingSoftBits;
}

void Receiver::FinishBurst() {
    const BurstMode& mode = kBurstModes[static_cast<std::size_t>(state_.burstMode)];
    ViterbiReset(viterbi_);
    // Rewinds the deinterleaver so every soft bit gathered during the burst is read back from its
    // start.
    DeinterleaverRestart(deinterleaver_);
    // With repetition 2, each step sums two pairs of soft values: 1000 soft bits give 250 steps of
    // four reads. Otherwise they give 500 steps of two reads.
    const int steps = mode.repetition == 2 ? mode.softBits / 4 : mode.softBits / 2;
    for (int i = 0; i < steps; ++i) {
        float s1, s2;
        if (mode.repetition == 2) {
            s1 = DeinterleaverRead(deinterleaver_);
            s1 = s1 + DeinterleaverRead(deinterleaver_);
            s2 = DeinterleaverRead(deinterleaver_);
            s2 = s2 + DeinterleaverRead(deinterleaver_);
        } else {
            s1 = DeinterleaverRead(deinterleaver_);
            s2 = DeinterleaverRead(deinterleaver_);
        }
        ViterbiStep(viterbi_, s1, s2);
    }
    ViterbiTraceback(viterbi_, bits_);

    // Bits are packed eight to a byte, least significant first. 250 steps give 31 bytes, and the
    // last 2 bits are dropped.
    const int count = steps / 8;
    for (int i = 0; i < count; ++i) {
        unsigned byte = 0;
        for (int k = 0; k < 8; ++k) byte |= static_cast<unsigned>(bits_[static_cast<std::size_t>(8 * i + k)]) << k;
        bytes_[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(byte);
    }
    const std::span<const std::uint8_t> frame(bytes_.data(), static_cast<std::size_t>(count));
    lastWasSquitter_ = events_.DispatchFrame(frame);
    // Leaves the deinterleaver at its start for the next burst.
    DeinterleaverRestart(deinterleaver_);
}

void Receiver::AdvanceSlotClock(bool restart) {
    // Each block is 25 ms. The sum is formed in double and rounded to float, and the time drops by
    // 32 s once it reaches 32 s.
    state_.slotTime = static_cast<float>(static_cast<double>(state_.slotTime) + 0.025);
    if (state_.slotTime >= kSlotSeconds) state_.slotTime = static_cast<float>(static_cast<double>(state_.slotTime) - 32.0);
    const int slot = SlotOfTime(state_.slotTime);
    // A restart zeroes the time and publishes slot 0 at once, whatever slot the step reached.
    if (restart) {
        state_.slotTime = 0.0f;
        state_.currentSlot = 0;
        Publish(0);
    } else if (slot != state_.currentSlot) {
        // Slot 13 is published as 0, so published slots run 0..12. At 2.475 s the slot is 2, and 2
        // is published.
        state_.currentSlot = slot % kSlotsPerFrame;
        Publish(state_.currentSlot);
    }
}

// Relaxed order: readers get the latest slot but no ordering with any other receiver state.
void Receiver::Publish(int slot) { publishedSlot_.store(slot, std::memory_order_relaxed); }

}  // namespace kavrik::modem
