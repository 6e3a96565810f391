#include "setup/wizard/wizard_session.h"

#include <QEventLoop>
#include <QMetaObject>
#include <QTimer>
#include <exception>
#include <memory>

#include "setup/reinstall_check.h"
#include "setup/setup_sequence.h"
#include "setup/wizard/reinstall_dialog.h"
#include "setup/wizard/splash_window.h"
#include "setup/wizard/wizard_window.h"

namespace kavrik::setup::wizard {

namespace {

constexpr const char* kReinstallErrorCaption = "Setup";

bool EndedByReinstallCheck(const WizardServices& s) {
    SetupDescription& d = s.pages.description;
    if (d.silentSetup || !d.variables.GetBool("EnableUninstaller")) return false;
    const ReinstallPorts ports{
        s.pages.registry, s.launcher,
        [&d] {
            ReinstallDialog dialog(d.variables);
            return dialog.exec();
        },
        [&s](std::string_view text) { s.boxes.Show(nullptr, kReinstallErrorCaption, text, platform::MessageIcon::Warning); }};
    return CheckReinstall(d.variables, ports) == ReinstallOutcome::EndSetup;
}

// Lets the command sequence run inside the event loop: every posted code brings the loop back
// here, where the codes are handled in order. A page's own event loop may post codes while an
// earlier one is being handled; those wait for the outer handling.
class SequencePump {
public:
    explicit SequencePump(QEventLoop& loop) : loop_(loop) {}
    void Attach(SetupSequence* sequence) { sequence_ = sequence; }

    void Wake() {
        QMetaObject::invokeMethod(
            &context_, [this] { Pump(); }, Qt::QueuedConnection);
    }
    int exitCode() const { return exitCode_; }
    void RethrowFailure() const {
        if (failure_) std::rethrow_exception(failure_);
    }

private:
    void Pump() {
        if (pumping_ || done_ || sequence_ == nullptr) return;
        pumping_ = true;
        try {
            if (const auto code = sequence_->HandlePosted()) {
                exitCode_ = *code;
                done_ = true;
            }
        } catch (...) {
            failure_ = std::current_exception();
            done_ = true;
        }
        pumping_ = false;
        if (done_) loop_.quit();
    }

    SetupSequence* sequence_ = nullptr;
    QEventLoop& loop_;
    QObject context_;
    bool pumping_ = false;
    bool done_ = false;
    int exitCode_ = 0;
    std::exception_ptr failure_;
};

}  // namespace

int RunWizardSession(const WizardServices& s) {
    if (EndedByReinstallCheck(s)) return 0;
    SetupDescription& d = s.pages.description;
    QEventLoop loop;
    WizardWindow window(s.pages, s.boxes, s.restart);
    std::unique_ptr<SplashWindow> splash;
    // The pump outlives the sequence: a readme watcher still running when the sequence is
    // destroyed may post once more.
    SequencePump pump(loop);
    {
        SetupSequence sequence(d, {window, s.launcher, s.os});
        pump.Attach(&sequence);
        sequence.OnPosted([&pump] { pump.Wake(); });

        if (!d.silentSetup && d.variables.GetBool("DlgSplashWindow")) {
            splash = SplashWindow::Load(d.variables.Get("SplWBitmap_Pathname", true));
        }
        if (splash) {
            splash->show();
            QTimer::singleShot(s.splashTime, splash.get(), [&sequence, &splash] {
                sequence.Post(kSetupStart);
                splash->hide();
            });
        } else {
            sequence.Post(kSetupStart);
        }
        loop.exec();
        pump.Attach(nullptr);
    }
    pump.RethrowFailure();
    return pump.exitCode();
}

}  // namespace kavrik::setup::wizard
