// Texts about the burst rather than its content: the preamble report made when the modem
// acquires a burst, the slot label of MPDU headers, and the hexadecimal dump of raw bytes.
// BurstReport is capture-thread state; the free functions are pure.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "modem/preamble_report.h"

namespace kavrik::protocol {

// "Preamble <mode text> FREQ ERR <Hz> Hz Errors <n>".
std::string FormatPreambleReport(const modem::PreambleReport& report);

// The slot label of an MPDU header for a burst of the given mode that began in the slot.
std::string FormatBurstSlot(int mode, int slot);

// Rows of 15 bytes: hex, padding, four blanks, letters and digits (others as dots). Always
// ends with one row that holds no byte.
std::string FormatHexDump(std::span<const std::uint8_t> bytes);

class BurstReport {
public:
    void ReportPreamble(const modem::PreambleReport& report);
    void SetBurstSlot(int slot) { burstSlot_ = slot; }

    const std::string& PreambleReport() const { return preambleReport_; }
    int BurstMode() const { return burstMode_; }
    std::string BurstSlotLabel() const { return FormatBurstSlot(burstMode_, burstSlot_); }

private:
    std::string preambleReport_;
    int burstMode_ = 0;
    int burstSlot_ = 0;
};

}  // namespace kavrik::protocol
