// The text of decoded records: what a burst's units print into the frame text under the display
// options. Each unit's text is made from its record alone (names, labels, clock and frequencies
// as the decoder saw them when it decoded the unit), so the text is the same whenever it is
// made. Capture thread (the sink's frame text).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "protocol/display_options.h"
#include "protocol/output_sink.h"
#include "protocol/records.h"

namespace kavrik::protocol {

// Prints units [from, to) of the burst; from 0 begins with the preamble line. A system-table
// packet's text leaves at once: the frame text so far is flushed after its header, and a table
// it completed is printed after the flush and written to the daily log ("Log to Disk" off; with
// it on, the next flush writes it).
void PrintUnits(const BurstRecords& burst, std::size_t from, std::size_t to, const DisplayOptions& options, OutputSink& sink);
// The end of a burst's text: the burst's bytes in hexadecimal under "HEX", then the flush.
void PrintBurstEnd(const BurstRecords& burst, const DisplayOptions& options, OutputSink& sink);
// A whole burst: every unit, then its end.
void PrintBurst(const BurstRecords& burst, const DisplayOptions& options, OutputSink& sink);
// A system-table packet decoded on its own (its HFNPDU record, outside a burst).
void PrintSystemTablePacket(const HfnpduUnit& unit, const DisplayOptions& options, OutputSink& sink);

// The texts of single records, as printed.
std::string FormatSquitter(const SpduUnit& unit, const std::string& clockText, bool verbose);
std::string FormatMpdu(const MpduUnit& unit, const std::string& clockText, const std::string& slotLabel, bool verbose);
std::string FormatLpduHeader(const LpduUnit& unit);
std::string FormatPerformanceData(const HfnpduUnit& unit, bool verbose);
std::string FormatFrequencyData(const HfnpduUnit& unit, bool verbose);
// The frequencies of a list: "%8.0f KHz " each with a matching table, "%8.0f" of the frequency
// number without one.
std::string FormatFrequencyList(const std::vector<FrequencyRef>& refs, bool tableMatches);

}  // namespace kavrik::protocol
