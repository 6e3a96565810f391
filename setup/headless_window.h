// The window side of setup without a display.
//
// The progress page (8) runs the copying job on its thread and ends with PageNext once the job
// has finished. SIGINT, SIGTERM or SIGHUP while it runs ask the job to stop at the next record
// boundary; the page waits for it and ends with SetupEnd, and stopped() tells the runner. A
// package that cannot be read as a zip throws FileException("setup.zip", 1) out of the page. A
// failed installation ends with SetupEnd too, its failures() kept for the runner to report.
//
// The other pages need a user; without a display each one takes its defaults, says so on the
// progress stream and ends with PageNext: the language, destination and program folder stay as
// the description sets them, and the licence counts as accepted as in a silent installation.
// The Finish page leaves both of its choices off: there is no display to show a readme or run
// the application on.
//
// The background window and the restart do nothing; a message box is written to the error
// stream as "<caption>: <text>"; the restart question is answered No.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "setup/install_job.h"
#include "setup/main_window.h"
#include "setup/setup_description.h"

namespace kavrik::setup {

class HeadlessWindow final : public MainWindow {
public:
    HeadlessWindow(SetupDescription& description, JobServices services, std::FILE* notes, std::FILE* errors)
        : description_(description), services_(services), notes_(notes), errors_(errors) {}

    void ShowBackground() override {}
    void ShowMessage(const std::string& text, const std::string& caption, MessageIcon icon) override;
    bool AskYesNo(const std::string&, const std::string&) override { return false; }
    int ShowPage(int page) override;
    void RestartSystem() override {}
    void Close() override {}

    // The copying job was stopped before its end.
    bool stopped() const { return stopped_; }
    // What the copying job could not do; empty after a complete installation.
    const std::vector<std::string>& failures() const { return failures_; }

private:
    int RunCopyingJob();
    int TakeDefaults(int page);

    SetupDescription& description_;
    JobServices services_;
    std::FILE* notes_;
    std::FILE* errors_;
    bool stopped_ = false;
    std::vector<std::string> failures_;
};

}  // namespace kavrik::setup
