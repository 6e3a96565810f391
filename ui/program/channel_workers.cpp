/*
 * Runs one thread per worker, each draining its own ring under the worker's lock and condition
 * variable. OnBlock picks the worker by channel, waits for a free slot and writes at head + count.
 * Run decodes the slot at head outside the lock, then frees it. End sets finishing or cancelled on
 * every worker, wakes them all and joins them.
 */
#include "channel_workers.h"

#include <algorithm>

namespace kavrik::program {

ChannelWorkers::ChannelWorkers(int channels, int threads, std::size_t depth, Decode decode) : decode_(std::move(decode)) {
    // At least one worker and no more workers than channels, so 3 threads for 2 channels give 2.
    const int count = std::max(1, std::min(threads, channels));
    for (int w = 0; w < count; ++w) {
        workers_.push_back(std::make_unique<Worker>());
        workers_.back()->ring.resize(std::max<std::size_t>(depth, 1));
    }
    // Threads start only after all workers exist, so workers_ does not change while they run.
    for (auto& worker : workers_) worker->thread = std::thread([this, w = worker.get()] { Run(*w); });
}

ChannelWorkers::~ChannelWorkers() { Cancel(); }

void ChannelWorkers::OnBlock(int channel, const modem::SampleBlock& block) {
    Worker& w = *workers_[static_cast<std::size_t>(channel) % workers_.size()];
    std::unique_lock<std::mutex> hold(w.lock);
    w.changed.wait(hold, [&] { return w.count < w.ring.size() || w.cancelled; });
    if (w.cancelled) return;
    Item& item = w.ring[(w.head + w.count) % w.ring.size()];
    item.channel = channel;
    item.block = block;
    ++w.count;
    hold.unlock();
    w.changed.notify_all();
}

void ChannelWorkers::Run(Worker& w) {
    std::unique_lock<std::mutex> hold(w.lock);
    for (;;) {
        w.changed.wait(hold, [&] { return w.count > 0 || w.finishing || w.cancelled; });
        // With only finishing set, a worker keeps decoding and returns once its count is 0.
        if (w.cancelled || w.count == 0) return;
        // Decoded in place: the slot is not reused until the count says it is free.
        Item& item = w.ring[w.head];
        hold.unlock();
        decode_(item.channel, item.block);
        hold.lock();
        w.head = (w.head + 1) % w.ring.size();
        --w.count;
        w.changed.notify_all();
    }
}

void ChannelWorkers::End(bool cancel) {
    for (auto& w : workers_) {
        {
            std::lock_guard<std::mutex> hold(w->lock);
            (cancel ? w->cancelled : w->finishing) = true;
        }
        w->changed.notify_all();
    }
    // joinLock_ keeps Finish and Cancel from joining the same thread at once. A worker that
    // reaches End itself is not joined by itself.
    std::lock_guard<std::mutex> joining(joinLock_);
    for (auto& w : workers_)
        if (w->thread.joinable() && w->thread.get_id() != std::this_thread::get_id()) w->thread.join();
}

void ChannelWorkers::Finish() { End(false); }
void ChannelWorkers::Cancel() { End(true); }

}  // namespace kavrik::program
