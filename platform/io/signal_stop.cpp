#include "platform/io/signal_stop.h"

#include <cstdlib>

namespace kavrik::platform {

namespace {

constexpr int kSignals[4] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

std::atomic<SignalStop*> active{nullptr};

}  // namespace

SignalStop::SignalStop(Repeat repeat) : repeat_(repeat) {
    active.store(this);
    struct sigaction stop {};
    stop.sa_handler = &SignalStop::Handle;
    sigemptyset(&stop.sa_mask);
    // No SA_RESTART: a system call of the thread that takes the signal returns with EINTR.
    stop.sa_flags = 0;
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    for (int i = 0; i < 4; ++i) ::sigaction(kSignals[i], kSignals[i] == SIGPIPE ? &ignore : &stop, &previous_[i]);
}

SignalStop::~SignalStop() {
    for (int i = 0; i < 4; ++i) ::sigaction(kSignals[i], &previous_[i], nullptr);
    active.store(nullptr);
}

void SignalStop::AlsoWake(const WakePipe& pipe) {
    for (auto& slot : others_) {
        const WakePipe* expected = nullptr;
        if (slot.compare_exchange_strong(expected, &pipe)) {
            if (signal_.load() != 0) pipe.Fire();
            return;
        }
    }
    std::abort();  // more than four: a programming error
}

void SignalStop::Handle(int signal) {
    SignalStop* self = active.load();
    if (self == nullptr) return;
    int none = 0;
    if (!self->signal_.compare_exchange_strong(none, signal)) {
        if (self->repeat_ == Repeat::Ignored) return;
        // Asked again while the orderly stop is under way (something below us hangs): the
        // signal's own default action, at once. Files being saved are never torn by that.
        ::signal(signal, SIG_DFL);
        ::raise(signal);
        return;
    }
    self->pipe_.Fire();
    for (const auto& slot : self->others_)
        if (const WakePipe* other = slot.load()) other->Fire();
}

}  // namespace kavrik::platform
