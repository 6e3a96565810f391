// The record port that turns each burst's records into JSON lines for every destination.
// Capture thread.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "json_outputs.h"
#include "protocol/json_formatter.h"
#include "protocol/ports.h"
#include "protocol/records.h"

namespace kavrik::outputs {

class RecordOutput final : public protocol::RecordPort {
public:
    // What the records do not carry (time, dial frequency, levels), asked once per burst that
    // gives lines.
    using ContextSource = std::function<protocol::JsonBurstContext()>;

    RecordOutput(std::vector<std::unique_ptr<LineSink>> sinks, ContextSource context)
        : sinks_(std::move(sinks)), context_(std::move(context)) {}

    void PublishBurst(const protocol::BurstRecords& records) override;
    const std::vector<std::unique_ptr<LineSink>>& Sinks() const { return sinks_; }

private:
    std::vector<std::unique_ptr<LineSink>> sinks_;
    ContextSource context_;
};

}  // namespace kavrik::outputs
