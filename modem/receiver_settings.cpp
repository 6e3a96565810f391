#include "modem/receiver_settings.h"

#include "modem/enhanced_receiver.h"
#include "modem/receiver.h"

namespace kavrik::modem {

std::optional<ReceiverKind> ParseReceiverKind(std::string_view name) {
    if (name == "exact") return ReceiverKind::Exact;
    if (name == "enhanced") return ReceiverKind::Enhanced;
    return std::nullopt;
}

std::unique_ptr<BlockReceiver> MakeReceiver(ModemEvents& events, const ReceiverSettings& settings) {
    if (settings.kind == ReceiverKind::Enhanced) return std::make_unique<EnhancedReceiver>(events, settings.levers);
    return std::make_unique<Receiver>(events);
}

}  // namespace kavrik::modem
