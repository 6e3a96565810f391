// Which receiver decodes the audio, and the one place that builds it.
//
// The enhanced receiver is the default: noise-scaled soft decisions, a lower acquisition gate
// judged in the end by the frame checks, and further passes over a burst whose checks fail
// (data-aided, and with the channel tracked from the known symbols). The exact receiver trades
// that sensitivity for deciding every symbol the same way on every build, as the reference
// receiver does. Both hand the same events to the same ModemEvents.
#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "modem/frame_judge.h"
#include "modem/modem_events.h"
#include "modem/sample_block.h"

namespace kavrik::modem {

enum class ReceiverKind { Exact, Enhanced };

// What the enhanced receiver does beyond the exact one, each switchable so that its worth can
// be measured alone. All on is the enhanced receiver.
struct EnhancedLevers {
    bool noiseScaledSoftBits = true;  // else the exact demapper's soft values
    bool lowGate = true;              // acquisition below the exact gate, on every channel
    bool carrierLoop = true;          // carrier loop ahead of the equaliser
    bool longMemory = true;           // longer equaliser memory (else the exact receiver's)
    bool furtherPasses = true;        // the passes after failed frame checks
    bool channelPass = true;          // among them, the channel tracked from known symbols
    bool outerChannels = true;        // bursts up to 140 Hz off frequency, on two more channels
};

struct ReceiverSettings {
    ReceiverKind kind = ReceiverKind::Enhanced;
    EnhancedLevers levers;
};

// "exact" or "enhanced"; nullopt for anything else.
std::optional<ReceiverKind> ParseReceiverKind(std::string_view name);

// What the rest of the program needs of a receiver.
class BlockReceiver {
public:
    virtual ~BlockReceiver() = default;
    // One block of 180 samples; called from one thread.
    virtual void ProcessBlock(const SampleBlock& block) = 0;
    // Slot number last published for the spectrum display (0..12); any thread.
    virtual int PublishedSlot() const = 0;
};

// A receiver of the chosen kind, ready for its first block. Large: it lives on the heap. The
// enhanced receiver judges its bursts with `judge`, which must outlive it.
std::unique_ptr<BlockReceiver> MakeReceiver(ModemEvents& events, const FrameJudge& judge, const ReceiverSettings& settings);

}  // namespace kavrik::modem
