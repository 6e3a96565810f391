/*
 * Turns the command line into either the options for a run or an exit status, printing the answers
 * to --help, --version and --list-devices itself. It also hooks a stop-signal descriptor into the
 * Qt event loop.
 */
#include "program_start.h"

#include <cstdio>
#include <string>
#include <vector>

#include "platform/audio/portaudio_device.h"
#include "platform/iq/soapy_source.h"

namespace kavrik::program {

CommandLineStart ReadCommandLine(int argc, char** argv) {
    // argv[0] is the program's name and is left out of the parsed arguments.
    const std::vector<std::string> args(argv + 1, argv + argc);
    auto parsed = ParseCommandLine(args);
    if (!parsed.options) {
        std::fprintf(stderr, "kavrik: %s\n", parsed.error.c_str());
        return {std::nullopt, 2};
    }
    const ProgramOptions& options = *parsed.options;
    if (options.help) {
        std::fputs(HelpText().c_str(), stdout);
        // No options with status 0 tells the caller to end successfully without running.
        return {};
    }
    if (options.version) {
        std::printf("kavrik %s\n", KAVRIK_VERSION);
        return {};
    }
    if (options.listDevices) {
        const int status = platform::PrintInputDevices("kavrik");
        std::string error;
        const auto devices = iq::ListSoapyDevices(error);
        // The sound cards are listed whatever SoapySDR says.
        if (!error.empty()) {
            std::fprintf(stderr, "kavrik: %s\n", error.c_str());
            // A SoapySDR failure is reported, but the exit status stays the one from listing the
            // sound cards.
            return {std::nullopt, status};
        }
        std::printf("SoapySDR devices (--soapysdr):\n");
        if (devices.empty()) std::printf("  none\n");
        for (const std::string& d : devices) std::printf("  %s\n", d.c_str());
        std::fflush(stdout);
        return {std::nullopt, status};
    }
    return {std::move(parsed.options), 0};
}

std::unique_ptr<QSocketNotifier> OnStopSignal(const platform::SignalStop& signals, std::function<void()> stop) {
    auto notifier = std::make_unique<QSocketNotifier>(signals.Fd(), QSocketNotifier::Read);
    QSocketNotifier* self = notifier.get();
    QObject::connect(self, &QSocketNotifier::activated, [self, stop = std::move(stop)] {
        // The notifier is disabled before `stop` is called, so it does not fire again if the
        // descriptor stays readable, and `stop` runs only once.
        self->setEnabled(false);
        stop();
    });
    return notifier;
}

}  // namespace kavrik::program
