// The main window's posted messages: command codes waiting to be handled in the order they
// were posted. Any thread may post; the thread that runs the sequence takes them.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>

namespace kavrik::setup {

class CommandQueue {
public:
    void Post(int code) {
        {
            std::lock_guard lock(mutex_);
            codes_.push_back(code);
        }
        posted_.notify_one();
    }
    // The oldest code, waiting for one when there is none.
    int Take() {
        std::unique_lock lock(mutex_);
        posted_.wait(lock, [&] { return !codes_.empty(); });
        const int code = codes_.front();
        codes_.pop_front();
        return code;
    }
    // The oldest code, or nothing when none is waiting.
    std::optional<int> TryTake() {
        std::lock_guard lock(mutex_);
        if (codes_.empty()) return std::nullopt;
        const int code = codes_.front();
        codes_.pop_front();
        return code;
    }

private:
    std::mutex mutex_;
    std::condition_variable posted_;
    std::deque<int> codes_;
};

}  // namespace kavrik::setup
