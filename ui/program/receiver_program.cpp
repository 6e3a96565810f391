#include "receiver_program.h"

#include <unistd.h>

#include <chrono>
#include <ctime>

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
    if (!options_.outputs.empty()) {
        std::vector<std::unique_ptr<json::LineSink>> sinks;
        for (const std::string& text : options_.outputs) {
            std::string error;
            const auto spec = json::ParseOutputSpec(text, error);
            auto sink = spec ? json::OpenSink(*spec, error) : nullptr;
            if (!sink) return error;
            sinks.push_back(std::move(sink));
        }
        jsonOutput_ = std::make_unique<json::RecordOutput>(std::move(sinks), [this] { return JsonContext(); });
        decoder_.SetRecordPort(jsonOutput_.get());
    }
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
    receiver_ = std::make_unique<modem::Receiver>(decoder_);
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
            if (jsonOutput_) levels_.Observe(block);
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
        if (jsonOutput_) levels_.Observe(block);
        receiver_->ProcessBlock(block);
        audioTimers_->OnBlock();
        const std::int64_t n = blocks_.fetch_add(1, std::memory_order_relaxed) + 1;
        if (progress_ && n % 400 == 0) ShowProgress(false);
    }
    if (progress_) ShowProgress(true);
    if (finished && !stopSource_) QMetaObject::invokeMethod(&ageTimer_, std::move(finished), Qt::QueuedConnection);
}

protocol::JsonBurstContext ReceiverProgram::JsonContext() const {
    protocol::JsonBurstContext c;
    c.appVersion = KAVRIK_VERSION;
    c.frequencyHz = options_.frequencyKhz * 1000;
    c.signalDbfs = levels_.SignalDbfs();
    c.noiseDbfs = levels_.NoiseDbfs();
    std::int64_t micros = 0;
    if (options_.fixedClock) {
        // The pinned clock plus the audio's own time up to the end of the block being decoded,
        // so that the lines of a recording are the same on every run.
        const protocol::CalendarTime& t = *options_.fixedClock;
        std::tm tm{};
        tm.tm_year = t.year - 1900;
        tm.tm_mon = t.month - 1;
        tm.tm_mday = t.day;
        tm.tm_hour = t.hour;
        tm.tm_min = t.minute;
        tm.tm_sec = t.second;
        const std::int64_t samples = (blocks_.load(std::memory_order_relaxed) + 1) * modem::kBlockSamples;
        micros = static_cast<std::int64_t>(timegm(&tm)) * 1000000 + samples * 1000000 / modem::kSampleRate;
    } else {
        micros = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    }
    c.seconds = micros / 1000000;
    c.microseconds = micros % 1000000;
    return c;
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
