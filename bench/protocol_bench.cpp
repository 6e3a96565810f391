// The protocol decoder alone: a mix of bursts (squitters, downlinks with reports and ACARS,
// uplinks with log-ons, numbered data) decoded with every display option on, the text only and
// with the JSON lines of each burst's records as well. Reported per burst.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "pdu_builders.h"
#include "protocol/decoder.h"
#include "protocol/json_format.h"
#include "ui/program/fan_out.h"

namespace {

using kavrik::pdu::Bytes;
namespace protocol = kavrik::protocol;
namespace pdu = kavrik::pdu;

// One ACARS message, used twice in the mix: built with true inside a downlink and with false
// inside an uplink.
pdu::AcarsFields AcarsMessage() {
    pdu::AcarsFields a;
    a.registration = ".F-GSQA";
    a.label = "H1";
    a.messageNumber = "M01A";
    a.flightId = "AF0123";
    a.text = "POS N47 W008 FL350 ETA 1432 FUEL 45.2";
    a.blockCheck = true;
    return a;
}

// Five bursts, dispatched in this order each iteration: a squitter, a downlink with a performance
// HFNPDU and the ACARS message, an uplink with a log-on confirm and the ACARS message, a downlink
// log-on request, and a downlink with numbered data and a frequency HFNPDU.
std::vector<Bytes> BurstMix() {
    pdu::SquitterFields squitter;
    squitter.groundStationId = 7;
    squitter.utcSync = 1;
    squitter.frameIndex = 1000;
    squitter.frameOffset = 2;
    squitter.frequencies = 0x13;
    squitter.ackCodes[0] = 0x12A;
    squitter.slotAssignments = {0, 254, 255, 0x2A, 0, 0, 0, 0, 0, 0, 0x2A, 254};
    pdu::PerformanceFields performance;
    performance.flightId = "AFR123";
    performance.position = {0x1B4E8, 0xFE000, 21600};
    performance.stationId = 7;
    const pdu::AcarsFields acars = AcarsMessage();
    // Every unnumbered payload in the mix is wrapped by BuildLpdu with the same first argument,
    // 0x0D.
    const auto unnumbered = [](const Bytes& hfnpdu) { return pdu::BuildLpdu(0x0D, hfnpdu); };
    return {
        pdu::BuildSquitter(squitter),
        pdu::BuildDownlinkMpdu({7, 1, 0x2A, 0x85, 3, 5, 0x81}, {unnumbered(pdu::BuildPerformanceHfnpdu(performance)),
                                                                unnumbered(pdu::BuildAcarsHfnpdu(acars, true))}),
        pdu::BuildUplinkMpdu(7, 1,
                             {{255, 3, {pdu::BuildLogonConfirm(0x9F, 0xA1F3C, 0x2B, 4, 2, 0)}},
                              {0x2A, 3, {unnumbered(pdu::BuildAcarsHfnpdu(acars, false))}}}),
        pdu::BuildDownlinkMpdu({7, 1, 0x2B, 0x05, 3, 5, 0x81}, {pdu::BuildLogonRequest(0x8F, 0xA1F3C)}),
        pdu::BuildDownlinkMpdu({7, 1, 0x2A, 0x05, 3, 5, 0x81},
                               {pdu::BuildNumberedData(0x02, 1, 3, Bytes(60, 0x41)),
                                unnumbered(pdu::BuildFrequencyHfnpdu("AFR123", nullptr, {{7, 1, 0x3, 0x2}, {5, 0, 0x1, 0x1}}))}),
    };
}

// Record port that formats each burst's records as JSON lines and only sums their lengths, so the
// JSON formatting is timed without storing its output; bytes is passed to DoNotOptimize after the
// loop so the formatting cannot be dropped.
class JsonLines : public protocol::RecordPort {
public:
    void PublishBurst(const protocol::BurstRecords& records) override {
        protocol::JsonBurstContext context;
        context.appVersion = "bench";
        for (const std::string& line : protocol::FormatJsonLines(records, context)) bytes += line.size();
    }
    std::size_t bytes = 0;
};

void DecodeBursts(benchmark::State& state, bool json) {
    protocol::NullWindowPort window;
    protocol::NullLogPort log;
    protocol::NullFeedPort feed;
    protocol::Decoder decoder(window, log, feed);
    // Each entry of kDisplayOptionNames holds a member pointer into the decoder's options, so this
    // turns on every option the table lists.
    for (const protocol::DisplayOptionName& option : protocol::kDisplayOptionNames) decoder.Options().*option.flag = true;
    JsonLines lines;
    kavrik::program::FanOut fanOut(decoder, window, log, feed);
    // Only the JSON case gets a record port; in the text case the fan-out has none to publish
    // records to.
    if (json) fanOut.SetRecordPort(&lines);
    // The preamble report and burst slot are set once, before timing, and stay the same for every
    // burst dispatched in the loop.
    fanOut.ReportPreamble(kavrik::modem::MakePreambleReport(2, 1, 0.01f, 120));
    fanOut.SetBurstSlot(4);
    const std::vector<Bytes> bursts = BurstMix();
    for (auto _ : state) {
        for (const Bytes& burst : bursts) fanOut.DispatchFrame(burst);
        // Keeps the window text from growing to its limit, where every flush copies 80000 bytes.
        decoder.ClearWindowText();
    }
    // Items are bursts, five per iteration, so the reported rate is bursts per second.
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(bursts.size()));
    benchmark::DoNotOptimize(lines.bytes);
}

void BM_DecodeText(benchmark::State& state) { DecodeBursts(state, false); }
void BM_DecodeTextAndJson(benchmark::State& state) { DecodeBursts(state, true); }

BENCHMARK(BM_DecodeText);
BENCHMARK(BM_DecodeTextAndJson);

}  // namespace

BENCHMARK_MAIN();
