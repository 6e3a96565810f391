// Bounded first-in-first-out queue of untyped pointers behind one lock.
//
// Carries the filled capture buffers from the audio callback to the capture thread, and the
// texts of the live feed. The queue never owns or frees the pointers it carries. Every
// operation is safe to call from any thread; a null queue makes every operation a no-op that
// returns null.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

namespace kavrik::modem {

struct PointerQueue {
    enum FillState : std::int32_t { kFull = 2, kEmpty = 3 };

    std::mutex lock;                  // guards every other field
    std::int32_t itemCount = 0;       // pointers held
    std::int32_t lastIndex = 0;       // capacity - 1
    std::unique_ptr<void*[]> slots;   // ring storage
    std::int32_t writeIndex = 0;      // slot for the next put
    std::int32_t readIndex = 0;       // slot for the next get
    std::int32_t fillState = kEmpty;  // consulted only when writeIndex == readIndex
};

// A new empty queue, or null when capacity is not positive or storage cannot be had.
PointerQueue* QueueCreate(std::int32_t capacity);
// Stores the pointer and returns it; null when the queue is full (nothing changes).
void* QueuePut(PointerQueue* queue, void* pointer);
// Removes and returns the oldest pointer; null when empty.
void* QueueGet(PointerQueue* queue);
// Returns the oldest pointer without removing it; null when empty.
void* QueuePeek(PointerQueue* queue);
// Frees the queue; the carried pointers are not touched.
void QueueDestroy(PointerQueue* queue);

struct QueueDeleter {
    void operator()(PointerQueue* queue) const { QueueDestroy(queue); }
};
using PointerQueueHandle = std::unique_ptr<PointerQueue, QueueDeleter>;

}  // namespace kavrik::modem
