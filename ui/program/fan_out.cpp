#include "fan_out.h"

namespace kavrik::program {

bool FanOut::DispatchFrame(std::span<const std::uint8_t> bytes) {
    const bool clockSet = decoder_.DecodeBurst(bytes);
    // The lines come ahead of the burst's text, so that on one output each burst's lines stand
    // before its text.
    if (records_ != nullptr) records_->PublishBurst(decoder_.Records());
    decoder_.PrintBurst();
    if (clockSet && handlers_.restartClock) handlers_.restartClock();
    return clockSet;
}

void FanOut::ReportPreamble(int mode, int channel, float offsetEstimate, int agreement) {
    decoder_.ReportPreamble(mode, channel, offsetEstimate, agreement);
}

void FanOut::SetBurstSlot(int slot) { decoder_.SetBurstSlot(slot); }

void FanOut::ShowListening() { window_.SetStatusLine("Listening"); }

void FanOut::PostSpectrumUpdate(const modem::SampleBlock& block) {
    if (handlers_.spectrum) handlers_.spectrum(block);
}

}  // namespace kavrik::program
