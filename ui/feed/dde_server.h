// The live feed's server logic: one service with the topics "ACARS" (item "LiveData": the text
// of each ACARS message) and "HFDL" (item "Aircraft": one record per aircraft update), a queue
// of at most 10 waiting texts per item, and the transactions clients make. The transport (the
// D-Bus session bus) is outside: it turns client calls into these transactions and delivers
// the advise texts that DdePostPending hands it.
//
// Threads: PublishLiveData and PublishAircraft on the capture thread; the transactions and
// DdePostPending on the main thread. The queues hold copies of the texts behind a lock; the
// flags are atomic words.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <string_view>

#include "modem/pointer_queue.h"
#include "protocol/ports.h"

namespace kavrik::feed {

inline constexpr int kFeedQueueCapacity = 10;
inline constexpr std::size_t kMaxFeedText = 499;  // longer texts are cut

enum class Topic { Acars, Hfdl };

class DdeServer : public protocol::FeedPort {
public:
    DdeServer();
    ~DdeServer() override;
    DdeServer(const DdeServer&) = delete;
    DdeServer& operator=(const DdeServer&) = delete;

    // --- Capture thread.
    void PublishLiveData(std::string_view text) override;
    void PublishAircraft(const protocol::AircraftEntry& entry) override;

    // --- Main thread: the transactions.
    // A client connects on a topic; from then on that topic's texts are queued.
    void Connect(Topic topic);
    // "LiveData" or "Aircraft" (exactly) starts advising that item; anything else is refused.
    bool AdviseStart(std::string_view item);
    // Stops advising the item for every client; true for any item.
    bool AdviseStop(std::string_view item);
    // The next waiting text of the item named by its first letter ("A...": Aircraft, "L...":
    // LiveData); empty when nothing waits or the item is neither.
    std::string Request(std::string_view item);

    // Timer 4: for each advised item with texts waiting, asks `post` to send one advise round
    // (topic, item); the transport then gives each advise link one Request of its own.
    void DdePostPending(const std::function<void(Topic, std::string_view item)>& post);

    bool TopicUsed(Topic topic) const;
    bool Advised(std::string_view item) const;

private:
    void Queue(modem::PointerQueue* queue, std::string text);

    std::atomic<bool> acarsTopicUsed_{false};
    std::atomic<bool> hfdlTopicUsed_{false};
    std::atomic<bool> liveDataAdvised_{false};
    std::atomic<bool> aircraftAdvised_{false};
    modem::PointerQueueHandle liveData_;  // std::string* copies, owned while queued
    modem::PointerQueueHandle aircraft_;
};

}  // namespace kavrik::feed
