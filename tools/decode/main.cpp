// kavrik-decode: runs audio through the receive chain and prints each acquired burst: its
// preamble report and its bytes in hex and text. The bytes are printed as the modem hands
// them over; no CRC is checked here.
//
//   kavrik-decode [--receiver exact|enhanced] [--channel N] RECORDING    any file, any rate
//   kavrik-decode [--receiver exact|enhanced] --live [--device NAME|N]   the sound card
//   kavrik-decode --list-devices
#include <poll.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <span>
#include <string>

#include "modem/burst_mode.h"
#include "modem/capture.h"
#include "modem/receiver_settings.h"
#include "platform/audio/portaudio_device.h"
#include "platform/audio/recording_reader.h"
#include "platform/io/signal_stop.h"
#include "protocol/frame_judge.h"

namespace {

using kavrik::modem::kBurstModes;

// Prints the modem's events as they arrive. blocks_ counts spectrum updates, one for each sample
// block, and serves as the clock at 0.025 s a block, so 120 blocks print as "3.000 s".
class PrintingEvents : public kavrik::modem::NullModemEvents {
public:
    void ReportPreamble(const kavrik::modem::PreambleReport& r) override {
        std::printf("%8.3f s  Preamble %s FREQ ERR %f Hz Errors %d\n", static_cast<double>(blocks_) * 0.025,
                    std::string(kBurstModes[static_cast<std::size_t>(r.mode)].text).c_str(), r.frequencyErrorHz, r.errors);
    }
    // Prints the bytes in rows of 16: hex columns, padded with blanks on a short last row so the
    // text column lines up, then each printable byte as itself and any other as '.'. For example,
    // 20 bytes give a full row and a row of 4 hex values and 12 blanks. The flush makes each burst
    // appear at once when the output goes to a pipe.
    bool DispatchFrame(std::span<const std::uint8_t> bytes) override {
        std::printf("          %zu bytes:\n", bytes.size());
        for (std::size_t row = 0; row < bytes.size(); row += 16) {
            std::printf("          ");
            for (std::size_t i = row; i < row + 16; ++i) {
                if (i < bytes.size())
                    std::printf("%02x ", bytes[i]);
                else
                    std::printf("   ");
            }
            std::printf(" ");
            for (std::size_t i = row; i < row + 16 && i < bytes.size(); ++i)
                std::printf("%c", std::isprint(bytes[i]) ? static_cast<char>(bytes[i]) : '.');
            std::printf("\n");
        }
        std::fflush(stdout);
        ++bursts_;
        return false;
    }
    void PostSpectrumUpdate(const kavrik::modem::SampleBlock&) override { ++blocks_; }

    int bursts() const { return bursts_; }
    long blocks() const { return blocks_; }

private:
    long blocks_ = 0;
    int bursts_ = 0;
};

// Help asked for goes to stdout with status 0, and a usage error goes to stderr. Returning the
// status lets callers write `return Usage(n)`.
int Usage(int status) {
    std::fprintf(status == 0 ? stdout : stderr,
                 "usage: kavrik-decode [--receiver exact|enhanced] [--channel N] RECORDING\n"
                 "       kavrik-decode [--receiver exact|enhanced] --live [--device NAME|INDEX]\n"
                 "       kavrik-decode --list-devices\n"
                 "Decodes HFDL bursts in receiver audio and prints them. Recordings may be in any format and\n"
                 "sample rate libsndfile reads; --channel picks a channel of a multi-channel file (1 = first).\n"
                 "--live listens to the sound card (default input, or the named or numbered device) until\n"
                 "interrupted. --receiver enhanced decodes weaker and fading bursts (default: exact).\n");
    return status;
}

// `channel` is zero-based here. Fixed-size blocks are read until NextBlock returns false, and each
// is converted and fed to the receiver in order. The only failure is a recording that cannot be
// opened.
int DecodeRecording(const std::string& path, int channel, const kavrik::modem::ReceiverSettings& settings) {
    std::string error;
    auto reader = kavrik::platform::RecordingReader::Open(path, channel, error);
    if (!reader) {
        std::fprintf(stderr, "kavrik-decode: %s\n", error.c_str());
        return 1;
    }
    PrintingEvents events;
    const kavrik::protocol::LinkFrameJudge judge;
    auto receiver = kavrik::modem::MakeReceiver(events, judge, settings);
    std::array<std::int16_t, kavrik::modem::kBlockSamples> pcm{};
    kavrik::modem::SampleBlock block;
    while (reader->NextBlock(pcm)) {
        kavrik::modem::ConvertBlock(pcm, block);
        receiver->ProcessBlock(block);
    }
    std::printf("%d bursts in %.1f s of audio\n", events.bursts(), static_cast<double>(events.blocks()) * 0.025);
    return 0;
}

int DecodeLive(const std::string& device, const kavrik::modem::ReceiverSettings& settings) {
    PrintingEvents events;
    const kavrik::protocol::LinkFrameJudge judge;
    auto receiver = kavrik::modem::MakeReceiver(events, judge, settings);
    kavrik::platform::PortAudioDevice sound(device);
    kavrik::modem::Capture capture(
        sound, [&](const kavrik::modem::SampleBlock& b) { receiver->ProcessBlock(b); },
        [](const std::string& warning) { std::fprintf(stderr, "%s\n", warning.c_str()); });
    // SIGINT, SIGTERM or SIGHUP ends the listening; a second one ends the program at once. A
    // standard output that fails (its reader gone: SIGPIPE is ignored meanwhile) ends it too.
    const kavrik::platform::SignalStop signals;
    // If the device does not open, no listening line is printed, but the loop below still runs
    // until a signal arrives.
    const bool open = capture.CaptureStart();
    if (open) std::fprintf(stderr, "Listening (device rate %.0f samples/s); Ctrl-C ends.\n", sound.DeviceRate());
    std::int64_t lostReported = 0;
    // poll wakes at once on a signal, or every 200 ms, so that a change in lost blocks is
    // reported; an unchanged count is not repeated.
    while (signals.Signal() == 0 && std::ferror(stdout) == 0) {
        pollfd watch{signals.Fd(), POLLIN, 0};
        ::poll(&watch, 1, 200);
        const std::int64_t lost = capture.BlocksLost();
        if (lost != lostReported) {
            std::fprintf(stderr, "%lld blocks of audio lost: decoding fell behind\n", static_cast<long long>(lost));
            lostReported = lost;
        }
    }
    // Capture is stopped before the totals are read, so the counts are final.
    capture.CaptureStop();
    std::fprintf(stderr, "%d bursts in %.1f s of audio, %lld blocks lost\n", events.bursts(),
                 static_cast<double>(capture.BlocksProcessed()) * 0.025, static_cast<long long>(capture.BlocksLost()));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string path, device;
    int channel = 1;
    bool live = false;
    kavrik::modem::ReceiverSettings settings;
    // --help and --list-devices act as soon as they are reached. An option whose value is missing,
    // an unknown dash argument, or a second recording all end in Usage(2).
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help") return Usage(0);
        if (arg == "--list-devices") return kavrik::platform::PrintInputDevices("kavrik-decode");
        if (arg == "--live") {
            live = true;
        } else if (arg == "--device" && i + 1 < argc) {
            device = argv[++i];
        } else if (arg == "--receiver" && i + 1 < argc) {
            const auto kind = kavrik::modem::ParseReceiverKind(argv[++i]);
            if (!kind) return Usage(2);
            settings.kind = *kind;
        } else if (arg == "--channel" && i + 1 < argc) {
            char* end = nullptr;
            channel = static_cast<int>(std::strtol(argv[++i], &end, 10));
            // The whole argument must be a number of 1 or more; "2x" or "0" is rejected.
            if (*end != '\0' || channel < 1) return Usage(2);
        } else if (!arg.empty() && arg[0] != '-' && path.empty()) {
            path = arg;
        } else {
            return Usage(2);
        }
    }
    // Exactly one source is required: both --live and a recording, or neither, is a usage error.
    if (live == !path.empty()) return Usage(2);
    // The channel given on the command line is 1-based; the reader takes it 0-based.
    return live ? DecodeLive(device, settings) : DecodeRecording(path, channel - 1, settings);
}
