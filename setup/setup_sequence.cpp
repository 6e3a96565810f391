/*
 * Turns command codes into wizard steps. Run and HandlePosted take codes from the queue and pass
 * each one to Send, except the close message, which ends the loop. Send's handlers either send the
 * next code at once (page commands, or SetupEnd after an aborting requirement) or post it, so it
 * is handled after the current handling has returned.
 */
#include "setup/setup_sequence.h"

#include <cstdint>

#include "platform/desktop_open.h"
#include "setup/system_requirements.h"

namespace kavrik::setup {

namespace {

// The current page after Finish. PageNext from here searches from 12, finds no page and sends
// SetupEnd.
constexpr int kAfterFinishPage = 11;
constexpr int kUnusedPage = 10;
constexpr int kRestartCaptionString = 10;
constexpr int kRestartQuestionString = 11;

}  // namespace

SetupSequence::SetupSequence(SetupDescription& description, SequenceServices services)
    : description_(description), services_(services) {}

// Each watcher's callback captures this and posts into queue_, so every watcher must have finished
// before those members are destroyed.
SetupSequence::~SetupSequence() {
    for (const auto& watcher : watchers_) watcher->Wait();
}

int SetupSequence::Run() {
    for (;;) {
        const int code = queue_.Take();
        // The close message never reaches Send. Codes posted after it stay in the queue unhandled.
        if (code == kCloseWindow) {
            services_.window.Close();
            return 0;
        }
        Send(code);
    }
}

std::optional<int> SetupSequence::HandlePosted() {
    // TryTake yields nothing once the queue is empty. Codes posted by the codes handled here join
    // the queue and are taken in this same loop, so a chain of posts runs to its end.
    while (const auto code = queue_.TryTake()) {
        if (*code == kCloseWindow) {
            services_.window.Close();
            return 0;
        }
        Send(*code);
    }
    return std::nullopt;
}

void SetupSequence::Send(int code) {
    switch (code) {
        case kSetupStart: OnSetupStart(); return;
        case kPageNext: SearchPage(description_.currentPage + 1, +1); return;
        // PageBack on page 0 searches from -1, finds nothing and sends SetupEnd.
        case kPageBack: SearchPage(description_.currentPage - 1, -1); return;
        case kAfterFinish:
        case kAfterFinishOther: OnAfterFinish(); return;
        case kReadmeClosed: OnReadmeClosed(); return;
        case kSetupEnd: OnSetupEnd(); return;
        default:
            // Unknown codes that DialogPageOf maps to no page are dropped.
            if (const auto page = DialogPageOf(code)) OnShowPage(*page);
            return;
    }
}

void SetupSequence::OnSetupStart() {
    const SetupDescription& d = description_;
    if (!d.silentSetup && d.variables.GetBool("DlgSetupWindow")) services_.window.ShowBackground();
    if (!d.silentSetup && !d.variables.GetBool("SysReqAnyWindows")) {
        for (const auto& message : CheckSystemRequirements(d.variables, d.languageFile, services_.os)) {
            services_.window.ShowMessage(message.text, message.caption,
                                         message.abort ? MessageIcon::Error : MessageIcon::Warning);
            // An aborting message is the last one returned, and SetupEnd is sent at once, so the
            // first page is never shown.
            if (message.abort) {
                Send(kSetupEnd);
                return;
            }
        }
    }
    // firstPage is not checked against pages[] here.
    Send(PageCommand(d.firstPage));
}

void SetupSequence::SearchPage(int from, int step) {
    const auto& pages = description_.pages;
    // The 64-bit index lets the search start at -1 or 12. Example: Next on page 9 tries 10, which
    // is always skipped, then 11; if neither is shown, SetupEnd follows.
    for (std::int64_t page = from; page >= 0 && page < static_cast<std::int64_t>(pages.size()); page += step) {
        if (page != kUnusedPage && pages[static_cast<std::size_t>(page)]) {
            Send(PageCommand(static_cast<int>(page)));
            return;
        }
    }
    Send(kSetupEnd);
}

void SetupSequence::OnShowPage(int page) {
    description_.currentPage = page;
    // ShowPage returns the code the page ends with. Posting that code lets this handling unwind
    // before the next step runs.
    Post(services_.window.ShowPage(page));
}

void SetupSequence::OnAfterFinish() {
    const VariableTable& v = description_.variables;
    if (v.GetBool("Imitation")) {
        Post(kSetupEnd);
        return;
    }
    description_.currentPage = kAfterFinishPage;
    if (description_.viewReadme) {
        auto process = platform::OpenWithDefaultProgram(services_.launcher, v.Get("FinalReadmePathname", true));
        if (process) {
            // The watcher calls this from its own thread, so it posts the code rather than sending
            // it.
            watchers_.push_back(std::make_unique<ReadmeWatcher>(std::move(process), [this] { Post(kReadmeClosed); }));
            watchers_.back()->Start();
            // Returning here makes runApplication and SetupEnd wait for ReadmeClosed.
            return;
        }
    }
    OnReadmeClosed();
}

void SetupSequence::OnReadmeClosed() {
    description_.currentPage = kAfterFinishPage;
    if (description_.runApplication) {
        const std::string application = description_.variables.Get("Application_Pathname", true);
        // Example: /opt/app/bin/tool starts in /opt/app/bin; a name without '/' gets an empty
        // folder. The path itself is also passed as the only argument.
        const auto slash = application.rfind('/');
        services_.launcher.Start(application, {application},
                                 slash == std::string::npos ? std::string() : application.substr(0, slash));
    }
    Post(kSetupEnd);
}

void SetupSequence::OnSetupEnd() {
    if (description_.rebootNeeded) {
        const IniText& language = description_.languageFile;
        if (services_.window.AskYesNo(LanguageString(language, kRestartQuestionString),
                                      LanguageString(language, kRestartCaptionString))) {
            services_.window.RestartSystem();
        }
    }
    // Uses queue_.Post, not Post, so posted_ is not called for the close message; a loop that is
    // already draining takes it after what was posted before.
    queue_.Post(kCloseWindow);
}

}  // namespace kavrik::setup
