// Arbitrary decoded bytes through the link layer's verdict on a burst: any length, any header.
#include <cstddef>
#include <cstdint>
#include <span>

#include "protocol/frame_judge.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const kavrik::protocol::LinkFrameJudge judge;
    volatile bool checks = judge.BurstChecks(std::span<const std::uint8_t>(data, size));
    (void)checks;
    return 0;
}
