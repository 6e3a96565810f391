// kavrik: the HFDL decoder. Parses the options, builds the program, runs the event loop.
#include <QCoreApplication>
#include <QTimer>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/audio/portaudio_device.h"
#include "program_options.h"
#include "receiver_program.h"
#include "window_launch.h"
#include "work_folder.h"

namespace {

std::atomic<bool> stopRequested{false};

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

    QCoreApplication app(argc, argv);
    kavrik::program::ReceiverProgram program(kavrik::program::WithUsableWorkFolder(options), stdout, stderr);
    if (const std::string error = program.OpenInput(); !error.empty()) {
        std::fprintf(stderr, "kavrik: %s\n", error.c_str());
        return 2;
    }

    std::signal(SIGINT, [](int) { stopRequested = true; });
    std::signal(SIGTERM, [](int) { stopRequested = true; });
    QTimer signalPoll;
    QObject::connect(&signalPoll, &QTimer::timeout, [&] {
        if (!stopRequested) return;
        program.ReceiverStop();
        app.exit(0);
    });
    signalPoll.start(50);

    program.ReceiverStart([&] {
        program.ReceiverStop();
        app.exit(0);
    });
    return app.exec();
}
