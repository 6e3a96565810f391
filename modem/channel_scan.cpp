/*
 * Runs every block through the three front ends, scans each channel's newest samples for a
 * preamble, picks the channel to try first, and corrects the decoding channel's newest samples in
 * place for the burst's offset.
 */
#include "modem/channel_scan.h"

namespace kavrik::modem {

int ChooseActiveChannel(const std::array<float, kChannelCount>& quality, int previous) {
    // Channel c wins only if strictly above both others: with qualities {0.4, 0.7, 0.7} neither
    // 0.7 beats the other, so `previous` is returned.
    for (std::size_t c = 0; c < quality.size(); ++c)
        if (quality[c] > quality[(c + 1) % 3] && quality[c] > quality[(c + 2) % 3]) return static_cast<int>(c);
    return previous;
}

void ProcessFrontEnds(FrontEnds& channels, const SampleBlock& block) {
    FrontEndChannel* all[kChannelCount];
    for (std::size_t c = 0; c < channels.size(); ++c) all[c] = &channels[c];
    FrontEndProcessChannels(all, kChannelCount, block);
}

ChannelScan ScanChannels(FrontEnds& channels, int previous) {
    ChannelScan scan;
    for (std::size_t c = 0; c < channels.size(); ++c) {
        scan.found[c] = ScanPreamble(channels[c]);
        scan.quality[c] = scan.found[c].quality;
    }
    scan.chosen = ChooseActiveChannel(scan.quality, previous);
    return scan;
}

Cf* CorrectNewest(FrontEndChannel& channel) {
    Cf* newest = channel.history.data() + kHistoryNewest;
    // Source and destination are the same pointer, so the history is overwritten with its
    // corrected samples.
    Derotate(channel, newest, newest, kSamplesPerBlockDecimated);
    return newest;
}

}  // namespace kavrik::modem
