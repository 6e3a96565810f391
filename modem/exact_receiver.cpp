/*
 * Drives the receiver one block at a time: each block passes through the front ends, then either a
 * preamble search across the channels or the decoding of one frame of the current burst, then a
 * slot-clock step and a spectrum update. Acquisition corrects the chosen channel's frequency
 * offset, reads the burst mode and trains the equaliser; only an agreement of at least
 * kAcquireAgreement starts a burst. SelectMode must run before StartBurst, since the soft-bit
 * total and the deinterleaver geometry follow the recorded mode.
 */
#include "modem/exact_receiver.h"

#include "modem/burst_bits.h"
#include "modem/demapper.h"
#include "modem/reference_tables.h"
#include "modem/sequences.h"

namespace kavrik::modem {

ExactReceiver::ExactReceiver(ModemEvents& events) : events_(events) {
    FrontEndReset(channels_);
    EqualiserReset(equaliser_);
    // Mode 0 sets a deinterleaver geometry and a demapper before any preamble has been read.
    SelectMode(0);
}

void ExactReceiver::ProcessBlock(const SampleBlock& block) {
    ProcessFrontEnds(channels_, block);

    bool restartClock = false;
    if (state_.receiverState == Searching) {
        const ChannelScan scan = ScanChannels(channels_, state_.activeChannel);
        state_.activeChannel = scan.chosen;
        const PreambleCandidate& best = scan.found[static_cast<std::size_t>(scan.chosen)];
        // A failed attempt leaves the receiver searching, so the next block tries again.
        if (TryAcquire(state_.activeChannel, best.position, best.quality) >= kAcquireAgreement) {
            StartBurst();
            state_.receiverState = Decoding;
            events_.SetBurstSlot(clock_.Slot());
        }
    } else if (state_.receiverState == Decoding) {
        CorrectNewest(channels_[static_cast<std::size_t>(state_.activeChannel)]);
        if (DecodeDataFrame(state_.activeChannel) <= 0) {
            FinishBurst();
            state_.receiverState = Searching;
            events_.ShowListening();
            // The clock restarts only when the finished burst's bytes were reported as a squitter.
            restartClock = lastWasSquitter_;
        }
    }
    clock_.Step(restartClock);
    events_.PostSpectrumUpdate(block);
}

int ExactReceiver::TryAcquire(int channelIndex, int position, float quality) {
    // Written as a negation so that a NaN quality is rejected as well.
    if (!(quality > kMinQuality)) return 0;
    if (channelIndex < 0 || channelIndex >= kChannelCount || position < 0 || position >= kSamplesPerBlockDecimated) return 0;
    FrontEndChannel& channel = channels_[static_cast<std::size_t>(channelIndex)];
    const float offsetEstimate = FrequencyEstimate(channel.history.data(), position + kProbeRunOffset);
    SetDerotIncrement(channel, -offsetEstimate);
    // The derotation goes into the copy; the history is replaced only when training agrees well
    // enough, so a failed attempt leaves the history's samples as they were.
    Derotate(channel, channel.history.data(), channel.derotatedCopy.data(), kHistoryLength);
    state_.burstMode = DetectMode(channel.derotatedCopy.data(), position + kModeSequenceOffset);
    SelectMode(state_.burstMode);
    const int agreement = TrainOnPreamble(equaliser_, channel, position, state_.burstMode);
    if (agreement >= kAcquireAgreement) {
        channel.history = channel.derotatedCopy;
        events_.ReportPreamble(MakePreambleReport(state_.burstMode, channelIndex, offsetEstimate, agreement));
    }
    return agreement;
}

void ExactReceiver::SelectMode(int mode) {
    if (mode < 0 || mode >= kModeCount) return;
    state_.burstMode = mode;
    DeinterleaverSetGeometry(deinterleaver_, mode);
    burst_.demapper = SelectDemapper(mode);
}

void ExactReceiver::StartBurst() {
    burst_.scramblerIndex = 0;
    burst_.remainingSoftBits = kBurstModes[static_cast<std::size_t>(state_.burstMode)].softBits;
    DeinterleaverRestart(deinterleaver_);
}

int ExactReceiver::DecodeDataFrame(int channelIndex) {
    if (channelIndex < 0 || channelIndex >= kChannelCount) return burst_.remainingSoftBits;
    const FrontEndChannel& channel = channels_[static_cast<std::size_t>(channelIndex)];
    const Cf* history = channel.history.data();
    const int q = channel.dataPosition;
    for (int i = 0; i < kDataSymbolsPerFrame; ++i) {
        // Symbols lie two history samples apart: with q = 100, symbol 3 is at 106. The scrambler
        // index carries on across frames and wraps at kScramblerLength.
        const int s = kScrambler[static_cast<std::size_t>(burst_.scramblerIndex)];
        EqualiserDecide(equaliser_, history, q + 2 * i, s, burst_.demapper, deinterleaver_, burst_.remainingSoftBits);
        burst_.scramblerIndex = (burst_.scramblerIndex + 1) % kScramblerLength;
    }
    const auto& probe = kReferenceTables.RefProbe;
    // The known probe symbols follow the data symbols and retrain the equaliser.
    for (int j = 0; j < kProbeSymbolsPerFrame; ++j)
        EqualiserTrain(equaliser_, history, q + 2 * kDataSymbolsPerFrame + 2 * j, probe[static_cast<std::size_t>(j)], 4);
    // ProcessBlock ends the burst once this reaches zero or less.
    return burst_.remainingSoftBits;
}

void ExactReceiver::FinishBurst() {
    const BurstMode& mode = kBurstModes[static_cast<std::size_t>(state_.burstMode)];
    DeinterleaverRestart(deinterleaver_);
    // DecodeBurstBits takes its soft bits through this callback, one read per call.
    const auto next = [this] { return DeinterleaverRead(deinterleaver_); };
    const int count = DecodeBurstBits(mode, next, viterbi_, bits_, bytes_);
    const std::span<const std::uint8_t> frame(bytes_.data(), static_cast<std::size_t>(count));
    // The result decides whether ProcessBlock restarts the slot clock.
    lastWasSquitter_ = events_.DispatchFrame(frame);
    DeinterleaverRestart(deinterleaver_);
}

}  // namespace kavrik::modem
