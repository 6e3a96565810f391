/*
 * Implements the record port. A burst with records is formatted once into JSON lines, which are
 * sent and flushed to each destination in turn, and then every destination's losses are checked.
 * For each destination, reported_ keeps the drop count last reported, when it was reported, and
 * whether its failure was told, so a failure is reported once and drops are reported as the
 * difference since the last report.
 */
#include "record_output.h"

namespace kavrik::outputs {

RecordOutput::RecordOutput(std::vector<Destination> destinations, ContextSource context, Report report, Report failed,
                           std::chrono::steady_clock::duration interval)
    : destinations_(std::move(destinations)),
      reported_(destinations_.size()),
      context_(std::move(context)),
      report_(std::move(report)),
      failed_(std::move(failed)),
      interval_(interval) {}

// Passing true reports any drops the interval was still holding back.
RecordOutput::~RecordOutput() { ReportLosses(true); }

void RecordOutput::PublishBurst(const protocol::BurstRecords& records) {
    if (records.units.empty() || destinations_.empty()) return;
    // The context is asked for only after the early return, so a burst with no units or no
    // destinations costs no context call.
    const std::vector<std::string> lines = protocol::FormatJsonLines(records, context_());
    if (lines.empty()) return;
    for (const Destination& d : destinations_) {
        for (const std::string& line : lines) d.sink->Send(line);
        d.sink->Flush();
    }
    ReportLosses();
}

void RecordOutput::ReportLosses(bool now) {
    const auto time = std::chrono::steady_clock::now();
    for (std::size_t i = 0; i < destinations_.size(); ++i) {
        const LineSink& sink = *destinations_[i].sink;
        Reported& r = reported_[i];
        if (const std::string failure = sink.Failure(); !failure.empty() && !r.failed) {
            r.failed = true;
            if (failed_) failed_("kavrik: JSON lines for " + destinations_[i].name + " stopped: " + failure);
            // The lines of the failed write are what the failure reports.
            r.dropped = sink.Dropped();
            r.at = time;
            continue;
        }
        const std::int64_t dropped = sink.Dropped();
        // Example: 12 lines were reported before and 15 are dropped now. Within the interval
        // nothing is said; once the interval has passed, or with `now`, the line says 3.
        if (dropped == r.dropped || (!now && r.at && time - *r.at < interval_)) continue;
        if (report_) {
            report_(std::to_string(dropped - r.dropped) + " JSON lines dropped for " + destinations_[i].name + ": " +
                    sink.DropReason());
        }
        r.dropped = dropped;
        r.at = time;
    }
}

}  // namespace kavrik::outputs
