#include "record_output.h"

namespace kavrik::outputs {

void RecordOutput::PublishBurst(const protocol::BurstRecords& records) {
    if (records.units.empty() || sinks_.empty()) return;
    const std::vector<std::string> lines = protocol::FormatJsonLines(records, context_());
    if (lines.empty()) return;
    for (const auto& sink : sinks_) {
        for (const std::string& line : lines) sink->Send(line);
        sink->Flush();
    }
}

}  // namespace kavrik::outputs
