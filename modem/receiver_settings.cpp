/*
 * Maps a receiver name to its kind and builds the receiver for a kind. Every kind other than
 * Enhanced gets the exact receiver, which takes only the events.
 */
#include "modem/receiver_settings.h"

#include "modem/enhanced_receiver.h"
#include "modem/exact_receiver.h"

namespace kavrik::modem {

std::optional<ReceiverKind> ParseReceiverKind(std::string_view name) {
    // Matching is exact and case-sensitive.
    if (name == "exact") return ReceiverKind::Exact;
    if (name == "enhanced") return ReceiverKind::Enhanced;
    return std::nullopt;
}

std::unique_ptr<BlockReceiver> MakeReceiver(ModemEvents& events, const FrameJudge& judge, const ReceiverSettings& settings) {
    if (settings.kind == ReceiverKind::Enhanced) return std::make_unique<EnhancedReceiver>(events, judge, settings.levers);
    return std::make_unique<ExactReceiver>(events);
}

}  // namespace kavrik::modem
