// The record port that turns each burst's records into JSON lines for every destination, and
// says what got lost: lines dropped for a destination are reported at most once per interval
// ("N JSON lines dropped for DEST: reason"), and a destination that fails (a file on a full
// disk) is reported once, through `failed`, for the program to end on. Capture thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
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
    // One line for the user.
    using Report = std::function<void(const std::string&)>;

    struct Destination {
        std::unique_ptr<LineSink> sink;
        std::string name;  // as given, without "json:"
    };

    RecordOutput(std::vector<Destination> destinations, ContextSource context, Report report = {}, Report failed = {},
                 std::chrono::steady_clock::duration interval = std::chrono::minutes(1));
    // The losses not reported yet.
    ~RecordOutput() override;

    void PublishBurst(const protocol::BurstRecords& records) override;
    // Reports the losses when the interval since the last report has passed (`now`: always).
    void ReportLosses(bool now = false);
    const std::vector<Destination>& Destinations() const { return destinations_; }

private:
    struct Reported {
        std::int64_t dropped = 0;
        std::optional<std::chrono::steady_clock::time_point> at;
        bool failed = false;
    };
    std::vector<Destination> destinations_;
    std::vector<Reported> reported_;
    ContextSource context_;
    Report report_;
    Report failed_;
    std::chrono::steady_clock::duration interval_;
};

}  // namespace kavrik::outputs
