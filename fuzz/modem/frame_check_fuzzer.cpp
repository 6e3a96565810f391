// Arbitrary decoded bytes through the enhanced receiver's frame checks: any length, any header.
#include <cstddef>
#include <cstdint>
#include <span>

#include "modem/frame_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    volatile bool checks = kavrik::modem::BurstChecks(std::span<const std::uint8_t>(data, size));
    (void)checks;
    return 0;
}
