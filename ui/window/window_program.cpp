#include "window_program.h"

#include <QApplication>

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "decoder_window_logic.h"
#include "platform/dialog/qt_message_boxes.h"
#include "platform/io/display_check.h"
#include "platform/io/signal_stop.h"
#include "program_icon.h"
#include "program_start.h"
#include "ui/map/map_sources.h"
#include "ui/map/map_view.h"
#include "work_folder.h"

namespace kavrik::window {

namespace {

program::ProgramOptions Paced(program::ProgramOptions options) {
    options.paced = !options.fast;
    return options;
}

// The toolkit ends the process with exit() from inside the event loop when the connection to
// the display breaks (the X server went away). The system table is saved on that way out too:
// an exit handler, the only place that still runs, finds the program through this while the
// loop runs. Only the save is done there: the receiver's threads and the windows are left to
// the exit that is under way.
class DisplayLossSave {
public:
    explicit DisplayLossSave(WindowProgram& program) {
        static const bool registered = std::atexit(&DisplayLossSave::OnExit) == 0;
        if (registered) watched_.store(&program);
    }
    ~DisplayLossSave() { watched_.store(nullptr); }
    DisplayLossSave(const DisplayLossSave&) = delete;
    DisplayLossSave& operator=(const DisplayLossSave&) = delete;

private:
    static void OnExit() {
        if (WindowProgram* program = watched_.exchange(nullptr)) program->SaveAtLostDisplay();
    }
    static inline std::atomic<WindowProgram*> watched_{nullptr};
};

}  // namespace

WindowProgram::WindowProgram(program::ProgramOptions options, platform::MessageBoxes& boxes,
                             std::unique_ptr<modem::AudioDevice> device)
    : boxes_(boxes),
      endProgram_([] { QCoreApplication::exit(0); }),
      window_(boxes),
      configs_(program::ConfigFolderOf(options)),
      program_(Paced(std::move(options)), stdout, stderr, std::move(device), &window_),
      maps_([](std::string_view line) { std::fprintf(stderr, "kavrik: %.*s\n", static_cast<int>(line.size()), line.data()); }),
      atlas_(
          program_.Decoder().Aircraft(), [this] { return maps_.Make(); }, boxes_) {
    protocol::Decoder& decoder = program_.Decoder();
    maps_.SetStationSource([this, &decoder] {
        return map::StationMarksOf(decoder.Stations().StoredTable(), decoder.Stations().Names(), maps_.HeardStation());
    });
    maps_.SetDetailsSource(
        [&decoder](const map::MapPoint& point) { return map::AircraftDetailsOf(decoder.Aircraft().Entries(), point); });
    atlas_.onMapClosedByUser = [this] { window_.UncheckDxAtlas(); };
    maps_.SetIcon(ProgramIcon());
    maps_.SetPlacer([this](QWidget& map, QSize asked) {
        window_.PlaceCompanion(map, QStringLiteral("map"), map::WorldShapedSize(asked.width()));
    });
    window_.UseSettings(&settings_);
    if (!program_.ChannelsHz().empty()) {
        DecoderWindow::Channels channels;
        channels.hz = program_.ChannelsHz();
        channels.show = [this](int channel) { program_.ShowChannel(channel); };
        channels.counters = [this](int channel) -> const program::ChannelCounters& { return program_.Counters(channel); };
        window_.ShowChannels(std::move(channels));
    }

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
    hooks.spectrum = [this](const modem::SampleBlock& block) { window_.PostSpectrumUpdate(block); };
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

void WindowProgram::SaveAtLostDisplay() {
    std::string failure;
    const bool saved = program_.Decoder().SaveStationData(configs_, &failure);
    std::fprintf(stderr, "kavrik: the connection to the display was lost; %s\n",
                 saved ? "the system table is saved" : ("the system table is not saved: " + failure).c_str());
    std::fflush(stderr);
}

int RunWindowProgram(int argc, char** argv, program::ProgramOptions options) {
    // kavrik checks the display before it starts us; started on our own, we check it here.
    platform::DisplayCheck display = platform::CheckDisplay();
    if (display.outcome != platform::DisplayCheck::Outcome::Usable) {
        std::fprintf(stderr, "kavrik: %s; kavrik --headless decodes without a window\n",
                     display.outcome == platform::DisplayCheck::Outcome::None ? "no display is named" : display.problem.c_str());
        return 2;
    }
    platform::UseDisplayPlatform(display);
    QApplication app(argc, argv);
    display.connection.reset();  // the toolkit has its own now
    QApplication::setApplicationName(QStringLiteral("kavrik"));
    QApplication::setDesktopFileName(QStringLiteral("kavrik"));
    platform::QtMessageBoxes boxes;
    // As headless: an installation folder the user cannot write gives way to the user's own.
    WindowProgram program(program::WithUsableWorkFolder(std::move(options)), boxes);
    // A session that ends (logout, hang-up, kill) stops the decoder without asking, saving the
    // system table as at every exit; the signal cuts a blocked open of the input short too.
    platform::SignalStop signals;
    signals.AlsoWake(program.Program().CancelPipe());
    if (const std::string error = program.OpenInput(); !error.empty()) {
        if (signals.Signal() != 0) return 0;
        std::fprintf(stderr, "kavrik: %s\n", error.c_str());
        return 2;
    }
    const auto stopSignal = program::OnStopSignal(signals, [&] { program.StopWithoutAsking(); });
    // From the first window on, the display may go away at any moment.
    const DisplayLossSave lossSave(program);

    program.Start();
    return app.exec();
}

}  // namespace kavrik::window
