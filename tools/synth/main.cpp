// kavrik-synth: writes HFDL test bursts to a WAV file (see --help).
#include <cstdio>
#include <exception>
#include <string_view>
#include <vector>

#include "tools/synth/command_line.h"
#include "tools/synth/session.h"
#include "tools/synth/signal_constants.h"
#include "tools/synth/traffic.h"
#include "tools/synth/wav_writer.h"

int main(int argc, char** argv) {
    using namespace kavrik::synth;
    // The arguments after the program name, held as string_views into argv without copying.
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    CommandLine cl;
    std::vector<BurstRequest> bursts;
    try {
        cl = ParseCommandLine(args);
        if (cl.help) {
            std::fputs(UsageText().c_str(), stdout);
            return 0;
        }
        // Bursts are planned inside this try, so a payload that does not fit its mode is reported
        // as a usage error. Traffic mode skips planning.
        if (!cl.traffic) bursts = PlanBursts(cl);
    } catch (const UsageError& e) {
        std::fprintf(stderr, "kavrik-synth: %s\n(try kavrik-synth --help)\n", e.what());
        // A bad command line exits with status 2, distinct from status 1 for failures while
        // rendering or writing.
        return 2;
    }

    // Traffic mode uses only the frame count, the ACARS flag and the seed; the modes, offsets,
    // payloads, channel and synthesis options are not passed on.
    if (cl.traffic) {
        try {
            TrafficOptions options;
            options.frames = cl.trafficFrames;
            options.acarsBlockCheck = cl.acarsBlockCheck;
            const TrafficAudio traffic = RenderTraffic(PlanTraffic(options, cl.seed), cl.seed);
            WriteWav16(cl.out, traffic.audio);
            // Report lines go to stdout and status messages to stderr, so the report can be
            // captured on its own.
            for (const std::string& line : traffic.summary) std::printf("%s\n", line.c_str());
            std::fprintf(stderr, "kavrik-synth: wrote %s: %zu samples (%.3f s)\n", cl.out.c_str(), traffic.audio.size(),
                         static_cast<double>(traffic.audio.size()) / kSampleRateHz);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "kavrik-synth: %s\n", e.what());
            return 1;
        }
        return 0;
    }

    try {
        Session session(cl.synthesis, cl.channel, cl.seed);
        // Each request is moved into the session; the planned vector is not read afterwards.
        for (BurstRequest& b : bursts) session.AddBurst(std::move(b));
        const SynthesisResult result = session.Render();
        WriteWav16(cl.out, result.audio);
        for (std::size_t i = 0; i < result.bursts.size(); ++i)
            std::printf("%s\n", FormatBurstSummary(static_cast<int>(i + 1), result.bursts[i]).c_str());
        std::fprintf(stderr, "kavrik-synth: wrote %s: %zu samples (%.3f s)", cl.out.c_str(), result.audio.size(),
                     static_cast<double>(result.audio.size()) / kSampleRateHz);
        // The clip count joins the same stderr line only when some samples clipped; the newline
        // follows either way.
        if (result.clippedSamples > 0) std::fprintf(stderr, ", %zu samples clipped", result.clippedSamples);
        std::fprintf(stderr, "\n");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kavrik-synth: %s\n", e.what());
        return 1;
    }
    return 0;
}
