// What the main window shows of one wideband channel: the bursts and squitters it decoded, the
// ground station its last squitter came from, and its latest status and squitter lines (shown
// when the user picks the channel, before it says anything new).
//
// Threads: the channel's worker writes (the lines under the program's channel lock); any thread
// reads, the window's timer among them. The counts are single atomic words and the texts sit
// behind a lock of their own, so a reader never waits for a burst's decoding.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

namespace kavrik::program {

class ChannelCounters {
public:
    struct Station {
        int id = -1;       // -1: no squitter yet
        std::string name;  // as the decoder prints it; may be empty
    };

    void BurstDecoded() { bursts_.fetch_add(1, std::memory_order_relaxed); }
    void SquitterHeard(int stationId, std::string name) {
        squitters_.fetch_add(1, std::memory_order_relaxed);
        std::lock_guard<std::mutex> hold(lock_);
        station_.id = stationId;
        station_.name = std::move(name);
    }
    void SetStatusLine(std::string_view text) {
        std::lock_guard<std::mutex> hold(lock_);
        status_.assign(text);
    }
    void SetSquitterLine(std::string_view text) {
        std::lock_guard<std::mutex> hold(lock_);
        squitterLine_.assign(text);
    }

    std::int64_t Bursts() const { return bursts_.load(std::memory_order_relaxed); }
    std::int64_t Squitters() const { return squitters_.load(std::memory_order_relaxed); }
    Station LastStation() const {
        std::lock_guard<std::mutex> hold(lock_);
        return station_;
    }
    std::string StatusLine() const {
        std::lock_guard<std::mutex> hold(lock_);
        return status_;
    }
    std::string SquitterLine() const {
        std::lock_guard<std::mutex> hold(lock_);
        return squitterLine_;
    }

private:
    std::atomic<std::int64_t> bursts_{0};
    std::atomic<std::int64_t> squitters_{0};
    mutable std::mutex lock_;
    Station station_;
    std::string status_ = "Listening";
    std::string squitterLine_;
};

}  // namespace kavrik::program
