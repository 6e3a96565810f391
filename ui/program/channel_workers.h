// The channels' blocks, decoded on a few threads. Each channel belongs to one worker (channel
// c to worker c % threads), so its blocks are decoded exactly once and in the order they came;
// a worker's blocks wait in a ring of fixed size, and the channelizer's thread waits when the
// ring is full rather than drop audio. Nothing is allocated per block.
//
// Threads: OnBlock on one thread (the source thread); Finish and Cancel on any, once the
// source thread has stopped calling OnBlock (Cancel also wakes an OnBlock that waits).
#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "channelizer/channelizer.h"

namespace kavrik::program {

class ChannelWorkers final : public channelizer::ChannelSink {
public:
    using Decode = std::function<void(int channel, const modem::SampleBlock& block)>;

    // `decode` runs on the channel's worker thread.
    ChannelWorkers(int channels, int threads, std::size_t depth, Decode decode);
    ~ChannelWorkers() override;  // Cancel, then joins
    ChannelWorkers(const ChannelWorkers&) = delete;
    ChannelWorkers& operator=(const ChannelWorkers&) = delete;

    void OnBlock(int channel, const modem::SampleBlock& block) override;
    // Decodes every block handed over, then ends the threads.
    void Finish();
    // Ends the threads as soon as their current block is done; blocks still waiting are dropped.
    void Cancel();
    int Threads() const { return static_cast<int>(workers_.size()); }

private:
    struct Item {
        int channel = 0;
        modem::SampleBlock block{};
    };
    struct Worker {
        std::mutex lock;
        std::condition_variable changed;
        std::vector<Item> ring;
        std::size_t head = 0;  // next to decode
        std::size_t count = 0;
        bool finishing = false;
        bool cancelled = false;
        std::thread thread;
    };
    void Run(Worker& worker);
    void End(bool cancel);

    Decode decode_;
    std::mutex joinLock_;  // Finish (source thread) and Cancel (main thread) may meet
    std::vector<std::unique_ptr<Worker>> workers_;
};

}  // namespace kavrik::program
