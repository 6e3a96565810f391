/*
 * Runs a subclass's Run() on a std::thread that first blocks on a gate shared by the object and
 * the thread. Start() moves the gate from Suspended to Resumed. The destructor turns a
 * still-Suspended gate into Abandoned, so the worker returns without running. The worker sets
 * Finished after Run(). Wait() blocks while the state is Resumed and returns on any other state.
 */
#include "setupsupport/thread.h"

#include <condition_variable>
#include <mutex>
#include <system_error>

namespace kavrik::setupsupport::thread {

// Shared by the object and its thread, so either may go first.
struct Thread::Gate {
    std::mutex mutex;
    std::condition_variable changed;
    enum class State { Suspended, Resumed, Abandoned, Finished } state = State::Suspended;
};

Thread::Thread() : gate_(std::make_shared<Gate>()) {
    try {
        handle_ = std::thread(&Thread::Body, gate_, this);
    } catch (const std::system_error&) {
        throw Error("Can't create thread.");
    }
}

Thread::~Thread() {
    {
        std::lock_guard lock(gate_->mutex);
        if (gate_->state == Gate::State::Suspended) gate_->state = Gate::State::Abandoned;
    }
    gate_->changed.notify_all();
    // The thread is detached rather than joined, so the destructor never blocks; the worker keeps
    // its own copy of the gate.
    if (handle_.joinable()) handle_.detach();
}

void Thread::Start() {
    if (started_) throw Error("Thread can be started only once.");
    started_ = true;
    {
        std::lock_guard lock(gate_->mutex);
        // `started_` is already set, so a Start() that fails here can't be retried.
        if (gate_->state != Gate::State::Suspended) throw Error("Thread can not be started.");
        gate_->state = Gate::State::Resumed;
    }
    gate_->changed.notify_all();
}

void Thread::Wait() {
    std::unique_lock lock(gate_->mutex);
    gate_->changed.wait(lock, [&] {
        return gate_->state == Gate::State::Finished || gate_->state == Gate::State::Suspended ||
               gate_->state == Gate::State::Abandoned;
    });
}

void Thread::Body(std::shared_ptr<Gate> gate, Thread* self) {
    {
        std::unique_lock lock(gate->mutex);
        // The predicate absorbs spurious wakeups; any state other than Suspended ends the wait.
        gate->changed.wait(lock, [&] { return gate->state != Gate::State::Suspended; });
        if (gate->state == Gate::State::Abandoned) return;
    }
    try {
        self->Run();
    } catch (...) {
        // The worker's failures end it quietly.
    }
    {
        std::lock_guard lock(gate->mutex);
        gate->state = Gate::State::Finished;
    }
    gate->changed.notify_all();
}

}  // namespace kavrik::setupsupport::thread
