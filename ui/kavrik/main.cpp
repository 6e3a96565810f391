// kavrik: the HFDL decoder. Parses the options, builds the program, runs the event loop.
#include <QCoreApplication>

#include <cstdio>
#include <string>

#include "platform/io/signal_stop.h"
#include "platform/io/standard_descriptors.h"
#include "program_start.h"
#include "receiver_program.h"
#include "window_launch.h"
#include "work_folder.h"

int main(int argc, char** argv) {
    const auto closed = kavrik::platform::ReserveStandardDescriptors();
    const auto start = kavrik::program::ReadCommandLine(argc, argv);
    if (!start.options) return start.status;
    const auto& options = *start.options;
    if (!options.headless) kavrik::program::ExecWindowProgramWithDisplay(argv, stderr);

    if (closed.output) {
        std::fprintf(stderr, "kavrik: standard output is closed: the decoded text would be lost\n");
        return 2;
    }
    if (closed.input && (options.input == "-" || options.iqFile == "-")) {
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
    const auto stopSignal = kavrik::program::OnStopSignal(signals, [&] {
        program.ReceiverStop();
        app.exit(0);
    });

    program.ReceiverStart([&] {
        program.ReceiverStop();
        app.exit(program.ExitStatus());
    });
    return app.exec();
}
