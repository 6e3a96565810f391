/*
 * Passes each frame to the decoder and spreads the result. ACARS messages go to the live feed and,
 * when enabled, to the Airmaster log. The burst's records go to the record port, then the text is
 * printed, and the clock is restarted when the burst set it.
 */
#include "fan_out.h"

#include <variant>

namespace kavrik::program {

bool FanOut::DispatchFrame(std::span<const std::uint8_t> bytes) {
    const bool clockSet = decoder_.DecodeBurst(bytes);
    const protocol::BurstRecords& records = decoder_.Records();
    for (const protocol::UnitRecord& unit : records.units) {
        const auto* lpdu = std::get_if<protocol::LpduUnit>(&unit);
        if (lpdu == nullptr || !lpdu->hfnpdu || lpdu->hfnpdu->type != protocol::HfnpduType::Acars) continue;
        feed_.PublishLiveData(lpdu->hfnpdu->acarsMessage);
        if (decoder_.Options().airmasterLogs) log_.WriteAirmasterLog(lpdu->hfnpdu->acarsMessage);
    }
    // The lines come ahead of the burst's text, so that on one output each burst's lines stand
    // before its text.
    if (records_ != nullptr) records_->PublishBurst(records);
    decoder_.PrintBurst();
    // The restart comes after the printing, and the same flag is returned to the caller.
    if (clockSet && handlers_.restartClock) handlers_.restartClock();
    return clockSet;
}

void FanOut::ReportPreamble(const modem::PreambleReport& report) { decoder_.ReportPreamble(report); }

void FanOut::SetBurstSlot(int slot) { decoder_.SetBurstSlot(slot); }

void FanOut::ShowListening() { window_.SetStatusLine("Listening"); }

void FanOut::PostSpectrumUpdate(const modem::SampleBlock& block) {
    if (handlers_.spectrum) handlers_.spectrum(block);
}

}  // namespace kavrik::program
