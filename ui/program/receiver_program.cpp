#include "receiver_program.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QMetaObject>

#include "platform/audio/portaudio_device.h"

namespace kavrik::program {

ReceiverProgram::ReceiverProgram(ProgramOptions options, std::FILE* out, std::FILE* err, std::unique_ptr<modem::AudioDevice> device)
    : options_(std::move(options)),
      err_(err),
      window_(out, err, options_.status, options_.crlf,
              [this] {
                  if (audioTimers_) {
                      audioTimers_->RestartClockTimer();  // the source thread, between blocks
                  } else {
                      QMetaObject::invokeMethod(&clockTimer_, [this] { clockTimer_.start(1000); }, Qt::QueuedConnection);
                  }
              }),
      clock_(options_.fixedClock ? std::unique_ptr<protocol::WallClock>(
                                       std::make_unique<protocol::FixedWallClock>(*options_.fixedClock, *options_.fixedClock))
                                 : std::make_unique<protocol::SystemWallClock>()),
      decoder_(window_, log_, feed_, *clock_),
      device_(std::move(device)) {
    ApplyShow(options_.show, decoder_.Options());
    decoder_.Options().logToDisk = options_.logToDisk;
    decoder_.Options().airmasterLogs = options_.airmasterLogs;
}

ReceiverProgram::~ReceiverProgram() { ReceiverStop(); }

std::string ReceiverProgram::OpenInput() {
    if (options_.input.empty()) return {};
    if (options_.input == "-") {
        source_ = std::make_unique<RawStreamSource>(STDIN_FILENO, options_.rawRate);
        return {};
    }
    std::string error;
    source_ = OpenRecording(options_.input, options_.channel - 1, error);
    return source_ ? std::string{} : error;
}

void ReceiverProgram::ReceiverStart(std::function<void()> finished) {
    // Station names, system table and settings; the reference tables are built in at compile
    // time and a new receiver starts with its front ends reset.
    decoder_.LoadStationData(options_.workdir);
    log_.files = std::make_unique<ui::LogFiles>(options_.workdir, *clock_, decoder_.Stations().CurrentSettings().airmasterLogPath);
    receiver_ = modem::MakeReceiver(decoder_, options_.receiver);
    running_ = true;
    if (source_) {
        StartSource(std::move(finished));
    } else {
        StartCapture();
    }
    const std::string& configured = decoder_.Stations().CurrentSettings().ddeServiceName;
    dbusFeed_.DdeStart(configured.empty() ? "KAVRIK" : configured);
}

void ReceiverProgram::StartCapture() {
    QObject::connect(&ageTimer_, &QTimer::timeout, [this] { decoder_.AgeAircraft(); });
    QObject::connect(&feedTimer_, &QTimer::timeout, [this] { dbusFeed_.DdePostPending(); });
    QObject::connect(&clockTimer_, &QTimer::timeout, [this] { decoder_.TickSquitterClock(); });
    QObject::connect(&lostTimer_, &QTimer::timeout, [this] {
        const std::int64_t lost = capture_->BlocksLost();
        if (lost == lostReported_) return;
        lostReported_ = lost;
        window_.Notice("Audio lost: " + std::to_string(lost) + " blocks (" + std::to_string(lost * 25) +
                       " ms) since the start; decoding fell behind");
    });
    ageTimer_.start(60000);
    feedTimer_.start(3000);
    lostTimer_.start(1000);

    if (!device_) device_ = std::make_unique<platform::PortAudioDevice>(options_.device);
    capture_ = std::make_unique<modem::Capture>(
        *device_,
        [this](const modem::SampleBlock& block) {
            receiver_->ProcessBlock(block);
            blocks_.fetch_add(1, std::memory_order_relaxed);
        },
        [this](const std::string& warning) { window_.Notice(warning); });
    capture_->CaptureStart();
}

void ReceiverProgram::StartSource(std::function<void()> finished) {
    audioTimers_ = std::make_unique<AudioTimers>(AudioTimers::Handlers{
        [this] { decoder_.AgeAircraft(); },
        // The feed lives on the main thread: its timer's work is handed there (to a member, so
        // that nothing is left to run once the program is gone).
        [this] { QMetaObject::invokeMethod(&feedTimer_, [this] { dbusFeed_.DdePostPending(); }, Qt::QueuedConnection); },
        [this] { decoder_.TickSquitterClock(); },
    });
    progress_ = source_->DurationSeconds() > 60.0 && isatty(fileno(err_)) != 0;
    worker_ = std::thread([this, finished = std::move(finished)]() mutable { RunSource(std::move(finished)); });
}

void ReceiverProgram::RunSource(std::function<void()> finished) {
    PcmBlock pcm{};
    modem::SampleBlock block;
    while (!stopSource_.load(std::memory_order_relaxed) && source_->NextBlock(pcm)) {
        modem::ConvertBlock(pcm, block);
        receiver_->ProcessBlock(block);
        audioTimers_->OnBlock();
        const std::int64_t n = blocks_.fetch_add(1, std::memory_order_relaxed) + 1;
        if (progress_ && n % 400 == 0) ShowProgress(false);
    }
    if (progress_) ShowProgress(true);
    if (finished && !stopSource_) QMetaObject::invokeMethod(&ageTimer_, std::move(finished), Qt::QueuedConnection);
}

void ReceiverProgram::ShowProgress(bool done) {
    const double duration = source_->DurationSeconds();
    const int percent = done ? 100 : static_cast<int>(100.0 * source_->PositionSeconds() / duration);
    if (percent == progressShown_ && !done) return;
    progressShown_ = percent;
    const int at = static_cast<int>(done ? duration : source_->PositionSeconds());
    const int total = static_cast<int>(duration);
    std::fprintf(err_, "\rkavrik: %3d%%  %d:%02d of %d:%02d%s", percent, at / 60, at % 60, total / 60, total % 60, done ? "\n" : "");
    std::fflush(err_);
}

void ReceiverProgram::ReceiverStop() {
    if (!running_) return;
    running_ = false;
    decoder_.SaveStationData(options_.workdir);
    // The map program would be let go here.
    if (capture_) {
        capture_->CaptureStop();
        capture_.reset();
    }
    stopSource_ = true;
    if (source_) source_->Cancel();
    if (worker_.joinable()) worker_.join();
    ageTimer_.stop();
    feedTimer_.stop();
    clockTimer_.stop();
    lostTimer_.stop();
    dbusFeed_.DdeStop();
}

}  // namespace kavrik::program
