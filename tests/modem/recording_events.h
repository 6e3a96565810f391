// A ModemEvents fake that records everything the receiver reports.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "modem/modem_events.h"

namespace kavrik::modem::testing {

// One ReportPreamble call, stamped with the fake's block counter so that tests can measure in
// blocks from a preamble to a frame.
struct Preamble {
    int mode;
    int channel;
    double frequencyErrorHz;
    int errors;
    long block;  // block count at the report
};

class RecordingEvents : public ModemEvents {
public:
    // Copies the bytes, since the span does not own them, and notes the current block count. It
    // returns the squitter answer the test set beforehand.
    bool DispatchFrame(std::span<const std::uint8_t> bytes) override {
        frames.emplace_back(bytes.begin(), bytes.end());
        handOver += 'D';
        frameBlocks.push_back(blocks);
        return squitterAnswer;
    }
    void ReportPreamble(const PreambleReport& r) override {
        preambles.push_back({r.mode, r.channel, r.frequencyErrorHz, r.errors, blocks});
    }
    void SetBurstSlot(int slot) override { burstSlots.push_back(slot); }
    void ShowListening() override { ++listening; }
    // Called once per processed block, so blocks doubles as the receiver's block count.
    void PostSpectrumUpdate(const SampleBlock&) override { ++blocks; }

    std::vector<std::vector<std::uint8_t>> frames;
    std::vector<long> frameBlocks;
    std::vector<Preamble> preambles;
    std::vector<int> burstSlots;
    int listening = 0;
    std::string handOver;  // a D for each DispatchFrame
    long blocks = 0;
    bool squitterAnswer = false;
};

}  // namespace kavrik::modem::testing
