// The receive chain: one receiver turns a stream of 180-sample blocks at 7200 samples/s into
// decoded bursts.
//
// Every block runs the three front-end channels; while searching, each channel is scanned for
// a preamble and the best one is tried; once a burst is acquired, each following block is one
// 45-symbol frame to equalise and demap; after the burst's 72 or 168 frames the soft bits are
// deinterleaved and Viterbi-decoded, and the bytes go to ModemEvents::DispatchFrame. A 32-second
// slot clock runs along, one 25 ms step per block.
//
// All state is owned by the receiver; several receivers can run side by side. A receiver is
// large (about 200 KB of histories, deinterleaver and survivors): keep it on the heap.
// ProcessBlock is called from one thread (the capture thread); PublishedSlot may be read from
// any thread.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "modem/acquisition.h"
#include "modem/burst_mode.h"
#include "modem/deinterleaver.h"
#include "modem/equaliser.h"
#include "modem/front_end.h"
#include "modem/modem_events.h"
#include "modem/receiver_settings.h"
#include "modem/sample_block.h"
#include "modem/viterbi.h"

namespace kavrik::modem {

enum ReceiverStateValue : std::int32_t { Searching = 0, Decoding = 2 };

inline constexpr float kSlotSeconds = 32.0f;
inline constexpr double kSlotLength = 2.461538;  // one of the 13 slots of a 32-second frame
inline constexpr int kSlotsPerFrame = 13;

struct ReceiverState {
    std::int32_t receiverState = Searching;
    std::int32_t activeChannel = 0;  // channel of the last acquisition attempt
    std::int32_t burstMode = 0;      // mode read from the last preamble
    float slotTime = 0.0f;           // seconds into the 32-second frame
    std::int32_t currentSlot = 0;    // last published slot, 0..12
};

// The slot (1..13) of a time in the 32-second frame. The last float times below 32 s lie a
// hair beyond 13 slot lengths; they still belong to slot 13.
int SlotOfTime(float slotTime);

// The channel whose quality is strictly greater than both others; on any tie, `previous`.
int ChooseActiveChannel(const std::array<float, kChannelCount>& quality, int previous);

// Per-burst decoding state.
struct BurstState {
    int scramblerIndex = 0;     // 0..119, runs on across the frames of a burst
    int remainingSoftBits = 0;  // counts down from the mode's soft-bit total
    Modulation demapper = Modulation::Psk8;
};

class Receiver : public BlockReceiver {
public:
    // Builds a receiver ready for its first block: front ends reset, searching.
    explicit Receiver(ModemEvents& events);

    // The only entry of the chain: one block of 180 samples.
    void ProcessBlock(const SampleBlock& block) override;

    // Slot number last published for the spectrum display (0..12); any thread.
    int PublishedSlot() const override { return publishedSlot_.load(std::memory_order_relaxed); }

    const ReceiverState& State() const { return state_; }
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
    void AdvanceSlotClock(bool restart);
    void Publish(int slot);

    ModemEvents& events_;
    ReceiverState state_;
    std::array<FrontEndChannel, kChannelCount> channels_{};
    Equaliser equaliser_;
    BurstState burst_;
    Deinterleaver deinterleaver_;
    ViterbiDecoder viterbi_;
    std::array<std::uint8_t, kMaxViterbiSteps> bits_{};
    std::array<std::uint8_t, kMaxBurstBytes> bytes_{};
    bool lastWasSquitter_ = false;
    std::atomic<int> publishedSlot_{0};
};

}  // namespace kavrik::modem
