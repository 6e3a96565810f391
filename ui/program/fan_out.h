// The one place where what the receiver and the decoder produce goes out. The modem's events
// arrive here; the decoder gets what it decodes from (the burst's bytes, the preamble report,
// the slot) and keeps its state. Each burst then goes out in a fixed order: its ACARS messages
// to the live feed and (with "Airmaster Logs") the Airmaster log, its records to the record
// port (the JSON lines), then its text, which the decoder prints to its window port (the
// standard output, or the main window's text) and the daily log; a valid squitter restarts the
// clock's tick. The modem's own outputs go on from here too: "Listening" to the status line,
// the block just processed to the spectrum display. What the decoder's state says as it changes
// (status and squitter lines, the squitter copy, aircraft list and details, the aircraft feed)
// goes through the ports the program gave it.
//
// Threads: every ModemEvents call comes on the capture (or source) thread, from inside the
// receiver's ProcessBlock. The handlers run there and must not wait: they queue their work for
// the thread it belongs to. Set the record port and the handlers before the capture starts.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "modem/modem_events.h"
#include "modem/sample_block.h"
#include "protocol/decoder.h"
#include "protocol/ports.h"

namespace kavrik::program {

class FanOut final : public modem::ModemEvents {
public:
    struct Handlers {
        std::function<void()> restartClock;                       // a valid squitter set the clock
        std::function<void(const modem::SampleBlock&)> spectrum;  // the block, valid only during the call
    };

    // The ports are the decoder's; all must outlive the fan-out.
    FanOut(protocol::Decoder& decoder, protocol::WindowPort& window, protocol::LogPort& log, protocol::FeedPort& feed)
        : decoder_(decoder), window_(window), log_(log), feed_(feed) {}

    // Where each burst's records go (nullptr: nowhere); the port must outlive the fan-out or be
    // unset first.
    void SetRecordPort(protocol::RecordPort* port) { records_ = port; }
    void SetHandlers(Handlers handlers) { handlers_ = std::move(handlers); }

    bool DispatchFrame(std::span<const std::uint8_t> bytes) override;
    void ReportPreamble(const modem::PreambleReport& report) override;
    void SetBurstSlot(int slot) override;
    void ShowListening() override;
    void PostSpectrumUpdate(const modem::SampleBlock& block) override;

private:
    protocol::Decoder& decoder_;
    protocol::WindowPort& window_;
    protocol::LogPort& log_;
    protocol::FeedPort& feed_;
    protocol::RecordPort* records_ = nullptr;
    Handlers handlers_;
};

}  // namespace kavrik::program
