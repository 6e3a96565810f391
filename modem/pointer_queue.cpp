/*
 * Keeps the queue's pointers in a fixed ring of slots whose read and write indices wrap after
 * lastIndex. Equal indices mean either empty or full, and fillState tells which. Each operation
 * holds the queue's mutex for its whole body.
 */
#include "modem/pointer_queue.h"

#include <new>

namespace kavrik::modem {

PointerQueue* QueueCreate(std::int32_t capacity) {
    // Both allocations use nothrow new, so any failure comes back as null rather than an
    // exception.
    if (capacity <= 0) return nullptr;
    auto* queue = new (std::nothrow) PointerQueue;
    if (queue == nullptr) return nullptr;
    queue->slots.reset(new (std::nothrow) void*[static_cast<std::size_t>(capacity)]());
    if (!queue->slots) {
        delete queue;
        return nullptr;
    }
    queue->lastIndex = capacity - 1;
    return queue;
}

void* QueuePut(PointerQueue* queue, void* pointer) {
    if (queue == nullptr) return nullptr;
    std::lock_guard guard(queue->lock);
    // For capacity 3, three puts bring writeIndex back to readIndex 0 and set kFull, so a fourth
    // put returns null.
    if (queue->writeIndex == queue->readIndex && queue->fillState == PointerQueue::kFull) return nullptr;
    queue->slots[static_cast<std::size_t>(queue->writeIndex)] = pointer;
    ++queue->itemCount;
    if (++queue->writeIndex > queue->lastIndex) queue->writeIndex = 0;
    if (queue->writeIndex == queue->readIndex) queue->fillState = PointerQueue::kFull;
    return pointer;
}

void* QueueGet(PointerQueue* queue) {
    if (queue == nullptr) return nullptr;
    std::lock_guard guard(queue->lock);
    if (queue->writeIndex == queue->readIndex && queue->fillState == PointerQueue::kEmpty) return nullptr;
    void* pointer = queue->slots[static_cast<std::size_t>(queue->readIndex)];
    --queue->itemCount;
    if (++queue->readIndex > queue->lastIndex) queue->readIndex = 0;
    // Puts never reset fillState to kEmpty: it is read only when the indices meet, and whichever
    // put or get made them meet last has set it.
    if (queue->readIndex == queue->writeIndex) queue->fillState = PointerQueue::kEmpty;
    return pointer;
}

void* QueuePeek(PointerQueue* queue) {
    if (queue == nullptr) return nullptr;
    std::lock_guard guard(queue->lock);
    if (queue->writeIndex == queue->readIndex && queue->fillState == PointerQueue::kEmpty) return nullptr;
    return queue->slots[static_cast<std::size_t>(queue->readIndex)];
}

// Deleting the queue frees the slot array through its unique_ptr.
void QueueDestroy(PointerQueue* queue) { delete queue; }

}  // namespace kavrik::modem
