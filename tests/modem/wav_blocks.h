// Reads a mono 16-bit recording into 180-sample blocks, converted as capture converts them.
// Returns nothing when the file cannot be read.
#pragma once

#include <sndfile.h>

#include <array>
#include <string>
#include <vector>

#include "modem/sample_block.h"

namespace kavrik::modem::testing {

inline std::vector<SampleBlock> ReadBlocks(const std::string& path) {
    std::vector<SampleBlock> blocks;
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    if (f == nullptr) return blocks;
    std::array<short, kBlockSamples> pcm{};
    while (sf_read_short(f, pcm.data(), kBlockSamples) == kBlockSamples) {
        SampleBlock b;
        ConvertBlock(std::span<const std::int16_t, kBlockSamples>(pcm), b);
        blocks.push_back(b);
    }
    sf_close(f);
    return blocks;
}

// The off-air recording of the shared test data.
inline std::string OffAirSquitterPath() { return std::string(KAVRIK_SHARED_TESTDATA) + "/real/squitter-gs3-7200.wav"; }

}  // namespace kavrik::modem::testing
