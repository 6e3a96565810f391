// What the modem tells the rest of the decoder. Called on the capture thread, from inside
// ProcessBlock; implementations must not call back into the receiver.
#pragma once

#include <cstdint>
#include <span>

#include "modem/preamble_report.h"
#include "modem/sample_block.h"

namespace kavrik::modem {

class ModemEvents {
public:
    virtual ~ModemEvents() = default;

    // Hands over the bytes of one decoded burst (valid only during the call); what the burst
    // prints (its text, a hex dump of it) is the receiving side's business. The modem checks no
    // CRC. Returns true when the bytes were a ground-station squitter with a valid CRC: the slot
    // clock then restarts.
    virtual bool DispatchFrame(std::span<const std::uint8_t> bytes) = 0;

    // A burst was acquired: its mode, channel, frequency error and preamble errors.
    virtual void ReportPreamble(const PreambleReport& report) = 0;

    // The slot (1..13) in which the acquired burst began.
    virtual void SetBurstSlot(int slot) = 0;

    // The burst has ended; the status line goes back to listening.
    virtual void ShowListening() = 0;

    // The block just processed, for the spectrum display; the reference is valid only during
    // the call, so a display that keeps it must copy it.
    virtual void PostSpectrumUpdate(const SampleBlock& block) = 0;
};

// Ignores everything; DispatchFrame never reports a squitter.
class NullModemEvents : public ModemEvents {
public:
    bool DispatchFrame(std::span<const std::uint8_t>) override { return false; }
    void ReportPreamble(const PreambleReport&) override {}
    void SetBurstSlot(int) override {}
    void ShowListening() override {}
    void PostSpectrumUpdate(const SampleBlock&) override {}
};

}  // namespace kavrik::modem
