// The short-lived thread that waits, without time limit, for the program showing the readme
// opened after Finish, lets go of it and then reports that it was closed.
//
// The owner keeps the object alive until the thread is done (Wait).
#pragma once

#include <functional>
#include <memory>

#include "platform/process_launcher.h"
#include "setupsupport/thread.h"

namespace kavrik::setup {

class ReadmeWatcher final : public setupsupport::thread::Thread {
public:
    // onClosed is called on the watcher's thread once the process has ended.
    ReadmeWatcher(std::unique_ptr<platform::StartedProcess> process, std::function<void()> onClosed)
        : process_(std::move(process)), onClosed_(std::move(onClosed)) {}

protected:
    void Run() override {
        process_->Wait();
        process_.reset();
        onClosed_();
    }

private:
    std::unique_ptr<platform::StartedProcess> process_;
    std::function<void()> onClosed_;
};

}  // namespace kavrik::setup
