// The synthesizer's payloads whose frame checks pass, under the name the tests use.
#pragma once

#include "tools/synth/checked_payload.h"

namespace kavrik::modem::testing {

using synth::CheckedPayload;

}  // namespace kavrik::modem::testing
