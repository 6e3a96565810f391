// The progress box: starts the removal job when it is first shown and follows it with six
// check lines and a progress bar. The job reaches the box only through queued calls on the
// box's (the window) thread: SectionDone and the shared-file question wait until they are
// handled, RemovalDone does not. After RemovalDone "OK" ends the box with kEndUninstall, and
// "Details..." lists what could not be removed (enabled only when something could not). Until
// then neither Escape nor the close box can leave it.
#pragma once

#include <QDialog>

#include <array>
#include <chrono>
#include <memory>

#include "platform/dialog/message_boxes.h"
#include "platform/registry.h"
#include "uninstall/removal_view.h"
#include "uninstall/uninstall_job.h"
#include "uninstall/uninstall_model.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace kavrik::uninstall {

struct ProgressPorts {
    platform::Registry& registry;
    Unregistration& unregistration;
    platform::MessageBoxes& boxes;
    std::chrono::milliseconds pause = std::chrono::milliseconds(200);
};

class ProgressBox final : public QDialog, private RemovalView {
public:
    ProgressBox(UninstallModel& model, ProgressPorts ports);
    ~ProgressBox() override;
    void reject() override {}

    bool jobDone() const { return jobDone_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    // RemovalView, called on the job's thread.
    void SetRange(int total) override;
    void Advance() override;
    void SectionDone(int code) override;
    void RemovalDone() override;
    int AskSharedFile(const std::string& path) override;
    void ShowMessage(const std::string& text, const std::string& caption) override;

    // The same on the window thread.
    void OnSectionDone(int code);
    void OnRemovalDone();

    UninstallModel& model_;
    ProgressPorts ports_;
    std::array<QLabel*, 6> checkMarks_{};
    QProgressBar* bar_ = nullptr;
    QLabel* closingLine_ = nullptr;
    QPushButton* details_ = nullptr;
    QPushButton* ok_ = nullptr;
    std::unique_ptr<UninstallJob> job_;
    bool jobDone_ = false;
    bool closing_ = false;
};

}  // namespace kavrik::uninstall
