#include "receiver_program.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <ctime>

#include <QCoreApplication>
#include <QMetaObject>

#include "platform/audio/portaudio_device.h"
#include "progress_line.h"

namespace kavrik::program {

ReceiverProgram::ReceiverProgram(ProgramOptions options, std::FILE* out, std::FILE* err,
                                 std::unique_ptr<modem::AudioDevice> device, protocol::WindowPort* display)
    : options_(std::move(options)),
      err_(err),
      window_(out, err, options_.status, options_.crlf),
      clock_(options_.fixedClock ? std::unique_ptr<protocol::WallClock>(
                                       std::make_unique<protocol::FixedWallClock>(*options_.fixedClock, *options_.fixedClock))
                                 : std::make_unique<protocol::SystemWallClock>()),
      display_(display),
      decoder_(display_ ? *display_ : window_, log_, feed_, *clock_),
      fanOut_(decoder_, display_ ? *display_ : window_, log_, feed_),
      device_(std::move(device)) {
    fanOut_.SetHandlers({[this] { RestartClockTimer(); },
                         [this](const modem::SampleBlock& block) {
                             if (hooks_.spectrum) hooks_.spectrum(block);
                         }});
    window_.SetWake({cancel_.Fd()});
    window_.SetOutputFailed([this](int error) { OutputFailed(error); });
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
        fanOut_.SetRecordPort(jsonOutput_.get());
    }
    if (options_.input.empty()) return {};
    if (options_.input == "-") {
        struct stat st {};
        if (::fstat(STDIN_FILENO, &st) == 0 && S_ISDIR(st.st_mode))
            return std::string("cannot read standard input: ") + std::strerror(EISDIR);
        source_ = std::make_unique<RawStreamSource>(STDIN_FILENO, options_.rawRate, std::vector<int>{cancel_.Fd()});
        return {};
    }
    std::string reason;
    source_ = OpenRecording(options_.input, options_.channel - 1, reason, {cancel_.Fd()});
    return source_ ? std::string{} : reason;
}

void ReceiverProgram::ReceiverStart(std::function<void()> finished) {
    finished_ = std::move(finished);
    // Station names, system table and settings; the reference tables are built in at compile
    // time and a new receiver starts with its front ends reset.
    for (const std::string& notice : decoder_.LoadStationData(ConfigFolderOf(options_))) Notice(notice);
    log_.files =
        std::make_unique<ui::LogFiles>(LogFolderOf(options_), *clock_, decoder_.Stations().CurrentSettings().airmasterLogPath,
                                       [this](ui::LogFiles::Log log, const std::filesystem::path& file, int error,
                                              const std::string& problem) { LogFailed(log, file, error, problem); });
    receiver_ = modem::MakeReceiver(fanOut_, frameJudge_, options_.receiver);
    running_ = true;
    if (source_) {
        StartSource();
    } else {
        StartCapture();
    }
    const std::string& configured = decoder_.Stations().CurrentSettings().ddeServiceName;
    dbusFeed_.DdeStart(configured.empty() ? "KAVRIK" : configured);
}

void ReceiverProgram::EndRun(int status) {
    int none = 0;
    exitStatus_.compare_exchange_strong(none, status);
    if (ended_.exchange(true)) return;
    stopSource_ = true;
    // Handed to a member, so that nothing is left to run once the program is gone.
    if (finished_) QMetaObject::invokeMethod(&ageTimer_, finished_, Qt::QueuedConnection);
}

void ReceiverProgram::Notice(const std::string& text) {
    window_.Notice(text);
    // With a window the user may not be watching the terminal: the status line says it too.
    if (display_) display_->SetStatusLine(text);
}

void ReceiverProgram::OutputFailed(int error) {
    // A reader that went away (a pager quit, "| head") ends us quietly, as it ends any filter.
    if (error != EPIPE) Notice(std::string("kavrik: cannot write standard output: ") + std::strerror(error));
    EndRun(error == EPIPE ? 128 + SIGPIPE : 1);
}

void ReceiverProgram::LogFailed(ui::LogFiles::Log log, const std::filesystem::path& file, int error, const std::string& problem) {
    const bool daily = log == ui::LogFiles::Log::Daily;
    // Without a logfiles folder nothing is logged, as documented; that is news only to someone
    // who asked for the log (system tables go to the daily log whatever the options say).
    const bool asked = daily ? decoder_.Options().logToDisk : decoder_.Options().airmasterLogs;
    if (error == ENOENT && !asked) return;
    if ((daily ? dailyLogReported_ : airmasterLogReported_).exchange(true)) return;
    Notice(std::string(daily ? "Daily log" : "Airmaster log") + " not written to " + file.lexically_normal().string() + ": " +
           problem);
}

void ReceiverProgram::RestartClockTimer() {
    if (audioTimers_) {
        audioTimers_->RestartClockTimer();  // the source thread, between blocks
    } else {
        QMetaObject::invokeMethod(
            &clockTimer_, [this] { clockTimer_.start(1000); }, Qt::QueuedConnection);
    }
}

void ReceiverProgram::StartCapture() {
    QObject::connect(&ageTimer_, &QTimer::timeout, [this] { decoder_.AgeAircraft(); });
    QObject::connect(&feedTimer_, &QTimer::timeout, [this] {
        dbusFeed_.DdePostPending();
        if (hooks_.afterFeedTimer) hooks_.afterFeedTimer();
    });
    QObject::connect(&clockTimer_, &QTimer::timeout, [this] { decoder_.TickSquitterClock(); });
    QObject::connect(&lostTimer_, &QTimer::timeout, [this] {
        const std::int64_t lost = capture_->BlocksLost();
        if (lost == lostReported_) return;
        lostReported_ = lost;
        Notice("Audio lost: " + std::to_string(lost) + " blocks (" + std::to_string(lost * 25) +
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
        [this](const std::string& warning) {
            if (hooks_.deviceWarning) {
                hooks_.deviceWarning(warning);
            } else {
                window_.Notice(warning);
            }
        });
    capture_->CaptureStart();
}

void ReceiverProgram::StartSource() {
    audioTimers_ = std::make_unique<AudioTimers>(AudioTimers::Handlers{
        [this] { decoder_.AgeAircraft(); },
        // The feed lives on the main thread: its timer's work is handed there (to a member, so
        // that nothing is left to run once the program is gone).
        [this] {
            QMetaObject::invokeMethod(
                &feedTimer_,
                [this] {
                    dbusFeed_.DdePostPending();
                    if (hooks_.afterFeedTimer) hooks_.afterFeedTimer();
                },
                Qt::QueuedConnection);
        },
        [this] { decoder_.TickSquitterClock(); },
    });
    progress_ = source_->DurationSeconds() > 60.0 && isatty(fileno(err_)) != 0;
    worker_ = std::thread([this] { RunSource(); });
}

void ReceiverProgram::RunSource() {
    PcmBlock pcm{};
    modem::SampleBlock block;
    const bool paced = options_.paced && options_.input != "-";
    while (!stopSource_.load(std::memory_order_relaxed) && source_->NextBlock(pcm)) {
        if (paced) pacer_.WaitForNextBlock(stopSource_);
        modem::ConvertBlock(pcm, block);
        if (jsonOutput_) levels_.Observe(block);
        receiver_->ProcessBlock(block);
        audioTimers_->OnBlock();
        const std::int64_t n = blocks_.fetch_add(1, std::memory_order_relaxed) + 1;
        if (progress_ && n % 400 == 0) ShowProgress(false);
    }
    if (cancel_.Fired()) return;  // stopped from outside: ReceiverStop, or a signal on its way there
    if (progress_) ShowProgress(true);
    const std::string error = source_->Error();
    if (!error.empty()) Notice("kavrik: " + error);
    EndRun(error.empty() ? 0 : 2);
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
        micros =
            std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    }
    c.seconds = micros / 1000000;
    c.microseconds = micros % 1000000;
    return c;
}

void ReceiverProgram::ShowProgress(bool done) {
    const std::string line = ProgressLine(source_->PositionSeconds(), source_->DurationSeconds(), done);
    if (line == progressShown_ && !done) return;
    progressShown_ = line;
    window_.ErrorText(line);
}

void ReceiverProgram::ReceiverStop() {
    if (!running_) return;
    running_ = false;
    if (std::string failure; !decoder_.SaveStationData(ConfigFolderOf(options_), &failure)) Notice(failure);
    // From here on no read or write waits any more.
    cancel_.Fire();
    if (hooks_.releaseMap) hooks_.releaseMap();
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
