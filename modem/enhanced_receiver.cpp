#include "modem/enhanced_receiver.h"

#include <algorithm>
#include <cmath>

#include "modem/burst_bits.h"
#include "modem/constellation.h"
#include "modem/convolutional_code.h"
#include "modem/reference_tables.h"
#include "modem/sequences.h"
#include "modem/soft_demapper.h"

namespace kavrik::modem {

namespace {

// Buffer positions, counted from the first sample of the first copy of A.
constexpr int kFirstDataSample = kDataFrameOffset + kSamplesPerBlockDecimated;  // 1062
constexpr int kFrameSamples = 2 * kSymbolsPerFrame;                             // 90
constexpr int kProbeSamplesOffset = 2 * kDataSymbolsPerFrame;                   // 60
// The equaliser's window reaches this far past a symbol's position.
constexpr int kLookahead = kFeedForwardTaps;
// Probes of the preamble's probe run whose errors set the first noise estimate (the equaliser
// has settled by then).
constexpr int kSettledProbes = 45;

}  // namespace

EnhancedReceiver::EnhancedReceiver(ModemEvents& events, const FrameJudge& judge, const EnhancedLevers& levers)
    : events_(events),
      judge_(judge),
      levers_(levers),
      firstPassForget_(levers.longMemory ? kFirstPassForget : kTrackingForget),
      longForget_(levers.longMemory ? kLongForget : kTrackingForget) {
    FrontEndReset(channels_);
    for (int i = 0; i < kOuterChannels; ++i) ShiftedFrontEndReset(shifts_[static_cast<std::size_t>(i)], i == 0 ? -1 : 1);
    EqualiserReset(equaliser_);
}

FrontEndChannel& EnhancedReceiver::Channel(int index) {
    return index < kChannelCount ? channels_[static_cast<std::size_t>(index)]
                                 : outer_[static_cast<std::size_t>(index - kChannelCount)];
}

Cf EnhancedReceiver::Output(int q) {
    // The carrier loop's correction reaches the samples as they enter the equaliser's window.
    loop_.Correct(samples_.data(), work_.data(), std::min(q + kFeedForwardTaps, sampleCount_));
    return EqualiserOutput(equaliser_, work_.data(), q);
}

void EnhancedReceiver::Steer(Cf y, Cf reference) {
    if (levers_.carrierLoop) loop_.Steer(y, reference);
}

Cf EnhancedReceiver::TrainKnown(int q, Cf reference, int passes) {
    const Cf y = Output(q);
    EqualiserAdaptRepeated(equaliser_, reference - y, passes);
    EqualiserPush(equaliser_, reference);
    Steer(y, reference);
    return y;
}

float EnhancedReceiver::TrainProbes(int q) {
    const auto& probe = kReferenceTables.RefProbe;
    float noise = 0.0f;
    for (int j = 0; j < kProbeSymbolsPerFrame; ++j) {
        const Cf ref = probe[static_cast<std::size_t>(j)];
        noise += Norm(ref - TrainKnown(q + 2 * j, ref, 4));
    }
    return noise / static_cast<float>(kProbeSymbolsPerFrame);
}

float EnhancedReceiver::TrainModeAndProbes(int mode) {
    const auto& t = kReferenceTables;
    const auto& modeRef = t.RefMode[static_cast<std::size_t>(mode)];
    for (int j = 0; j < kModeSequenceLength; ++j)
        TrainKnown(kModeSequenceOffset + 2 * j, modeRef[static_cast<std::size_t>(j)], 1);
    float noise = 0.0f;
    for (int j = 0; j < kProbeRunLength; ++j) {
        const Cf ref = t.RefProbeRun[static_cast<std::size_t>(j)];
        const Cf y = TrainKnown(kProbeRunOffset + 2 * j, ref, 1);
        if (j >= kProbeRunLength - kSettledProbes) noise += Norm(ref - y);
    }
    return noise / static_cast<float>(kSettledProbes);
}

void EnhancedReceiver::ProcessBlock(const SampleBlock& block) {
    // While a burst is decoded only its channel's samples are read (and the middle channel's,
    // from which an outer one is made). The others matter again to the search after the burst,
    // which reads their whole history: they run over the burst's last kCatchUpBlocks blocks,
    // which refill it, and before that only their phases move.
    const int active = state_.activeChannel;
    const bool all = state_.receiverState != Decoding || frames_ - frame_ <= kCatchUpBlocks;
    FrontEndChannel* run[kChannelCount];
    int running = 0;
    for (int c = 0; c < kChannelCount; ++c) {
        auto& channel = channels_[static_cast<std::size_t>(c)];
        if (all || c == active || (c == kMiddleChannel && active >= kChannelCount))
            run[running++] = &channel;
        else
            FrontEndSkip(channel);
    }
    FrontEndProcessChannels(run, running, block);
    if (levers_.outerChannels)
        for (int i = 0; i < kOuterChannels; ++i) {
            const auto o = static_cast<std::size_t>(i);
            if (all || active == kChannelCount + i)
                FrontEndProcessShifted(outer_[o], shifts_[o], channels_[kMiddleChannel]);
            else
                FrontEndSkipShifted(shifts_[o]);
        }

    bool restartClock = false;
    if (state_.receiverState == Searching) {
        const ChannelScan scan = ScanChannels(channels_, state_.activeChannel);
        std::array<PreambleCandidate, kAllChannels> found{};
        std::copy(scan.found.begin(), scan.found.end(), found.begin());
        // The exact receiver's choice first, then the other channels by quality: noise in one
        // channel can win the quality contest in the very block a burst's preamble passes.
        const int chosen = scan.chosen;
        std::array<int, kAllChannels> order{chosen, (chosen + 1) % kChannelCount, (chosen + 2) % kChannelCount};
        if (scan.quality[static_cast<std::size_t>(order[2])] > scan.quality[static_cast<std::size_t>(order[1])])
            std::swap(order[1], order[2]);
        int tries = levers_.lowGate ? kChannelCount : 1;
        const int middleTries = tries;
        if (levers_.outerChannels) {
            // An outer channel only where it hears the burst better than every middle one: a
            // burst that far off frequency scans poorly on them, and noise gets fewer tries.
            const float best = *std::max_element(scan.quality.begin(), scan.quality.end());
            for (int i = 0; i < kOuterChannels; ++i) {
                const int c = kChannelCount + i;
                found[static_cast<std::size_t>(c)] = ScanPreamble(Channel(c));
                if (found[static_cast<std::size_t>(c)].quality > best) order[static_cast<std::size_t>(tries++)] = c;
            }
            const auto first = static_cast<std::size_t>(middleTries);
            if (tries == middleTries + 2 &&
                found[static_cast<std::size_t>(order[first + 1])].quality > found[static_cast<std::size_t>(order[first])].quality)
                std::swap(order[first], order[first + 1]);
        }
        for (int t = 0; t < tries; ++t) {
            const int c = order[static_cast<std::size_t>(t)];
            const PreambleCandidate& candidate = found[static_cast<std::size_t>(c)];
            if (TryAcquire(c, candidate.position, candidate.quality)) {
                state_.activeChannel = c;
                state_.receiverState = Decoding;
                break;
            }
        }
        if (state_.receiverState == Searching) state_.activeChannel = chosen;
    } else if (state_.receiverState == Decoding) {
        const Cf* newest = CorrectNewest(Channel(state_.activeChannel));
        if (sampleCount_ + kSamplesPerBlockDecimated <= kBurstSamples) {
            std::copy(newest, newest + kSamplesPerBlockDecimated, samples_.begin() + sampleCount_);
            sampleCount_ += kSamplesPerBlockDecimated;
        }
        DecodeFrame(frame_++);
        if (frame_ >= frames_) {
            state_.receiverState = Searching;
            restartClock = FinishBurst();
        }
    }
    clock_.Step(restartClock);
    events_.PostSpectrumUpdate(block);
}

bool EnhancedReceiver::TryAcquire(int channelIndex, int position, float quality) {
    if (!(quality > kMinQuality)) return false;
    if (channelIndex < 0 || channelIndex >= kAllChannels || position < 0 || position >= kSamplesPerBlockDecimated) return false;
    FrontEndChannel& channel = Channel(channelIndex);
    const float offset = FrequencyEstimate(channel.history.data(), position + kProbeRunOffset);
    SetDerotIncrement(channel, -offset);
    Derotate(channel, channel.history.data(), channel.derotatedCopy.data(), kHistoryLength);
    sampleCount_ = kHistoryLength - position;
    std::copy(channel.derotatedCopy.begin() + position, channel.derotatedCopy.end(), samples_.begin());

    // The mode sequence must confirm the burst: a scan that fires a block early (the first A
    // where the second is expected) can train well enough but reads the mode from the wrong
    // symbols, and the burst would be lost. Asked first, as it costs little: noise that passed
    // the scan rarely passes it, and is spared the training.
    const ModeReading reading = ReadMode(samples_.data(), kModeSequenceOffset);
    if (reading.ratio < kModeConfirmRatio) return false;
    const int agreement = TrainOnKnown(kTrackingForget);
    if (agreement < (levers_.lowGate ? kEnhancedAgreement : kAcquireAgreement)) return false;
    lowGate_ = agreement < kAcquireAgreement;
    equaliser_.forget = firstPassForget_;
    probeNoise_ = TrainModeAndProbes(reading.mode);

    channel.history = channel.derotatedCopy;
    acquired_ = {agreement, reading.mode, offset, channelIndex, clock_.Slot()};
    state_.burstMode = reading.mode;
    const BurstMode& mode = kBurstModes[static_cast<std::size_t>(reading.mode)];
    frames_ = mode.frames;
    frame_ = 0;
    scramblerIndex_ = 0;
    // The write-to-read order of the mode's interleaver, traced once per burst.
    DeinterleaverSetGeometry(order_, reading.mode);
    DeinterleaverRestart(order_);
    for (int i = 0; i < mode.softBits; ++i) DeinterleaverWrite(order_, static_cast<float>(i));
    DeinterleaverRestart(order_);
    for (int r = 0; r < mode.softBits; ++r)
        readOrder_[static_cast<std::size_t>(r)] = static_cast<std::int16_t>(DeinterleaverRead(order_));
    DeinterleaverRestart(order_);

    ++counters_.acquisitions;
    if (lowGate_) {
        ++counters_.lowGateAcquisitions;
    } else {
        // As the exact receiver does; a low-gate burst is reported only once its checks pass.
        ReportAcquired();
    }
    return true;
}

int EnhancedReceiver::TrainOnKnown(float forget) {
    const auto& t = kReferenceTables;
    EqualiserReset(equaliser_);
    loop_.Reset();
    equaliser_.forget = forget;
    equaliser_.input.fill({});
    for (int k = 0; k < kSequenceLength; ++k) TrainKnown(2 * k, t.RefA[static_cast<std::size_t>(k)], 1);
    int agreement = 0;
    for (int k = 0; k < kSequenceLength; ++k) {
        const Cf ref = t.RefA[static_cast<std::size_t>(k)];
        const Cf y = TrainKnown(kSecondSequenceOffset + 2 * k, ref, 1);
        if (y.re * ref.re > 0.0f) ++agreement;
        if (agreement + (kSequenceLength - 1 - k) < kEnhancedAgreement) return agreement;
    }
    return agreement;
}

void EnhancedReceiver::DecodeFrame(int frame) {
    const BurstMode& mode = kBurstModes[static_cast<std::size_t>(state_.burstMode)];
    const int base = kFirstDataSample + kFrameSamples * frame;
    if (base + kFrameSamples + kLookahead > sampleCount_) return;
    for (int i = 0; i < kDataSymbolsPerFrame; ++i) {
        const int s = kScrambler[static_cast<std::size_t>((scramblerIndex_ + i) % kScramblerLength)];
        const Cf y = Output(base + 2 * i);
        frameOutput_[static_cast<std::size_t>(i)] = y;
        // Decided now; the soft values wait for the noise of the probes after the data.
        frameMetrics_[static_cast<std::size_t>(i)] = MeasureSoft(mode.modulation, y, s);
        const Cf point = frameMetrics_[static_cast<std::size_t>(i)].decision.symbol;
        EqualiserAdapt(equaliser_, point - y);
        EqualiserPush(equaliser_, point);
        Steer(y, point);
    }
    const float frameNoise = TrainProbes(base + kProbeSamplesOffset);
    WriteSoftBits(frame, 0.5f * (probeNoise_ + frameNoise), llr_.data());
    probeNoise_ = frameNoise;
    scramblerIndex_ = (scramblerIndex_ + kDataSymbolsPerFrame) % kScramblerLength;
}

void EnhancedReceiver::WriteSoftBits(int frame, float noise, float* llr) {
    const BurstMode& mode = kBurstModes[static_cast<std::size_t>(state_.burstMode)];
    const int bits = BitsPerSymbol(mode.modulation);
    for (int i = 0; i < kDataSymbolsPerFrame; ++i) {
        const int symbol = frame * kDataSymbolsPerFrame + i;
        if ((symbol + 1) * bits > mode.softBits) return;
        float* out = llr + symbol * bits;
        const SoftMetrics& metrics = frameMetrics_[static_cast<std::size_t>(i)];
        ScaleSoft(metrics, mode.modulation, noise, out);
        const SoftDecision& d = metrics.decision;
        if (!levers_.noiseScaledSoftBits) {
            // The exact demapper's values: the winning projection, signed by each bit.
            const Cf y = frameOutput_[static_cast<std::size_t>(i)];
            const float m = std::max(0.0f, y.re * d.symbol.re + y.im * d.symbol.im);
            for (int b = 0; b < bits; ++b) out[b] = ((d.point >> (bits - 1 - b)) & 1) ? -m : m;
        }
    }
}

int EnhancedReceiver::DecodeSoftBits(const float* llr) {
    const BurstMode& mode = kBurstModes[static_cast<std::size_t>(state_.burstMode)];
    int r = 0;
    const auto next = [&] { return llr[readOrder_[static_cast<std::size_t>(r++)]]; };
    return DecodeBurstBits(mode, next, viterbi_, bits_, bytes_);
}

void EnhancedReceiver::EncodeAgain() {
    const BurstMode& mode = kBurstModes[static_cast<std::size_t>(state_.burstMode)];
    // The decoded bits encoded again, in the order the symbols carried them.
    unsigned state = 0;
    int r = 0;
    for (int t = 0; t < mode.viterbiSteps; ++t) {
        const unsigned bit = bits_[static_cast<std::size_t>(t)];
        const CodedPair c = EncodeBit(state, bit);
        state = NextState(state, bit);
        for (int copy = 0; copy < mode.repetition; ++copy)
            codedBits_[static_cast<std::size_t>(readOrder_[static_cast<std::size_t>(r++)])] = static_cast<std::uint8_t>(c.first);
        for (int copy = 0; copy < mode.repetition; ++copy)
            codedBits_[static_cast<std::size_t>(readOrder_[static_cast<std::size_t>(r++)])] = static_cast<std::uint8_t>(c.second);
    }
}

void EnhancedReceiver::RunPass(float forget, bool dataAided) {
    const BurstMode& mode = kBurstModes[static_cast<std::size_t>(state_.burstMode)];
    if (dataAided) EncodeAgain();
    TrainOnKnown(forget);
    float previousNoise = TrainModeAndProbes(state_.burstMode);
    for (int frame = 0; frame < frames_; ++frame) {
        const int base = kFirstDataSample + kFrameSamples * frame;
        if (base + kFrameSamples + kLookahead > sampleCount_) break;
        for (int i = 0; i < kDataSymbolsPerFrame; ++i) {
            const int symbol = frame * kDataSymbolsPerFrame + i;
            const int s = kScrambler[static_cast<std::size_t>(symbol % kScramblerLength)];
            const Cf y = Output(base + 2 * i);
            frameOutput_[static_cast<std::size_t>(i)] = y;
            frameMetrics_[static_cast<std::size_t>(i)] = MeasureSoft(mode.modulation, y, s);
            const Cf reference = dataAided ? EncodedSymbol(symbol) : frameMetrics_[static_cast<std::size_t>(i)].decision.symbol;
            EqualiserAdapt(equaliser_, reference - y);
            EqualiserPush(equaliser_, reference);
            Steer(y, reference);
        }
        const float frameNoise = TrainProbes(base + kProbeSamplesOffset);
        WriteSoftBits(frame, 0.5f * (previousNoise + frameNoise), llr2_.data());
        previousNoise = frameNoise;
    }
}

Cf EnhancedReceiver::EncodedSymbol(int symbol) const {
    const BurstMode& mode = kBurstModes[static_cast<std::size_t>(state_.burstMode)];
    const int bits = BitsPerSymbol(mode.modulation);
    int k = 0;
    for (int b = 0; b < bits; ++b) k = 2 * k + codedBits_[static_cast<std::size_t>(symbol * bits + b)];
    const int s = kScrambler[static_cast<std::size_t>(symbol % kScramblerLength)];
    return ConstellationPoints(mode.modulation, s)[static_cast<std::size_t>(k)];
}

void EnhancedReceiver::RunChannelPass(int halfWidth, bool knownOnly) {
    const BurstMode& mode = kBurstModes[static_cast<std::size_t>(state_.burstMode)];
    const auto& t = kReferenceTables;
    if (!knownOnly) EncodeAgain();
    Cf* out = burstSymbols_.data();
    out = std::copy(t.RefA.begin(), t.RefA.end(), out);
    out = std::copy(t.RefA.begin(), t.RefA.end(), out);
    const auto& modeRef = t.RefMode[static_cast<std::size_t>(state_.burstMode)];
    out = std::copy(modeRef.begin(), modeRef.end(), out);
    out = std::copy(t.RefProbeRun.begin(), t.RefProbeRun.end(), out);
    const int bits = BitsPerSymbol(mode.modulation);
    const int dataSymbols = mode.softBits / bits;
    for (int frame = 0; frame < frames_; ++frame) {
        for (int i = 0; i < kDataSymbolsPerFrame; ++i) {
            const int symbol = frame * kDataSymbolsPerFrame + i;
            const int s = kScrambler[static_cast<std::size_t>(symbol % kScramblerLength)];
            *out++ = knownOnly ? Cf{} : symbol < dataSymbols ? EncodedSymbol(symbol) : ConstellationPoints(mode.modulation, s)[0];
        }
        out = std::copy(t.RefProbe.begin(), t.RefProbe.end(), out);
    }
    const int symbolCount = static_cast<int>(out - burstSymbols_.data());
    modem::RunChannelPass(channelWork_, samples_.data(), sampleCount_, burstSymbols_.data(), symbolCount, halfWidth, knownOnly,
                          detected_.data(), detectedNoise_.data());
    for (int symbol = 0; symbol < dataSymbols; ++symbol) {
        const int j = kPreambleSymbols + (symbol / kDataSymbolsPerFrame) * kSymbolsPerFrame + symbol % kDataSymbolsPerFrame;
        const int s = kScrambler[static_cast<std::size_t>(symbol % kScramblerLength)];
        DemapSoft(mode.modulation, detected_[static_cast<std::size_t>(j)], s, detectedNoise_[static_cast<std::size_t>(j)],
                  llr2_.data() + symbol * bits);
    }
}

float EnhancedReceiver::DecodeCost(const float* llr) {
    const BurstMode& mode = kBurstModes[static_cast<std::size_t>(state_.burstMode)];
    EncodeAgain();
    float against = 0.0f, total = 0.0f;
    for (int i = 0; i < mode.softBits; ++i) {
        const float v = llr[static_cast<std::size_t>(i)];
        total += std::fabs(v);
        if ((v < 0.0f) != (codedBits_[static_cast<std::size_t>(i)] != 0)) against += std::fabs(v);
    }
    return total > 0.0f ? against / total : 1.0f;
}

bool EnhancedReceiver::ReceivedCleanly() {
    // The first pass's soft bits against its decoded bits encoded again: when they disagree
    // this rarely, the decoder had errors to spare and a failed check lies in the bytes sent,
    // which no further pass can change.
    const BurstMode& mode = kBurstModes[static_cast<std::size_t>(state_.burstMode)];
    EncodeAgain();
    int disagreements = 0;
    for (int i = 0; i < mode.softBits; ++i)
        disagreements += (llr_[static_cast<std::size_t>(i)] < 0.0f) != (codedBits_[static_cast<std::size_t>(i)] != 0);
    return disagreements < static_cast<int>(kCleanBitErrorRate * static_cast<float>(mode.softBits));
}

bool EnhancedReceiver::FinishBurst() {
    int count = DecodeSoftBits(llr_.data());
    bool checks = judge_.BurstChecks(std::span<const std::uint8_t>(bytes_.data(), static_cast<std::size_t>(count)));
    if (!checks && levers_.furtherPasses && !ReceivedCleanly()) {
        ++counters_.secondPasses;
        std::copy(bytes_.begin(), bytes_.begin() + count, firstBytes_.begin());
        // A data-aided pass starts from the decoded bits their soft values contradicted least,
        // among those since the last pass that started afresh (not data-aided): a garbled
        // first pass can look as sure of itself as a good one, so a fresh start always counts.
        float bestCost = DecodeCost(llr_.data());
        bestBits_ = bits_;
        ChannelPassNewBurst(channelWork_);
        // Data-aided with a longer memory (a steady channel); then the channel tracked from
        // the known and re-encoded symbols over the whole burst and over ever narrower windows,
        // for a channel that fades; then from the known symbols alone and data-aided after it,
        // for one that moves too fast for the first pass to have decoded much (flutter); last,
        // the equaliser from scratch at the exact receiver's tracking speed and at a fast one,
        // each data-aided after it.
        const struct {
            float forget;
            bool dataAided;
            int channelWindow;  // half-width in segments of a channel pass; 0: an equaliser pass
        } passes[] = {{longForget_, true, 0},
                      {0.0f, true, kMaxSegments},
                      {0.0f, true, 40},
                      {0.0f, true, 4},
                      {0.0f, true, 1},
                      {0.0f, false, 1},
                      {0.0f, true, 1},
                      {0.0f, true, 1},
                      {kTrackingForget, false, 0},
                      {kTrackingForget, true, 0},
                      {kFlutterForget, false, 0},
                      {kFlutterForget, true, 0}};
        const BurstMode& mode = kBurstModes[static_cast<std::size_t>(state_.burstMode)];
        // The first pass's bits once a data-aided pass has decoded them again from themselves,
        // whether a pass that starts afresh has run since, and whether the last pass moved the
        // bits the next starts from.
        firstBits_ = bits_;
        bool confirmed = false;
        bool afresh = false;
        bool startMoved = true;
        for (std::size_t p = 0; p < std::size(passes); ++p) {
            const auto& pass = passes[p];
            if (pass.channelWindow > 0 && !levers_.channelPass) continue;
            if (p > 0 && pass.dataAided && passes[p - 1].dataAided && pass.channelWindow == passes[p - 1].channelWindow &&
                pass.forget == passes[p - 1].forget && !startMoved) {
                // The pass before it, from the same bits: it would decode as that one did.
                continue;
            }
            if (pass.dataAided) bits_ = bestBits_;
            if (pass.channelWindow > 0) {
                RunChannelPass(pass.channelWindow, !pass.dataAided);
            } else {
                RunPass(pass.forget, pass.dataAided);
            }
            count = DecodeSoftBits(llr2_.data());
            ++counters_.furtherPasses;
            checks = judge_.BurstChecks(std::span<const std::uint8_t>(bytes_.data(), static_cast<std::size_t>(count)));
            if (checks) break;
            const bool same = pass.dataAided && std::equal(bits_.begin(), bits_.begin() + mode.viterbiSteps, bestBits_.begin());
            const float cost = DecodeCost(llr2_.data());
            startMoved = !same && (cost < bestCost || !pass.dataAided);
            if (cost < bestCost || !pass.dataAided) {
                bestCost = cost;
                bestBits_ = bits_;
            }
            const bool first = std::equal(bits_.begin(), bits_.begin() + mode.viterbiSteps, firstBits_.begin());
            if (same && first && !afresh) confirmed = true;
            if (!pass.dataAided) afresh = true;
            if (confirmed && afresh && first) {
                // A start independent of the first pass came back to its bits: what was sent
                // fails its checks, or no pass here gets past its errors.
                ++counters_.confirmedStops;
                break;
            }
        }
        if (checks) {
            ++counters_.secondPassRescues;
        } else {
            std::copy(firstBytes_.begin(), firstBytes_.begin() + count, bytes_.begin());
        }
    }
    if (!checks) ++counters_.checkFailures;
    if (lowGate_) {
        if (!checks) {
            ++counters_.dropped;
            return false;
        }
        ReportAcquired();
    }
    const std::span<const std::uint8_t> frame(bytes_.data(), static_cast<std::size_t>(count));
    const bool squitter = events_.DispatchFrame(frame);
    events_.ShowListening();
    return squitter;
}

void EnhancedReceiver::ReportAcquired() {
    events_.ReportPreamble(MakePreambleReport(acquired_.mode, acquired_.channel, acquired_.offset, acquired_.agreement));
    events_.SetBurstSlot(acquired_.slot);
}

}  // namespace kavrik::modem
