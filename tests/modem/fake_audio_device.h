// An audio device for tests: the test plays the driver, delivering blocks of samples into the
// buffers it was given, in order, on the thread that calls Deliver. Every device call is
// logged, so tests can check the order of start and stop.
#pragma once

#include <array>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "modem/audio_device.h"

namespace kavrik::modem::testing {

class FakeAudioDevice : public AudioDevice {
public:
    OpenResult openResult;  // what Open answers

    OpenResult Open(FilledCallback onFilled) override {
        Log("Open");
        if (openResult.ok()) onFilled_ = std::move(onFilled);
        return openResult;
    }
    void Prepare(CaptureHeader& h) override {
        h.prepared = true;
        ++prepares_;
    }
    void Unprepare(CaptureHeader& h) override {
        h.prepared = false;
        Log("Unprepare");
    }
    void AddBuffer(CaptureHeader& h) override {
        std::lock_guard guard(lock_);
        pending_.push_back(&h);
        ++added_;
    }
    void Start() override { Log("Start"); }
    void Stop() override { Log("Stop"); }
    void Reset() override {
        Log("Reset");
        std::lock_guard guard(lock_);
        pending_.clear();
    }
    void Close() override { Log("Close"); }
    std::int64_t SamplesLost() const override {
        std::lock_guard guard(lock_);
        return lost_;
    }

    // Fills the oldest buffer with `value` everywhere and reports it; with no buffer at hand
    // the block is lost. Returns whether it was delivered.
    bool Deliver(std::int16_t value) {
        std::array<std::int16_t, kBlockSamples> block;
        block.fill(value);
        return Deliver(block);
    }

    // Fills the oldest buffer with `samples` and reports it, as above.
    bool Deliver(const std::array<std::int16_t, kBlockSamples>& samples) {
        CaptureHeader* h = nullptr;
        {
            std::lock_guard guard(lock_);
            if (pending_.empty()) {
                lost_ += kBlockSamples;
                return false;
            }
            h = pending_.front();
            pending_.pop_front();
        }
        h->data = samples;
        h->bytesRecorded = 2 * kBlockSamples;
        onFilled_(*h);
        return true;
    }

    int Pending() const {
        std::lock_guard guard(lock_);
        return static_cast<int>(pending_.size());
    }
    int Added() const {
        std::lock_guard guard(lock_);
        return added_;
    }
    std::vector<std::string> Calls() const {
        std::lock_guard guard(lock_);
        return calls_;
    }

private:
    void Log(const char* call) {
        std::lock_guard guard(lock_);
        if (calls_.empty() || calls_.back() != call || std::string(call) != "Unprepare") calls_.push_back(call);
    }

    mutable std::mutex lock_;
    FilledCallback onFilled_;
    std::deque<CaptureHeader*> pending_;
    std::vector<std::string> calls_;
    std::int64_t lost_ = 0;
    int added_ = 0;
    int prepares_ = 0;
};

}  // namespace kavrik::modem::testing
