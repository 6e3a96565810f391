// Arbitrary bursts through the decoder's hand-over: the first byte picks the display options,
// the rest is the burst. The burst is decoded twice (so state carried between bursts is used),
// followed by what the window thread does with the decoder's state. Both formatters walk each
// burst's records: every JSON line must be one valid JSON object, and the text printed again
// from the kept records must be the text the decoder flushed, flush for flush.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "option_byte.h"
#include "protocol/decoder.h"
#include "protocol/json_format.h"
#include "protocol/text_formatter.h"
#include "ui/squitters/squitters_panes.h"

namespace {

class KeepSquitter : public kavrik::protocol::NullWindowPort {
public:
    void PostSquitterUpdate(const kavrik::protocol::SquitterRecord& record) override {
        last = record;
        posted = true;
    }
    void FrameFlushed(std::string_view text) override { flushed.emplace_back(text); }
    kavrik::protocol::SquitterRecord last;
    bool posted = false;
    std::vector<std::string> flushed;
};

class KeepFlushes : public kavrik::protocol::NullWindowPort {
public:
    void FrameFlushed(std::string_view text) override { flushed.emplace_back(text); }
    std::vector<std::string> flushed;
};

class JsonLines : public kavrik::protocol::RecordPort {
public:
    void PublishBurst(const kavrik::protocol::BurstRecords& records) override {
        kavrik::protocol::JsonBurstContext context;
        context.appVersion = "fuzz";
        for (const std::string& line : kavrik::protocol::FormatJsonLines(records, context)) {
            if (!nlohmann::json::accept(line) || line.find('\n') != std::string::npos) __builtin_trap();
        }
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    KeepSquitter window;
    kavrik::protocol::NullLogPort log;
    kavrik::protocol::NullFeedPort feed;
    kavrik::protocol::Decoder decoder(window, log, feed);
    JsonLines json;
    kavrik::fuzz::ApplyOptionByte(data[0], decoder.Options());
    decoder.ReportPreamble(kavrik::modem::MakePreambleReport(data[0] & 7, data[0] % 3, 0.01f, 100 + data[0] % 28));
    decoder.SetBurstSlot(data[0] % 13);
    const std::span<const std::uint8_t> burst(data + 1, size - 1);
    for (int pass = 0; pass < 2; ++pass) {
        window.flushed.clear();
        decoder.DecodeBurst(burst);
        json.PublishBurst(decoder.Records());
        decoder.PrintBurst();
        KeepFlushes again;
        kavrik::protocol::OutputSink sink(again, log, decoder.Options());
        kavrik::protocol::PrintBurst(decoder.Records(), decoder.Options(), sink);
        if (again.flushed != window.flushed) __builtin_trap();
    }
    if (window.posted) {
        kavrik::ui::SquittersWindowState state;
        kavrik::ui::UpdateSquittersWindow(window.last, (data[0] & 1) != 0, state, decoder.Lookups());
    }
    decoder.ShowAircraftDetails(0);
    decoder.DeleteAircraftAt(0);
    decoder.AgeAircraft();
    decoder.TickSquitterClock();
    return static_cast<int>(decoder.WindowText().size() > 1000000);
}
