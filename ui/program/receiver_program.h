// The decoder program without a window: the receiver's start and stop sequences, the capture
// (sound card) or the source thread (recording, standard input), and the main window's timers.
// It wires the one fan-out point (fan_out.h): the receiver's events reach it, and from it each
// burst goes to the JSON outputs, the text (standard output, or the main window given as
// `display`), the logs and the feed; the clock's restart comes back here to the timers.
//
// The live feed (D-Bus) starts last and stops last; without a session bus it stays off and
// the decoder runs on.
//
// Threads: construct, OpenInput, ReceiverStart and ReceiverStop on the main thread, which runs
// the Qt event loop. The capture thread (or the source thread) runs the receive chain and the
// decoder. With the sound card the timers are Qt timers on the main thread; with a recording
// or standard input they follow the audio's time and run on the source thread between blocks,
// so a recording decodes exactly as it would in real time.
//
// Nothing the program reads or writes can hold up the stop: reads of the input and writes of
// the text wait in poll() next to CancelPipe(), which ReceiverStop fires (and which a
// platform::SignalStop may fire straight from a signal handler), so the threads it joins always
// come back. The run also ends by itself, through `finished`, when standard output fails (1, or
// 141 for a reader that has gone, quietly) or the input cannot be read (2): ExitStatus says which.
#pragma once

#include <QTimer>

#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "audio_timers.h"
#include "block_pacer.h"
#include "block_source.h"
#include "channel_counters.h"
#include "channel_workers.h"
#include "channelizer/channelizer.h"
#include "dbus_feed.h"
#include "dde_server.h"
#include "fan_out.h"
#include "headless_window.h"
#include "input_pump.h"
#include "level_meter.h"
#include "modem/audio_device.h"
#include "modem/capture.h"
#include "modem/exact_receiver.h"
#include "platform/io/wake_pipe.h"
#include "platform/iq/iq_source.h"
#include "platform/iq/soapy_source.h"
#include "program_options.h"
#include "protocol/decoder.h"
#include "protocol/frame_judge.h"
#include "protocol/ports.h"
#include "protocol/shared_tables.h"
#include "protocol/wall_clock.h"
#include "record_output.h"
#include "ui/outputs/log_files.h"

namespace kavrik::program {

class ReceiverProgram {
public:
    // `device` stands in for the sound card (tests); null means PortAudio with --device.
    // `display`, when given (the main window), takes the decoder's window outputs instead of
    // the standard output; it must outlive the program.
    ReceiverProgram(ProgramOptions options, std::FILE* out, std::FILE* err, std::unique_ptr<modem::AudioDevice> device = nullptr,
                    protocol::WindowPort* display = nullptr);
    ~ReceiverProgram();
    ReceiverProgram(const ReceiverProgram&) = delete;
    ReceiverProgram& operator=(const ReceiverProgram&) = delete;

    // Opens the recording or standard input the options name; returns a one-line reason when
    // it cannot be read (nothing else has happened then).
    std::string OpenInput();

    // Station data, receiver, capture (or source thread), timers. `finished` is called on the
    // main thread once a recording or stream has been decoded to its end, or the run cannot go
    // on (see ExitStatus).
    void ReceiverStart(std::function<void()> finished);
    // Saves the system table (a failure is one line on the error output), stops the capture
    // (joining its thread), stops the timers. Safe to call more than once.
    void ReceiverStop();

    // What the main window adds to the program's work; set before ReceiverStart.
    struct WindowHooks {
        std::function<void()> afterFeedTimer;                   // main thread, after timer 4's feed work
        std::function<void()> releaseMap;                       // in ReceiverStop, after the save
        std::function<void(const std::string&)> deviceWarning;  // the sound card would not open
        // Capture or source thread: the block just processed, valid only during the call.
        std::function<void(const modem::SampleBlock&)> spectrum;
    };
    void SetWindowHooks(WindowHooks hooks) { hooks_ = std::move(hooks); }
    // The slot number the modem published last (with I/Q input, the shown channel's); any
    // thread once started.
    int PublishedSlot() const;
    // Wideband I/Q: the channels (Hz, as given; empty for audio input) and what each has decoded.
    // With a display only the shown channel (0 at first) reaches the status and squitter lines
    // and the spectrum hook; ShowChannel switches from its next block on. Any thread.
    const std::vector<double>& ChannelsHz() const { return options_.channelsHz; }
    const ChannelCounters& Counters(int channel) const { return *counters_[static_cast<std::size_t>(channel)]; }
    void ShowChannel(int channel) {
        if (channel >= 0 && static_cast<std::size_t>(channel) < counters_.size()) shown_.store(channel);
    }
    int ShownChannel() const { return shown_.load(); }
    // 0, or why the run ended by itself: 1 standard output failed, 141 its reader went away,
    // 2 the input could not be read.
    int ExitStatus() const { return exitStatus_.load(); }
    // Fired by ReceiverStop; fire it from elsewhere (a signal handler) to cut blocked I/O short.
    const platform::WakePipe& CancelPipe() const { return cancel_; }

    // The decoder of the sound card or recording; in a wideband run the one that holds no
    // channel's state but has every channel's tables (the window's aircraft list, the
    // Squitters window's station names and frequencies, the saved system table).
    protocol::Decoder& Decoder() { return decoder_; }
    feed::DdeServer& Feed() { return feed_; }
    std::int64_t BlocksProcessed() const { return blocks_.load(); }

private:
    void StartCapture();
    void StartSource();
    void RunSource();  // the source thread
    void ShowProgress(bool done);
    void EndRun(int status);  // any thread: ends the run once with `status`
    // A line of the program's own: the error output, and the status line in the window.
    void Notice(const std::string& text);
    void OutputFailed(int error);
    void LogFailed(outputs::LogFiles::Log log, const std::filesystem::path& file, int error, const std::string& problem);
    // A valid squitter set the clock: timer 5 starts over (capture or source thread).
    void RestartClockTimer();
    protocol::JsonBurstContext JsonContext() const;
    // Wideband I/Q: the source (file or device) and the channelizer, or a one-line reason.
    std::string OpenIq();
    void StartChannels();
    void RunIqSource();                                                     // the source thread
    void DecodeChannelBlock(int channel, const modem::SampleBlock& block);  // a worker thread

    ProgramOptions options_;
    // First in, last out: every thread and source that polls it is gone before it.
    platform::WakePipe cancel_;
    std::FILE* err_;
    HeadlessWindow window_;
    std::unique_ptr<protocol::WallClock> clock_;
    protocol::WindowPort* display_;  // the main window, or null
    WindowHooks hooks_;
    // The log files, once ReceiverStart has read where the Airmaster log goes.
    class Logs : public protocol::LogPort {
    public:
        void WriteDailyLog(std::string_view text) override {
            if (files) files->WriteDailyLog(text);
        }
        void WriteAirmasterLog(std::string_view text) override {
            if (files) files->WriteAirmasterLog(text);
        }
        std::unique_ptr<outputs::LogFiles> files;
    } log_;
    feed::DdeServer feed_;
    // The ground-station and aircraft tables of every decoder: loaded once, saved once.
    protocol::SharedTables tables_;
    protocol::Decoder decoder_;
    FanOut fanOut_;
    feed::DbusFeed dbusFeed_{feed_};
    protocol::LinkFrameJudge frameJudge_;  // the enhanced receiver's: outlives it
    std::unique_ptr<modem::BlockReceiver> receiver_;

    // Sound card.
    std::unique_ptr<modem::AudioDevice> device_;
    std::unique_ptr<modem::Capture> capture_;
    QTimer ageTimer_, feedTimer_, clockTimer_, lostTimer_;
    std::int64_t lostReported_ = 0;

    // Recording or standard input.
    std::unique_ptr<BlockSource> source_;
    std::unique_ptr<AudioTimers> audioTimers_;
    std::thread worker_;
    std::atomic<bool> stopSource_{false};
    BlockPacer pacer_;
    bool progress_ = false;
    std::string progressShown_;

    // Wideband I/Q: one receiver and decoder per channel, each decoded on its worker thread.
    // The decoders share the outputs (text, logs, feed, JSON lines) and tables_ (what any
    // channel learns of the ground stations serves every channel; each aircraft is kept under
    // its channel, numbered from 1), and a burst goes out whole under channelLock_, which also
    // keeps the channels' timers (ageing, clock) apart from the decoding.
    struct Channel;
    class ChannelEvents;
    class ChannelWindow;
    class ChannelOutputs;
    std::unique_ptr<iq::IqSource> iqSource_;
    iq::SoapySource* soapy_ = nullptr;  // iqSource_, when it is a device
    std::unique_ptr<InputPump> iqPump_;
    std::unique_ptr<channelizer::Channelizer> channelizer_;
    std::vector<std::unique_ptr<Channel>> channels_;
    std::unique_ptr<ChannelWorkers> workers_;
    std::mutex channelLock_;
    const Channel* current_ = nullptr;                        // the channel whose burst goes out, under channelLock_
    std::vector<std::unique_ptr<ChannelCounters>> counters_;  // one per channel, from the start
    std::atomic<int> shown_{0};

    std::unique_ptr<outputs::RecordOutput> jsonOutput_;
    outputs::LevelMeter levels_;  // capture thread

    std::atomic<std::int64_t> blocks_{0};
    bool running_ = false;
    std::function<void()> finished_;
    std::atomic<int> exitStatus_{0};
    std::atomic<bool> ended_{false};
    std::atomic<bool> dailyLogReported_{false};
    std::atomic<bool> airmasterLogReported_{false};
};

}  // namespace kavrik::program
