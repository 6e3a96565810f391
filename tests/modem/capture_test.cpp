/*
 * Tests Capture against a fake audio device, with the test thread acting as the driver: each
 * Deliver fills one buffer the device holds, and the capture thread hands blocks to a consumer
 * callback. Start must give kBuffersWithDevice buffers to the device, and each block the consumer
 * takes puts one buffer back. The tests check start and stop call order, that blocks arrive in
 * order, and that a failed open is reported once. They also check that stop waits for a consumer
 * still holding a block, and that a stalled consumer loses only what overflows the buffers.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "fake_audio_device.h"
#include "modem/capture.h"

namespace kavrik::modem {
namespace {

using testing::FakeAudioDevice;

// Waits (up to 10 s) until `done` holds.
template <typename F>
bool WaitFor(F done) {
    // Polls once a millisecond, at most 10000 times. The final check reports the state after the
    // loop, so a condition that turns true during the last sleep still counts.
    for (int i = 0; i < 10000 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return done();
}

TEST(Capture, StartAndStopInOrderAndBlocksArriveInOrder) {
    FakeAudioDevice device;
    std::mutex lock;
    std::vector<float> firstSamples;
    std::vector<std::string> warnings;
    Capture capture(
        device,
        [&](const SampleBlock& b) {
            std::lock_guard guard(lock);
            firstSamples.push_back(b[0]);
        },
        [&](const std::string& w) { warnings.push_back(w); });
    ASSERT_TRUE(capture.CaptureStart());
    // The device already holds every buffer when CaptureStart returns.
    EXPECT_EQ(device.Pending(), kBuffersWithDevice);
    EXPECT_EQ(device.Calls(), (std::vector<std::string>{"Open", "Reset", "Start"}));

    for (int i = 0; i < 300; ++i) {
        // Deliver needs a buffer with the device, so this waits while the consumer lags behind
        // instead of failing.
        ASSERT_TRUE(WaitFor([&] { return device.Pending() > 0; }));
        // Each block's first sample carries its index i, so the order of arrival can be checked
        // afterwards through ConvertSample.
        ASSERT_TRUE(device.Deliver(static_cast<std::int16_t>(i)));
    }
    ASSERT_TRUE(WaitFor([&] { return capture.BlocksProcessed() == 300; }));
    // Every block taken handed one buffer back: 50 with the device again.
    ASSERT_TRUE(WaitFor([&] { return device.Pending() == kBuffersWithDevice; }));
    // Added counts the buffers given at start plus one re-added per block taken, for example 50 +
    // 300.
    EXPECT_EQ(device.Added(), kBuffersWithDevice + 300);
    capture.CaptureStop();

    ASSERT_EQ(firstSamples.size(), 300u);
    for (int i = 0; i < 300; ++i)
        EXPECT_EQ(firstSamples[static_cast<std::size_t>(i)], ConvertSample(static_cast<std::int16_t>(i)));
    // Stopping: the device stops and closes before the buffers it held are unprepared.
    const auto calls = device.Calls();
    const auto stop = std::find(calls.begin(), calls.end(), "Stop");
    // Unprepare comes after Close, so the buffers are released only once the device can no longer
    // write to them.
    EXPECT_EQ(std::vector<std::string>(stop, calls.end()), (std::vector<std::string>{"Stop", "Reset", "Close", "Unprepare"}));
    EXPECT_TRUE(warnings.empty());
    EXPECT_EQ(capture.BlocksLost(), 0);
}

TEST(Capture, OpenFailuresAreReportedOnceAndCaptureRunsOnWithoutAudio) {
    struct Case {
        OpenError error;
        std::string detail;
        std::string message;
    };
    const std::vector<Case> cases = {
        {OpenError::BadDeviceId, "", "Unable to Open Soundcard Input BADDEVICEID"},
        {OpenError::Allocated, "", "Unable to Open Soundcard Input ALLOCATED"},
        {OpenError::NoDriver, "", "Unable to Open Soundcard Input NODRIVER"},
        {OpenError::NoMemory, "", "Unable to Open Soundcard Input NOMEM"},
        {OpenError::InvalidParam, "", "Unable to Open Soundcard Input INVALID PARAM"},
        {OpenError::BadFormat, "", "Unable to Open Soundcard Input BADFORMAT"},
        {OpenError::Other, "Device unavailable", "Unable to Open Soundcard Input: Device unavailable"},
    };
    for (const auto& c : cases) {
        FakeAudioDevice device;
        // Makes the fake's Open fail with this error and detail.
        device.openResult = {c.error, c.detail};
        std::vector<std::string> warnings;
        int blocks = 0;
        Capture capture(
            device, [&](const SampleBlock&) { ++blocks; }, [&](const std::string& w) { warnings.push_back(w); });
        EXPECT_FALSE(capture.CaptureStart());
        EXPECT_EQ(warnings, std::vector<std::string>{c.message});
        EXPECT_EQ(device.Pending(), 0);
        // Gives any wrongly started capture thread time to produce blocks, so a count of zero
        // means nothing runs after a failed open.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        capture.CaptureStop();
        EXPECT_EQ(blocks, 0);
        // After a failed open, neither start nor stop makes any further device call.
        EXPECT_EQ(device.Calls(), std::vector<std::string>{"Open"});
    }
}

// A device that writes its unprepares into a log the test shares with the consumer.
class LoggingDevice : public FakeAudioDevice {
public:
    std::mutex& lock;
    std::vector<std::string>& log;
    // Holds references to the test's mutex and log, so the consumer's entries and these unprepares
    // land in one ordered log.
    LoggingDevice(std::mutex& l, std::vector<std::string>& g) : lock(l), log(g) {}
    void Unprepare(CaptureHeader& h) override {
        {
            std::lock_guard guard(lock);
            log.push_back("unprepare");
        }
        FakeAudioDevice::Unprepare(h);
    }
};

TEST(Capture, StopWaitsForTheBlockInHandBeforeLettingGoOfTheBuffers) {
    std::mutex lock;
    std::condition_variable released;
    // inside tells the test that the consumer has entered its block. release lets the consumer
    // return.
    bool inside = false, release = false;
    std::vector<std::string> log;
    LoggingDevice device(lock, log);
    Capture capture(
        device,
        [&](const SampleBlock&) {
            std::unique_lock guard(lock);
            inside = true;
            released.notify_all();
            // The wait drops the lock, so the capture thread stays parked inside the consumer
            // until the test sets release.
            released.wait(guard, [&] { return release; });
            log.push_back("block done");
        },
        nullptr);
    ASSERT_TRUE(capture.CaptureStart());
    ASSERT_TRUE(device.Deliver(7));
    {
        std::unique_lock guard(lock);
        ASSERT_TRUE(released.wait_for(guard, std::chrono::seconds(10), [&] { return inside; }));
    }
    // CaptureStop runs on its own thread because it is expected to block until the consumer
    // returns.
    std::thread stopper([&] { capture.CaptureStop(); });
    // The device is closed while the consumer still holds its block; a stop that did not wait
    // for the capture thread would let go of the buffers now.
    ASSERT_TRUE(WaitFor([&] {
        const auto calls = device.Calls();
        return std::find(calls.begin(), calls.end(), "Close") != calls.end();
    }));
    // Allows up to about 200 ms for an unprepare to appear early. The log stays empty if stop
    // waits as it should.
    for (int i = 0; i < 200; ++i) {
        {
            std::lock_guard guard(lock);
            if (!log.empty()) break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    {
        std::lock_guard guard(lock);
        release = true;
    }
    released.notify_all();
    stopper.join();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front(), "block done");
    // Every buffer is unprepared: the ones the device held, plus the one in the consumer's hands.
    EXPECT_EQ(std::count(log.begin(), log.end(), "unprepare"), kBuffersWithDevice + 1);
}

// The consumer stalls on block 5 until released, while the driver keeps delivering.
struct StallRun {
    FakeAudioDevice device;
    std::mutex lock;
    std::condition_variable released;
    bool stall = true;
    std::vector<std::int16_t> seen;
    Capture capture{device,
                    [this](const SampleBlock& b) {
                        std::unique_lock guard(lock);
                        // Scales the first sample back by 32768 to recover the value that was
                        // delivered.
                        seen.push_back(static_cast<std::int16_t>(b[0] * 32768.0f));
                        // The fifth block parks the capture thread until Release, while the driver
                        // keeps delivering.
                        if (seen.size() == 5) released.wait(guard, [this] { return !stall; });
                    },
                    nullptr};

    void Release() {
        {
            std::lock_guard guard(lock);
            stall = false;
        }
        released.notify_all();
    }
};

TEST(Capture, AStallWithinTheCushionLosesNothingALongerOneLosesOnlyItsOverflow) {
    for (int stalledBlocks : {40, 80}) {  // 1 s and 2 s of audio
        StallRun run;
        ASSERT_TRUE(run.capture.CaptureStart());
        std::int16_t next = 1;
        for (int i = 0; i < 5; ++i) ASSERT_TRUE(run.device.Deliver(next++));
        ASSERT_TRUE(WaitFor([&] {
            std::lock_guard guard(run.lock);
            return run.seen.size() == 5;
        }));
        int delivered = 0;
        // With the consumer stalled, no buffer comes back, so only as many deliveries as the
        // device holds buffers can succeed.
        for (int i = 0; i < stalledBlocks; ++i, ++next) delivered += run.device.Deliver(next) ? 1 : 0;
        run.Release();
        // Everything that found a buffer is decoded, and decoding goes on afterwards.
        ASSERT_TRUE(WaitFor([&] { return run.capture.BlocksProcessed() == 5 + delivered; }));
        for (int i = 0; i < 20; ++i) {
            ASSERT_TRUE(WaitFor([&] { return run.device.Pending() > 0; }));
            ASSERT_TRUE(run.device.Deliver(static_cast<std::int16_t>(1000 + i)));
        }
        ASSERT_TRUE(WaitFor([&] { return run.capture.BlocksProcessed() == 25 + delivered; }));
        run.capture.CaptureStop();

        // For example, with 50 buffers an 80-block stall loses 30 and delivers 50, while a
        // 40-block stall loses none.
        const int lost = stalledBlocks > kBuffersWithDevice ? stalledBlocks - kBuffersWithDevice : 0;
        EXPECT_EQ(delivered, stalledBlocks - lost);
        EXPECT_EQ(run.capture.BlocksLost(), lost);
        // The blocks decoded are the first ones of the stall, in order: the lost ones are its end.
        for (int i = 0; i < 5 + delivered; ++i) EXPECT_EQ(run.seen[static_cast<std::size_t>(i)], i + 1);
        // The last of the 20 blocks sent after the stall is 1000 + 19.
        EXPECT_EQ(run.seen.back(), 1019);
    }
}

}  // namespace
}  // namespace kavrik::modem
