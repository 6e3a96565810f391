// A one-shot wake-up: once fired, its descriptor stays readable for good, so any number of
// threads waiting in poll() on it (next to the descriptor they really wait for) all wake up and
// keep seeing it. Firing is async-signal-safe and may happen any number of times.
#pragma once

namespace kavrik::platform {

class WakePipe {
public:
    WakePipe();  // aborts the program when no pipe can be made: nothing could be stopped then
    ~WakePipe();
    WakePipe(const WakePipe&) = delete;
    WakePipe& operator=(const WakePipe&) = delete;

    // Any thread, and signal handlers.
    void Fire() const;
    bool Fired() const;
    // The end to poll for POLLIN; never read from it.
    int Fd() const { return readFd_; }

private:
    int readFd_ = -1;
    int writeFd_ = -1;
};

}  // namespace kavrik::platform
