// The decoder program without a window: the receiver's start and stop sequences, the capture
// (sound card) or the source thread (recording, standard input), and the main window's timers.
//
// The live feed (D-Bus) starts last and stops last; without a session bus it stays off and
// the decoder runs on.
//
// Threads: construct, OpenInput, ReceiverStart and ReceiverStop on the main thread, which runs
// the Qt event loop. The capture thread (or the source thread) runs the receive chain and the
// decoder. With the sound card the timers are Qt timers on the main thread; with a recording
// or standard input they follow the audio's time and run on the source thread between blocks,
// so a recording decodes exactly as it would in real time.
#pragma once

#include <QTimer>

#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "audio_timers.h"
#include "block_source.h"
#include "dbus_feed.h"
#include "dde_server.h"
#include "headless_window.h"
#include "modem/audio_device.h"
#include "modem/capture.h"
#include "modem/receiver.h"
#include "program_options.h"
#include "protocol/decoder.h"
#include "protocol/ports.h"
#include "protocol/wall_clock.h"
#include "ui/log_files.h"

namespace kavrik::program {

class ReceiverProgram {
public:
    // `device` stands in for the sound card (tests); null means PortAudio with --device.
    ReceiverProgram(ProgramOptions options, std::FILE* out, std::FILE* err, std::unique_ptr<modem::AudioDevice> device = nullptr);
    ~ReceiverProgram();
    ReceiverProgram(const ReceiverProgram&) = delete;
    ReceiverProgram& operator=(const ReceiverProgram&) = delete;

    // Opens the recording or standard input the options name; returns a one-line reason when
    // it cannot be read (nothing else has happened then).
    std::string OpenInput();

    // Station data, receiver, capture (or source thread), timers. `finished` is called on the
    // main thread once a recording or stream has been decoded to its end.
    void ReceiverStart(std::function<void()> finished);
    // Saves the system table, stops the capture (joining its thread), stops the timers.
    // Safe to call more than once.
    void ReceiverStop();

    protocol::Decoder& Decoder() { return decoder_; }
    feed::DdeServer& Feed() { return feed_; }
    std::int64_t BlocksProcessed() const { return blocks_.load(); }

private:
    void StartCapture();
    void StartSource(std::function<void()> finished);
    void RunSource(std::function<void()> finished);  // the source thread
    void ShowProgress(bool done);

    ProgramOptions options_;
    std::FILE* err_;
    HeadlessWindow window_;
    std::unique_ptr<protocol::WallClock> clock_;
    // The log files, once ReceiverStart has read where the Airmaster log goes.
    class Logs : public protocol::LogPort {
    public:
        void WriteDailyLog(std::string_view text) override {
            if (files) files->WriteDailyLog(text);
        }
        void WriteAirmasterLog(std::string_view text) override {
            if (files) files->WriteAirmasterLog(text);
        }
        std::unique_ptr<ui::LogFiles> files;
    } log_;
    feed::DdeServer feed_;
    protocol::Decoder decoder_;
    feed::DbusFeed dbusFeed_{feed_};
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
    bool progress_ = false;
    int progressShown_ = -1;

    std::atomic<std::int64_t> blocks_{0};
    bool running_ = false;
};

}  // namespace kavrik::program
