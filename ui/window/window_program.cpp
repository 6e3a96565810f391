#include "window_program.h"

#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "decoder_window_logic.h"
#include "platform/dialog/qt_message_boxes.h"
#include "program_icon.h"
#include "ui/map/map_sources.h"
#include "ui/map/map_view.h"
#include "work_folder.h"

namespace kavrik::window {

namespace {

program::ProgramOptions Paced(program::ProgramOptions options) {
    options.paced = !options.fast;
    return options;
}

// The signal handler only writes a byte; the event loop reads it and stops the program.
int signalPipe[2] = {-1, -1};

void OnStopSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(signalPipe[1], &byte, 1);
}

}  // namespace

WindowProgram::WindowProgram(program::ProgramOptions options, platform::MessageBoxes& boxes,
                             std::unique_ptr<modem::AudioDevice> device)
    : boxes_(boxes),
      endProgram_([] { QCoreApplication::exit(0); }),
      window_(boxes),
      program_(Paced(std::move(options)), stdout, stderr, std::move(device), &window_),
      maps_([](std::string_view line) { std::fprintf(stderr, "kavrik: %.*s\n", static_cast<int>(line.size()), line.data()); }),
      atlas_(
          program_.Decoder().Aircraft(), [this] { return maps_.Make(); }, boxes_) {
    protocol::Decoder& decoder = program_.Decoder();
    maps_.SetStationSource([this, &decoder] {
        return ui::StationMarksOf(decoder.Stations().StoredTable(), decoder.Stations().Names(), maps_.HeardStation());
    });
    maps_.SetDetailsSource(
        [&decoder](const ui::MapPoint& point) { return ui::AircraftDetailsOf(decoder.Aircraft().Entries(), point); });
    atlas_.onMapClosedByUser = [this] { window_.UncheckDxAtlas(); };
    maps_.SetIcon(ProgramIcon());
    maps_.SetPlacer([this](QWidget& map, QSize asked) {
        window_.PlaceCompanion(map, QStringLiteral("map"), ui::WorldShapedSize(asked.width()));
    });
    window_.UseSettings(&settings_);

    DecoderWindow::Receiver receiver;
    receiver.decoder = &program_.Decoder();
    receiver.receiverStop = [this] { program_.ReceiverStop(); };
    receiver.endProgram = [this] {
        if (endProgram_) endProgram_();
    };
    receiver.publishedSlot = [this] { return program_.PublishedSlot(); };
    receiver.atlasStart = [this] { return atlas_.AtlasStart(); };
    receiver.atlasStop = [this] { atlas_.AtlasStop(); };
    receiver.refreshMap = [this] { atlas_.RefreshChangedAircraft(); };
    receiver.squitterShown = [this](const protocol::SquitterRecord& record) { maps_.SetHeardStation(record.groundStationId); };
    window_.Attach(std::move(receiver));

    program::ReceiverProgram::WindowHooks hooks;
    // The sound card's message: a warning box with no owner, once the event loop runs.
    hooks.deviceWarning = [this](const std::string& warning) {
        QMetaObject::invokeMethod(
            &window_, [this, warning] { boxes_.Show(nullptr, kProgramName, warning, platform::MessageIcon::Warning); },
            Qt::QueuedConnection);
    };
    // Timer 4: the feed's work, then the map refresh; at the receiver's stop the map is let go
    // right after the system table is saved.
    hooks.afterFeedTimer = [this] { atlas_.RefreshChangedAircraft(); };
    hooks.releaseMap = [this] {
        if (atlas_.Linked()) atlas_.AtlasStop();
    };
    program_.SetWindowHooks(std::move(hooks));
}

WindowProgram::~WindowProgram() { program_.ReceiverStop(); }

std::string WindowProgram::OpenInput() { return program_.OpenInput(); }

void WindowProgram::Start(std::function<void()> ended) {
    window_.show();
    if (QGuiApplication::platformName() != QLatin1String("offscreen")) window_.raise();
    window_.activateWindow();
    window_.ShowRestoredWindows();
    program_.ReceiverStart([this, ended = std::move(ended)] {
        if (ended) ended();
        window_.ShowEndOfRecording();
    });
}

void WindowProgram::StopWithoutAsking() {
    program_.ReceiverStop();
    if (endProgram_) endProgram_();
}

int RunWindowProgram(int argc, char** argv, program::ProgramOptions options) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("kavrik"));
    QApplication::setDesktopFileName(QStringLiteral("kavrik"));
    platform::QtMessageBoxes boxes;
    // As headless: an installation folder the user cannot write gives way to the user's own.
    WindowProgram program(program::WithUsableWorkFolder(std::move(options)), boxes);
    if (const std::string error = program.OpenInput(); !error.empty()) {
        std::fprintf(stderr, "kavrik: %s\n", error.c_str());
        return 2;
    }

    // A session that ends (logout, kill) stops the decoder without asking, saving the system
    // table as at every exit.
    std::unique_ptr<QSocketNotifier> stopSignal;
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) == 0) {
        stopSignal = std::make_unique<QSocketNotifier>(signalPipe[0], QSocketNotifier::Read);
        QObject::connect(stopSignal.get(), &QSocketNotifier::activated, [&] {
            char byte = 0;
            while (::read(signalPipe[0], &byte, 1) > 0) {}
            program.StopWithoutAsking();
        });
        std::signal(SIGINT, OnStopSignal);
        std::signal(SIGTERM, OnStopSignal);
    }

    program.Start();
    return app.exec();
}

}  // namespace kavrik::window
