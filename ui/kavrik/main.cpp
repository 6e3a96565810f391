// kavrik: the HFDL decoder. Parses the options, builds the program, runs the event loop.
#include <QCoreApplication>
#include <QSocketNotifier>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/audio/portaudio_device.h"
#include "platform/io/signal_stop.h"
#include "platform/io/standard_descriptors.h"
#include "program_options.h"
#include "receiver_program.h"
#include "window_launch.h"
#include "work_folder.h"

namespace {

int ListDevices() {
    std::string error;
    const auto devices = kavrik::platform::ListInputDevices(error);
    if (!error.empty()) {
        std::fprintf(stderr, "kavrik: %s\n", error.c_str());
        return 1;
    }
    if (devices.empty()) std::printf("no input devices\n");
    for (const auto& d : devices)
        std::printf("%3d %s %s (%s, %.0f samples/s)\n", d.index, d.isDefault ? "*" : " ", d.name.c_str(), d.hostApi.c_str(),
                    d.defaultRate);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const auto closed = kavrik::platform::ReserveStandardDescriptors();
    const std::vector<std::string> args(argv + 1, argv + argc);
    const auto parsed = kavrik::program::ParseCommandLine(args);
    if (!parsed.options) {
        std::fprintf(stderr, "kavrik: %s\n", parsed.error.c_str());
        return 2;
    }
    const auto& options = *parsed.options;
    if (options.help) {
        std::fputs(kavrik::program::HelpText().c_str(), stdout);
        return 0;
    }
    if (options.version) {
        std::printf("kavrik %s\n", KAVRIK_VERSION);
        return 0;
    }
    if (options.listDevices) return ListDevices();
    if (!options.headless && kavrik::program::DisplayAvailable()) kavrik::program::ExecWindowProgram(argv, stderr);

    if (closed.output) {
        std::fprintf(stderr, "kavrik: standard output is closed: the decoded text would be lost\n");
        return 2;
    }
    if (closed.input && options.input == "-") {
        std::fprintf(stderr, "kavrik: standard input is closed: no audio to read\n");
        return 2;
    }
    // A folder that is not there is a mistake to point out, not one to stand in for.
    if (const std::string problem = kavrik::program::WorkFolderProblem(options.workdir); !problem.empty()) {
        std::fprintf(stderr, "kavrik: %s\n", problem.c_str());
        return 2;
    }

    QCoreApplication app(argc, argv);
    kavrik::program::ReceiverProgram program(kavrik::program::WithUsableWorkFolder(options), stdout, stderr);
    // SIGINT, SIGTERM and SIGHUP cut every blocked read and write short at once (even while the
    // input is being opened) and end the run here, on the main thread, with status 0.
    kavrik::platform::SignalStop signals;
    signals.AlsoWake(program.CancelPipe());
    if (const std::string error = program.OpenInput(); !error.empty()) {
        if (signals.Signal() != 0) return 0;
        std::fprintf(stderr, "kavrik: %s\n", error.c_str());
        return 2;
    }
    QSocketNotifier signalNotifier(signals.Fd(), QSocketNotifier::Read);
    QObject::connect(&signalNotifier, &QSocketNotifier::activated, [&] {
        signalNotifier.setEnabled(false);
        program.ReceiverStop();
        app.exit(0);
    });

    program.ReceiverStart([&] {
        program.ReceiverStop();
        app.exit(program.ExitStatus());
    });
    return app.exec();
}
