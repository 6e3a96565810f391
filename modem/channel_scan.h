// The three front ends as a receiver runs them: every block goes through all of them; while
// searching, each channel's newest block is scanned for a preamble and one channel chosen to try
// first; while decoding, only the burst's channel has its newest samples corrected for the
// burst's carrier offset. Samples are 7200/s in, 3600/s in the histories. Capture thread only.
#pragma once

#include <array>

#include "modem/acquisition.h"
#include "modem/front_end.h"
#include "modem/sample_block.h"

namespace kavrik::modem {

using FrontEnds = std::array<FrontEndChannel, kChannelCount>;

struct ChannelScan {
    std::array<PreambleCandidate, kChannelCount> found{};
    std::array<float, kChannelCount> quality{};
    int chosen = 0;  // ChooseActiveChannel of the qualities
};

// The channel whose quality is strictly greater than both others; on any tie, `previous`.
int ChooseActiveChannel(const std::array<float, kChannelCount>& quality, int previous);

// Every front end takes the block.
void ProcessFrontEnds(FrontEnds& channels, const SampleBlock& block);

// Each channel's best preamble candidate in its newest block, and the channel to try first.
ChannelScan ScanChannels(FrontEnds& channels, int previous);

// Corrects the channel's 90 newest history samples for the burst's offset (the derotator set at
// acquisition) and returns the first of them.
Cf* CorrectNewest(FrontEndChannel& channel);

}  // namespace kavrik::modem
