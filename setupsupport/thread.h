// The worker thread of setup and uninstall.
//
// A Thread is made suspended and runs Run() once Start() is called. An exception leaving Run()
// is swallowed on the worker thread. Destroying the object neither stops nor waits for the
// thread, so the owner keeps the object alive until Run() has returned; Wait() lets it do so.
// A Thread destroyed without being started lets its suspended thread end without calling Run().
#pragma once

#include <memory>
#include <string>
#include <thread>

namespace kavrik::setupsupport::thread {

class GenericError {
public:
    GenericError(const char* classText, const char* message) : classText_(classText), message_(message) {}
    virtual ~GenericError() = default;
    const char* classText() const { return classText_; }
    const char* message() const { return message_; }

private:
    const char* classText_;
    const char* message_;
};

class Thread {
public:
    class Error : public GenericError {
    public:
        explicit Error(const char* message) : GenericError("class Thread", message) {}
    };

    // Throws Error "Can't create thread." when the system has no thread to give.
    Thread();
    virtual ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Throws Error "Thread can be started only once." on a second call (resuming nothing).
    void Start();
    // Waits until Run() has returned (or, for a thread never started, returns at once).
    void Wait();
    bool started() const { return started_; }

protected:
    virtual void Run() = 0;

private:
    struct Gate;
    static void Body(std::shared_ptr<Gate> gate, Thread* self);

    bool started_ = false;
    std::shared_ptr<Gate> gate_;
    std::thread handle_;
};

}  // namespace kavrik::setupsupport::thread
