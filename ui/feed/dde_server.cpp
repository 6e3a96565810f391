/*
 * Holds two bounded queues of heap-allocated strings, live data and aircraft records. A text is
 * queued only after some client has connected to the matching topic. Request pops one text, and
 * the advise flags decide which items DdePostPending reports. Queued strings are owned by the
 * queues until taken or drained by the destructor.
 */
#include "dde_server.h"

#include "feed_records.h"

namespace kavrik::feed {

namespace {

// Takes ownership of one queued string, moves its text out and frees it. An empty queue gives "".
std::string TakeText(modem::PointerQueue* queue) {
    auto* text = static_cast<std::string*>(modem::QueueGet(queue));
    if (text == nullptr) return {};
    std::string result = std::move(*text);
    delete text;
    return result;
}

}  // namespace

DdeServer::DdeServer() : liveData_(modem::QueueCreate(kFeedQueueCapacity)), aircraft_(modem::QueueCreate(kFeedQueueCapacity)) {}

DdeServer::~DdeServer() {
    while (modem::QueuePeek(liveData_.get()) != nullptr) TakeText(liveData_.get());
    while (modem::QueuePeek(aircraft_.get()) != nullptr) TakeText(aircraft_.get());
}

void DdeServer::Queue(modem::PointerQueue* queue, std::string text) {
    // Texts longer than kMaxFeedText are cut to that length.
    if (text.size() > kMaxFeedText) text.resize(kMaxFeedText);
    auto* copy = new std::string(std::move(text));
    if (modem::QueuePut(queue, copy) == nullptr) delete copy;  // full: the text is not queued
}

void DdeServer::PublishLiveData(std::string_view text) {
    // Nothing is queued until a client has connected on the ACARS topic, so texts do not pile up
    // without a reader.
    if (!acarsTopicUsed_) return;
    // The text ends at its first NUL, as a C string would.
    Queue(liveData_.get(), std::string(text.substr(0, text.find('\0'))));
}

void DdeServer::PublishAircraft(const protocol::AircraftEntry& entry) {
    if (!hfdlTopicUsed_) return;
    Queue(aircraft_.get(), AircraftRecord(entry));
}

void DdeServer::Connect(Topic topic) { (topic == Topic::Acars ? acarsTopicUsed_ : hfdlTopicUsed_) = true; }

bool DdeServer::AdviseStart(std::string_view item) {
    if (item == "LiveData") {
        liveDataAdvised_ = true;
        return true;
    }
    if (item == "Aircraft") {
        aircraftAdvised_ = true;
        return true;
    }
    return false;
}

bool DdeServer::AdviseStop(std::string_view item) {
    if (item == "LiveData") liveDataAdvised_ = false;
    if (item == "Aircraft") aircraftAdvised_ = false;
    return true;
}

std::string DdeServer::Request(std::string_view item) {
    // Only the first letter of the item is checked, so "Aircraft" and any other name starting with
    // 'A' pop an aircraft record.
    if (item.starts_with('A')) return TakeText(aircraft_.get());
    if (item.starts_with('L')) return TakeText(liveData_.get());
    return {};
}

void DdeServer::DdePostPending(const std::function<void(Topic, std::string_view)>& post) {
    // An item is posted only when its queue has a text waiting and it is being advised.
    if (modem::QueuePeek(liveData_.get()) != nullptr && liveDataAdvised_) post(Topic::Acars, "LiveData");
    if (modem::QueuePeek(aircraft_.get()) != nullptr && aircraftAdvised_) post(Topic::Hfdl, "Aircraft");
}

bool DdeServer::TopicUsed(Topic topic) const { return topic == Topic::Acars ? acarsTopicUsed_ : hfdlTopicUsed_; }

bool DdeServer::Advised(std::string_view item) const {
    if (item == "LiveData") return liveDataAdvised_;
    if (item == "Aircraft") return aircraftAdvised_;
    return false;
}

}  // namespace kavrik::feed
