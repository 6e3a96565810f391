#include "setup/headless_window.h"

#include <poll.h>
#include <pthread.h>
#include <signal.h>

#include <atomic>

#include "platform/io/signal_stop.h"
#include "setup/command_codes.h"
#include "setup/package_archive.h"
#include "setupsupport/file_exception.h"

namespace kavrik::setup {

namespace {

constexpr const char* kPageNames[] = {
    "Select Language",
    "Welcome",
    "Software License Agreement",
    "Readme Information",
    "User Information",
    "Choose Destination Directory",
    "Select Program Folder",
    "Start Copying Files",
    "progress",
    "Setup Complete",
};
constexpr int kFinishPage = 9;

}  // namespace

void HeadlessWindow::ShowMessage(const std::string& text, const std::string& caption, MessageIcon) {
    std::fprintf(errors_, "%s: %s\n", caption.c_str(), text.c_str());
}

int HeadlessWindow::ShowPage(int page) { return page == kCopyingPage ? RunCopyingJob() : TakeDefaults(page); }

int HeadlessWindow::TakeDefaults(int page) {
    if (page == kFinishPage) {
        description_.viewReadme = false;
        description_.runApplication = false;
    }
    if (page >= 0 && page < static_cast<int>(std::size(kPageNames))) {
        std::fprintf(notes_, "No display: the %s page takes its defaults\n", kPageNames[page]);
    }
    return kPageNext;
}

int HeadlessWindow::RunCopyingJob() {
    // Interrupting setup asks the job to stop at the next record boundary and waits for it, so
    // the record of what was made is still written; more signals change nothing. The job's
    // threads start with the stop signals blocked, so that they come to this thread and never
    // cut a file operation short.
    platform::SignalStop signals(platform::SignalStop::Repeat::Ignored);
    sigset_t stopSignals, previous;
    sigemptyset(&stopSignals);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&stopSignals, signal);
    pthread_sigmask(SIG_BLOCK, &stopSignals, &previous);
    std::atomic<bool> finished{false};  // InstallDone
    bool packageUnreadable = false;
    {
        InstallJob job(description_, services_, {}, [&] { finished = true; });
        job.Start();
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
        bool stopAsked = false;
        while (!finished) {
            pollfd watch{signals.Signal() == 0 ? signals.Fd() : -1, POLLIN, 0};
            ::poll(&watch, 1, 100);
            if (signals.Signal() != 0 && !stopAsked) {
                stopAsked = true;
                job.RequestStop();
            }
        }
        job.Wait();
        stopped_ = job.stopped();
        packageUnreadable = job.packageUnreadable();
        failures_ = job.failures();
        description_.rebootNeeded = job.rebootNeeded();
    }
    // Nothing was made, and there is no installation folder to hold a record.
    if (packageUnreadable) {
        throw setupsupport::FileException(PackageArchive::kFileName, setupsupport::FileException::kFileNotFound);
    }
    return stopped_ || !failures_.empty() ? kSetupEnd : kPageNext;
}

}  // namespace kavrik::setup
