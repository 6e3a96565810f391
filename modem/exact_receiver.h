// The exact receiver: turns a stream of 180-sample blocks at 7200 samples/s into decoded bursts,
// deciding every symbol the same way on every build (single precision, no contraction).
//
// Every block runs the three front-end channels; while searching, each channel is scanned for
// a preamble and the best one is tried; once a burst is acquired, each following block is one
// 45-symbol frame to equalise and demap; after the burst's 72 or 168 frames the soft bits are
// deinterleaved and Viterbi-decoded (burst_bits.h), and the bytes go to
// ModemEvents::DispatchFrame. The slot clock (slot_clock.h) takes one step per block.
//
// All state is owned by the receiver; several receivers can run side by side. A receiver is
// large (about 200 KB of histories, deinterleaver and survivors): keep it on the heap.
// ProcessBlock is called from one thread (the capture thread); PublishedSlot may be read from
// any thread.
#pragma once

#include <array>
#include <cstdint>

#include "modem/acquisition.h"
#include "modem/burst_mode.h"
#include "modem/channel_scan.h"
#include "modem/deinterleaver.h"
#include "modem/equaliser.h"
#include "modem/front_end.h"
#include "modem/modem_events.h"
#include "modem/receiver_settings.h"
#include "modem/sample_block.h"
#include "modem/slot_clock.h"
#include "modem/viterbi.h"

namespace kavrik::modem {

enum ReceiverStateValue : std::int32_t { Searching = 0, Decoding = 2 };

struct ReceiverState {
    std::int32_t receiverState = Searching;
    std::int32_t activeChannel = 0;  // channel of the last acquisition attempt
    std::int32_t burstMode = 0;      // mode read from the last preamble
};

// Per-burst decoding state.
struct BurstState {
    int scramblerIndex = 0;     // 0..119, runs on across the frames of a burst
    int remainingSoftBits = 0;  // counts down from the mode's soft-bit total
    Modulation demapper = Modulation::Psk8;
};

class ExactReceiver : public BlockReceiver {
public:
    // Builds a receiver ready for its first block: front ends reset, searching.
    explicit ExactReceiver(ModemEvents& events);

    // The only entry of the chain: one block of 180 samples.
    void ProcessBlock(const SampleBlock& block) override;

    // Slot number last published for the spectrum display (0..12); any thread.
    int PublishedSlot() const override { return clock_.Published(); }

    const ReceiverState& State() const { return state_; }
    const SlotClock& Clock() const { return clock_; }
    const FrontEndChannel& Channel(int index) const { return channels_[static_cast<std::size_t>(index)]; }
    const BurstState& Burst() const { return burst_; }

    // Stages of the chain, exposed for tests, with the state they work on.
    FrontEndChannel& MutableChannel(int index) { return channels_[static_cast<std::size_t>(index)]; }
    const Equaliser& EqualiserState() const { return equaliser_; }
    int TryAcquire(int channel, int position, float quality);
    void StartBurst();
    int DecodeDataFrame(int channel);
    // Decodes the burst and hands its bytes over; afterwards LastWasSquitter tells whether
    // they formed a valid squitter.
    void FinishBurst();
    bool LastWasSquitter() const { return lastWasSquitter_; }
    // Records the burst's mode and sets the deinterleaver geometry and the demapper for it.
    void SelectMode(int mode);

private:
    ModemEvents& events_;
    ReceiverState state_;
    SlotClock clock_;
    FrontEnds channels_{};
    Equaliser equaliser_;
    BurstState burst_;
    Deinterleaver deinterleaver_;
    ViterbiDecoder viterbi_;
    std::array<std::uint8_t, kMaxViterbiSteps> bits_{};
    std::array<std::uint8_t, kMaxBurstBytes> bytes_{};
    bool lastWasSquitter_ = false;
};

}  // namespace kavrik::modem
