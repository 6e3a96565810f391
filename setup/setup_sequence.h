// The main window's handling of the command codes: the start of the wizard, the page sequence,
// what follows the Finish page, and the end of setup.
//
// Codes arrive either posted (Post: queued, handled by Run in the order posted, from any thread)
// or sent (Send: handled at once, inside the current handling). The order matters: a page
// command is sent, while the code a page ends with is posted.
//
//   SetupStart    show the background window (not silent, DlgSetupWindow true); check the
//                 system requirements (not silent, SysReqAnyWindows false), an error sends
//                 SetupEnd and stops; send the first page's command
//   PageNext      send the command of the first enabled page after the current one, searching
//                 up to page 11; none left: send SetupEnd. Page 10 is never shown.
//   PageBack      the same downwards to page 0
//   page 0..9     make it the current page, show it, post the code it ends with
//   AfterFinish   in a trial run (Imitation): post SetupEnd. Else page 11 is current; when the
//                 Finish page chose viewReadme, open the expanded FinalReadmePathname with the
//                 desktop's default program and let a watcher thread post ReadmeClosed once
//                 that program has ended; otherwise (or when it cannot be opened) go on as
//                 ReadmeClosed
//   ReadmeClosed  page 11 is current; when the Finish page chose runApplication, start the
//                 expanded Application_Pathname in the folder before its last "/"; post
//                 SetupEnd
//   SetupEnd      when a replacement waits for a restart, ask (language strings 11 and 10)
//                 and restart on Yes; then close the main window (a posted close, handled
//                 after what was posted before it), which ends Run with exit code 0
// Other codes (ResumeSetup, InstallDone, the Reinstall results) do nothing here.
//
// The sequence keeps no state of its own beyond the queue and the readme watchers: the pages,
// the current page, the finish choices and the restart flag live in the SetupDescription.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/process_launcher.h"
#include "setup/command_codes.h"
#include "setup/command_queue.h"
#include "setup/main_window.h"
#include "setup/readme_watcher.h"
#include "setup/setup_description.h"
#include "setupsupport/os_version.h"

namespace kavrik::setup {

struct SequenceServices {
    MainWindow& window;
    platform::ProcessLauncher& launcher;  // the readme's opener and the application
    const setupsupport::OsVersion& os;    // for the system requirements
};

class SetupSequence {
public:
    SetupSequence(SetupDescription& description, SequenceServices services);
    // Waits for a readme watcher that is still running.
    ~SetupSequence();
    SetupSequence(const SetupSequence&) = delete;
    SetupSequence& operator=(const SetupSequence&) = delete;

    // Queues `code`; any thread may post.
    void Post(int code) {
        queue_.Post(code);
        if (posted_) posted_();
    }
    // Called on the posting thread after each Post, so that a window system's event loop can
    // come back for the code (HandlePosted). Set before anything is posted.
    void OnPosted(std::function<void()> posted) { posted_ = std::move(posted); }
    // Handles `code` at once, on the calling (main) thread.
    void Send(int code);
    // The message loop: handles posted codes, waiting for them, until the main window is closed.
    // Returns the exit code, 0.
    int Run();
    // The same without waiting, for a window system that runs its own event loop: handles the
    // codes posted so far and those they post. The exit code once the main window was closed.
    std::optional<int> HandlePosted();

private:
    void OnSetupStart();
    void SearchPage(int from, int step);
    void OnShowPage(int page);
    void OnAfterFinish();
    void OnReadmeClosed();
    void OnSetupEnd();

    // The window's own close message in the queue, never a command code.
    static constexpr int kCloseWindow = 0x0010;

    SetupDescription& description_;
    SequenceServices services_;
    CommandQueue queue_;
    std::function<void()> posted_;
    std::vector<std::unique_ptr<ReadmeWatcher>> watchers_;
};

}  // namespace kavrik::setup
