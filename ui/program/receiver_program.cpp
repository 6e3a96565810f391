#include "receiver_program.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <span>

#include <QCoreApplication>
#include <QMetaObject>

#include "platform/audio/portaudio_device.h"
#include "platform/iq/iq_file_source.h"
#include "progress_line.h"
#include "protocol/ground_stations.h"

namespace kavrik::program {

namespace {

void FollowOptions(const protocol::DisplayOptions& from, protocol::DisplayOptions& to) {
    using O = protocol::DisplayOptions;
    for (std::atomic<bool> O::*flag :
         {&O::spdu, &O::hex, &O::pream, &O::mpdu, &O::lpdu, &O::hfnpdu, &O::bdu, &O::verb, &O::logToDisk, &O::airmasterLogs})
        (to.*flag).store((from.*flag).load(std::memory_order_relaxed), std::memory_order_relaxed);
}

}  // namespace

// A channel's window port: the shared one, with each burst's text headed by the channel's
// frequency when there are several channels.
// With a display (`shown` given) only the channel the user picked speaks on the status and
// squitter lines; every channel's latest lines are kept for when the user picks it.
class ReceiverProgram::ChannelWindow final : public protocol::WindowPort {
public:
    ChannelWindow(protocol::WindowPort& window, std::string label, ChannelCounters& counters, const std::atomic<int>* shown,
                  int index)
        : window_(window), label_(std::move(label)), counters_(counters), shown_(shown), index_(index) {}
    void SetStatusLine(std::string_view text) override {
        counters_.SetStatusLine(text);
        if (Shown()) window_.SetStatusLine(text);
    }
    void SetSquitterLine(std::string_view text) override {
        counters_.SetSquitterLine(text);
        if (Shown()) window_.SetSquitterLine(text);
    }
    void SetAircraftDetails(std::string_view text) override { window_.SetAircraftDetails(text); }
    void AircraftListInsert(int position, std::string_view flightId) override { window_.AircraftListInsert(position, flightId); }
    void AircraftListReset() override { window_.AircraftListReset(); }
    void PostSquitterUpdate(const protocol::SquitterRecord& record) override { window_.PostSquitterUpdate(record); }
    void WindowTextChanged() override { window_.WindowTextChanged(); }
    void FrameFlushed(std::string_view text) override {
        // The window puts each piece in front of all the text before it, so there every piece is
        // headed: none may stand under another channel's heading.
        if (label_.empty() || (headed_ && shown_ == nullptr)) return window_.FrameFlushed(text);
        headed_ = true;
        // One write, so that the heading stays with its text.
        text_.assign(label_);
        text_.append(text);
        window_.FrameFlushed(text_);
    }
    // A burst's text may be flushed in pieces: only its first is headed (but see FrameFlushed).
    void BurstBegins() { headed_ = false; }

private:
    bool Shown() const { return shown_ == nullptr || shown_->load() == index_; }

    protocol::WindowPort& window_;
    std::string label_;  // "[8977.0 kHz]\n", or empty
    ChannelCounters& counters_;
    const std::atomic<int>* shown_;
    int index_;
    std::string text_;
    bool headed_ = false;
};

// The modem's events of one channel, handed to its fan-out one at a time across the channels,
// with the channel named for the JSON lines.
class ReceiverProgram::ChannelEvents final : public modem::ModemEvents {
public:
    ChannelEvents(ReceiverProgram& program, const Channel& channel, ChannelWindow& window, FanOut& fanOut)
        : program_(program), channel_(channel), window_(window), fanOut_(fanOut) {}
    bool DispatchFrame(std::span<const std::uint8_t> bytes) override;
    void ReportPreamble(const modem::PreambleReport& report) override {
        std::lock_guard<std::mutex> hold(program_.channelLock_);
        window_.BurstBegins();
        fanOut_.ReportPreamble(report);
    }
    void SetBurstSlot(int slot) override {
        std::lock_guard<std::mutex> hold(program_.channelLock_);
        fanOut_.SetBurstSlot(slot);
    }
    void ShowListening() override {
        std::lock_guard<std::mutex> hold(program_.channelLock_);
        fanOut_.ShowListening();
    }
    void PostSpectrumUpdate(const modem::SampleBlock&) override {}

private:
    ReceiverProgram& program_;
    const Channel& channel_;
    ChannelWindow& window_;
    FanOut& fanOut_;
};

// A channel's logs and live feed: the program's, each text headed by the channel's frequency
// when there are several channels (the line its decoded text gets, in the logs' and the feed's
// line ends). The aircraft records go out as they are. Called under channelLock_.
class ReceiverProgram::ChannelOutputs final : public protocol::LogPort, public protocol::FeedPort {
public:
    ChannelOutputs(protocol::LogPort& log, protocol::FeedPort& feed, std::string label)
        : log_(log), feed_(feed), label_(std::move(label)) {}
    void WriteDailyLog(std::string_view text) override { log_.WriteDailyLog(Headed(text)); }
    void WriteAirmasterLog(std::string_view text) override { log_.WriteAirmasterLog(Headed(text)); }
    void PublishLiveData(std::string_view text) override { feed_.PublishLiveData(Headed(text)); }
    void PublishAircraft(const protocol::AircraftEntry& entry) override { feed_.PublishAircraft(entry); }

private:
    std::string_view Headed(std::string_view text) {
        if (label_.empty()) return text;
        text_.assign(label_);
        text_.append(text);
        return text_;
    }

    protocol::LogPort& log_;
    protocol::FeedPort& feed_;
    std::string label_;  // "[8977.0 kHz]\r\n", or empty
    std::string text_;
};

struct ReceiverProgram::Channel {
    Channel(ReceiverProgram& program, int index, double assignedHz, bool labelled, protocol::WindowPort& shared)
        : hz(assignedHz),
          counters(*program.counters_[static_cast<std::size_t>(index)]),
          window(shared, labelled ? Label(assignedHz, "\n") : std::string{}, counters,
                 program.display_ ? &program.shown_ : nullptr, index),
          outputs(program.log_, program.feed_, labelled ? Label(assignedHz, "\r\n") : std::string{}),
          // Channel 0 of the tables is the program's own decoder's.
          decoder(window, outputs, *program.clock_, program.tables_, index + 1),
          fanOut(decoder, window, outputs, outputs),
          events(program, *this, window, fanOut) {}
    static std::string Label(double hz, const char* lineEnd) {
        char text[48];
        std::snprintf(text, sizeof text, "[%.1f kHz]%s", hz / 1000.0, lineEnd);
        return text;
    }

    double hz;
    ChannelCounters& counters;
    ChannelWindow window;
    ChannelOutputs outputs;
    protocol::Decoder decoder;
    FanOut fanOut;
    ChannelEvents events;
    protocol::LinkFrameJudge judge;  // outlives the receiver
    std::unique_ptr<modem::BlockReceiver> receiver;
    std::unique_ptr<AudioTimers> timers;
    outputs::LevelMeter levels;
    std::int64_t blocks = 0;  // its worker's
};

bool ReceiverProgram::ChannelEvents::DispatchFrame(std::span<const std::uint8_t> bytes) {
    std::lock_guard<std::mutex> hold(program_.channelLock_);
    program_.current_ = &channel_;
    const bool valid = fanOut_.DispatchFrame(bytes);
    program_.current_ = nullptr;
    channel_.counters.BurstDecoded();
    if (valid) {
        const int station = channel_.decoder.Squitter().groundStationId;
        channel_.counters.SquitterHeard(station, channel_.decoder.Lookups().StationName(station));
    }
    return valid;
}

ReceiverProgram::ReceiverProgram(ProgramOptions options, std::FILE* out, std::FILE* err,
                                 std::unique_ptr<modem::AudioDevice> device, protocol::WindowPort* display)
    : options_(std::move(options)),
      err_(err),
      window_(out, err, options_.status, options_.crlf),
      clock_(options_.fixedClock ? std::unique_ptr<protocol::WallClock>(
                                       std::make_unique<protocol::FixedWallClock>(*options_.fixedClock, *options_.fixedClock))
                                 : std::make_unique<protocol::SystemWallClock>()),
      display_(display),
      tables_(display_ ? *display_ : window_, feed_),
      decoder_(display_ ? *display_ : window_, log_, *clock_, tables_, 0),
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
    if (options_.Wideband())
        for (std::size_t i = 0; i < options_.channelsHz.size(); ++i) counters_.push_back(std::make_unique<ChannelCounters>());
}

int ReceiverProgram::PublishedSlot() const {
    if (!channels_.empty()) return channels_[static_cast<std::size_t>(shown_.load())]->receiver->PublishedSlot();
    return receiver_ ? receiver_->PublishedSlot() : 0;
}

ReceiverProgram::~ReceiverProgram() { ReceiverStop(); }

std::string ReceiverProgram::OpenInput() {
    if (!options_.outputs.empty()) {
        std::vector<outputs::RecordOutput::Destination> destinations;
        for (const std::string& text : options_.outputs) {
            std::string error, warning;
            const auto spec = outputs::ParseOutputSpec(text, error);
            auto sink = spec ? outputs::OpenSink(*spec, error, &warning) : nullptr;
            if (!sink) return error;
            if (!warning.empty()) Notice("kavrik: " + warning);
            destinations.push_back({std::move(sink), spec->name});
        }
        jsonOutput_ = std::make_unique<outputs::RecordOutput>(
            std::move(destinations), [this] { return JsonContext(); },
            // Also at the end, when the window may be gone: straight to the error output.
            [this](const std::string& line) { std::fprintf(err_, "kavrik: %s\n", line.c_str()); },
            [this](const std::string& line) {
                Notice(line);
                EndRun(1);
            });
        fanOut_.SetRecordPort(jsonOutput_.get());
    }
    if (options_.Wideband()) return OpenIq();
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
    std::string tableError;
    if (const auto shipped = protocol::LoadGroundStationTable(protocol::GroundStationTablePlaces(), tableError)) {
        std::vector<protocol::PlacedName> names;
        for (const protocol::GroundStationInfo& s : shipped->stations) names.push_back({s.id, s.name, s.latitude, s.longitude});
        tables_.Stations().SetShippedTable(protocol::SystemTableOf(*shipped), std::move(names));
    } else if (!tableError.empty()) {
        Notice("kavrik: ground-station table not used: " + tableError);
    }
    for (const std::string& notice : tables_.Stations().Load(ConfigFolderOf(options_))) Notice(notice);
    log_.files = std::make_unique<outputs::LogFiles>(
        LogFolderOf(options_), *clock_, decoder_.Stations().CurrentSettings().airmasterLogPath,
        [this](outputs::LogFiles::Log log, const std::filesystem::path& file, int error, const std::string& problem) {
            LogFailed(log, file, error, problem);
        });
    running_ = true;
    if (iqSource_) {
        StartChannels();
        const std::string& configured = decoder_.Stations().CurrentSettings().ddeServiceName;
        dbusFeed_.DdeStart(configured.empty() ? "KAVRIK" : configured);
        return;
    }
    receiver_ = modem::MakeReceiver(fanOut_, frameJudge_, options_.receiver);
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

void ReceiverProgram::LogFailed(outputs::LogFiles::Log log, const std::filesystem::path& file, int error,
                                const std::string& problem) {
    const bool daily = log == outputs::LogFiles::Log::Daily;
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
    c.frequencyHz = current_ ? std::llround(current_->hz) : options_.frequencyKhz * 1000;
    const outputs::LevelMeter& levels = current_ ? current_->levels : levels_;
    c.signalDbfs = levels.SignalDbfs();
    c.noiseDbfs = levels.NoiseDbfs();
    c.mpdus = options_.outputMpdus;
    c.stationId = options_.stationId;
    if (c.stationId.empty()) c.stationId = decoder_.Stations().CurrentSettings().stationId;
    if (c.stationId.empty()) {
        char host[256] = {};
        c.stationId = ::gethostname(host, sizeof host - 1) == 0 && host[0] != '\0' ? host : "kavrik";
    }
    c.stationNames = tables_.Stations().GroundStationNames();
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
        const std::int64_t blocks = current_ ? current_->blocks : blocks_.load(std::memory_order_relaxed);
        const std::int64_t samples = (blocks + 1) * modem::kBlockSamples;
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
    const std::string line = iqSource_ ? ProgressLine(static_cast<double>(channelizer_->SamplesIn()) / iqSource_->SampleRate(),
                                                      iqSource_->DurationSeconds(), done)
                                       : ProgressLine(source_->PositionSeconds(), source_->DurationSeconds(), done);
    if (line == progressShown_ && !done) return;
    progressShown_ = line;
    window_.ErrorText(line);
}

void ReceiverProgram::ReceiverStop() {
    if (!running_) return;
    running_ = false;
    if (std::string failure; !tables_.Stations().Save(ConfigFolderOf(options_), &failure)) Notice(failure);
    // From here on no read or write waits any more.
    cancel_.Fire();
    if (hooks_.releaseMap) hooks_.releaseMap();
    if (capture_) {
        capture_->CaptureStop();
        capture_.reset();
    }
    stopSource_ = true;
    if (source_) source_->Cancel();
    if (soapy_) soapy_->Stop();
    if (iqPump_) iqPump_->Stop();
    if (workers_) workers_->Cancel();
    if (worker_.joinable()) worker_.join();
    workers_.reset();
    ageTimer_.stop();
    feedTimer_.stop();
    clockTimer_.stop();
    lostTimer_.stop();
    dbusFeed_.DdeStop();
}

std::string ReceiverProgram::OpenIq() {
    const double centerHz = options_.centerHz ? *options_.centerHz : channelizer::MiddleOfChannels(options_.channelsHz);
    std::string error;
    if (!options_.soapy.empty()) {
        iq::SoapyOptions soapy;
        soapy.device = options_.soapy;
        soapy.sampleRate = options_.iqRate;
        soapy.centerHz = centerHz;
        soapy.gainDb = options_.gainDb;
        soapy.gainElements = options_.gainElements;
        soapy.freqCorrectionPpm = options_.freqCorrectionPpm;
        soapy.freqOffsetKhz = options_.freqOffsetKhz;
        soapy.antenna = options_.antenna;
        soapy.settings = options_.deviceSettings;
        auto device = iq::SoapySource::Open(
            soapy, [this](const std::string& line) { Notice("kavrik: " + line); }, error);
        if (!device) return error;
        soapy_ = device.get();
        iqSource_ = std::move(device);
    } else if (options_.iqFile == "-" && options_.sampleFormat != "wav") {
        const auto format = iq::ParseSampleFormat(options_.sampleFormat);
        if (!format) return "standard input needs --sample-format CU8, CS16, CF32 or WAV";
        if (options_.iqRate <= 0.0) return "raw I/Q needs --sample-rate N";
        // A pipe whose writer sleeps must not hold up the stop.
        iqPump_ = std::make_unique<InputPump>(::dup(STDIN_FILENO), std::vector<int>{cancel_.Fd()});
        iqSource_ = std::make_unique<iq::RawIqSource>(iqPump_->TakeReaderFd(), "standard input", *format, options_.iqRate);
    } else {
        iqSource_ = iq::OpenIqFile(options_.iqFile, options_.sampleFormat, options_.iqRate, error);
        if (!iqSource_) return error;
    }
    channelizer::ChannelizerConfig config;
    config.inputRate = iqSource_->SampleRate();
    config.centerHz = centerHz;
    config.channelsHz = options_.channelsHz;
    channelizer_ = channelizer::Channelizer::Create(config, error);
    if (!channelizer_) {
        soapy_ = nullptr;
        iqSource_.reset();
        return error;
    }
    // As for audio: a file of known length over a minute, with a terminal to show it on.
    progress_ = iqSource_->DurationSeconds() > 60.0 && isatty(fileno(err_)) != 0;
    return {};
}

void ReceiverProgram::StartChannels() {
    const bool labelled = options_.channelsHz.size() > 1;
    for (const double hz : options_.channelsHz) {
        auto channel =
            std::make_unique<Channel>(*this, static_cast<int>(channels_.size()), hz, labelled, display_ ? *display_ : window_);
        Channel& c = *channel;
        ApplyShow(options_.show, c.decoder.Options());
        c.decoder.Options().logToDisk = options_.logToDisk;
        c.decoder.Options().airmasterLogs = options_.airmasterLogs;
        c.receiver = modem::MakeReceiver(c.events, c.judge, options_.receiver);
        c.timers = std::make_unique<AudioTimers>(AudioTimers::Handlers{
            [this, &c] {
                std::lock_guard<std::mutex> hold(channelLock_);
                c.decoder.AgeAircraft();
            },
            [this] {
                QMetaObject::invokeMethod(
                    &feedTimer_, [this] { dbusFeed_.DdePostPending(); }, Qt::QueuedConnection);
            },
            [this, &c] {
                std::lock_guard<std::mutex> hold(channelLock_);
                c.decoder.TickSquitterClock();
            },
        });
        c.fanOut.SetRecordPort(jsonOutput_.get());
        c.fanOut.SetHandlers({[&c] { c.timers->RestartClockTimer(); }, {}});
        channels_.push_back(std::move(channel));
    }
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    const int threads = options_.threads > 0 ? options_.threads : std::max(1, cores);
    // Two seconds of audio per channel may wait: enough to ride out a slow burst's decoding.
    workers_ = std::make_unique<ChannelWorkers>(
        static_cast<int>(channels_.size()), threads, 80 * channels_.size(),
        [this](int channel, const modem::SampleBlock& block) { DecodeChannelBlock(channel, block); });
    worker_ = std::thread([this] { RunIqSource(); });
}

void ReceiverProgram::DecodeChannelBlock(int channel, const modem::SampleBlock& block) {
    Channel& c = *channels_[static_cast<std::size_t>(channel)];
    if (jsonOutput_) c.levels.Observe(block);
    // The window's option boxes set the program decoder's options: every channel prints as
    // they say from its next block on.
    if (display_) FollowOptions(decoder_.Options(), c.decoder.Options());
    c.receiver->ProcessBlock(block);
    if (display_ && hooks_.spectrum && shown_.load() == channel) hooks_.spectrum(block);
    ++c.blocks;
    c.timers->OnBlock();
    if (channel == 0) blocks_.fetch_add(1, std::memory_order_relaxed);
}

void ReceiverProgram::RunIqSource() {
    std::vector<modem::Cf> buffer(16384);
    // The progress line moves every 10 s of band, as an audio file's does.
    const auto progressEvery = static_cast<std::uint64_t>(std::max(1.0, 10.0 * iqSource_->SampleRate()));
    std::uint64_t progressAt = progressEvery;
    // A file in the window plays at its own speed, as a recording does.
    const bool paced = options_.paced && soapy_ == nullptr && options_.iqFile != "-";
    double samples = 0.0;
    while (!stopSource_.load(std::memory_order_relaxed)) {
        if (paced) pacer_.WaitUntil(samples / iqSource_->SampleRate(), stopSource_);
        const iq::IqRead read = iqSource_->Read(buffer);
        samples += static_cast<double>(read.count + read.lost);
        if (read.lost > 0) channelizer_->ProcessGap(read.lost, *workers_);
        channelizer_->Process(std::span<const modem::Cf>(buffer.data(), read.count), *workers_);
        if (progress_ && channelizer_->SamplesIn() >= progressAt) {
            ShowProgress(false);
            progressAt = (channelizer_->SamplesIn() / progressEvery + 1) * progressEvery;
        }
        if (read.ended) break;
    }
    if (cancel_.Fired()) return;  // stopped from outside
    workers_->Finish();
    if (progress_) ShowProgress(true);
    const std::string error = iqSource_->Error();
    if (!error.empty()) Notice("kavrik: " + error);
    EndRun(error.empty() ? 0 : 2);
}

}  // namespace kavrik::program
