// Ending the program on SIGINT, SIGTERM and SIGHUP whatever its threads are doing. The handler
// does nothing but note the signal and fire wake pipes: its own, which the main thread watches
// (a QSocketNotifier on Fd()) to run the orderly stop, and those registered with AlsoWake,
// which reads and writes blocked in platform::ReadSome / WriteAll poll, so that they give up at
// once instead of holding up the threads the stop has to join.
//
// A second stop signal, while the first one's stop is still under way, ends the program at once
// by that signal's default action: the way out when something the stop waits for hangs. A
// program whose stop must run to its end (setup, writing the record of what it made) asks for
// Repeat::Ignored instead.
//
// SIGPIPE is ignored while the object lives: a write to a pipe whose reader has gone fails
// with EPIPE where it happened, and the writer decides what that means.
//
// One object at a time (a signal handler can only find it through a static); the previous
// dispositions come back when it is destroyed. Construct and destroy on the main thread.
#pragma once

#include <array>
#include <atomic>
#include <csignal>

#include "platform/io/wake_pipe.h"

namespace kavrik::platform {

class SignalStop {
public:
    enum class Repeat { EndsAtOnce, Ignored };

    explicit SignalStop(Repeat repeat = Repeat::EndsAtOnce);
    ~SignalStop();
    SignalStop(const SignalStop&) = delete;
    SignalStop& operator=(const SignalStop&) = delete;

    // Readable once a stop signal has come.
    int Fd() const { return pipe_.Fd(); }
    // The first stop signal received, 0 before any.
    int Signal() const { return signal_.load(); }

    // Fires `pipe` too when a signal comes (and at once if one already has). At most four;
    // the pipe must stay alive as long as this object.
    void AlsoWake(const WakePipe& pipe);

private:
    static void Handle(int signal);

    WakePipe pipe_;
    const Repeat repeat_;
    std::atomic<int> signal_{0};
    std::array<std::atomic<const WakePipe*>, 4> others_{};
    struct sigaction previous_[4] = {};
};

}  // namespace kavrik::platform
