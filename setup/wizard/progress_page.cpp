// The progress page: runs the copying job on its own thread and ends with PageNext once the
// job is done. The job reaches the page only through calls queued to the page's thread.
//
// Cancel holds the job at its next record boundary and asks through Exit Setup. Resume lets it
// go on; Exit Setup stops it and takes back everything this run made, so that the question's
// "will not be installed" holds even when the job had already finished. A job that ends while
// the question is open ends the page once it is answered with Resume.
#include <QLabel>
#include <QMetaObject>
#include <QProgressBar>
#include <QPushButton>
#include <atomic>
#include <climits>
#include <cstdio>

#include "setup/command_codes.h"
#include "setup/package_archive.h"
#include "setup/wizard/pages.h"
#include "setup/wizard/setup_text.h"
#include "setupsupport/file_exception.h"

namespace kavrik::setup::wizard {

namespace {

// The bar and the status text, called from the job's thread.
class QueuedProgress final : public Progress {
public:
    QueuedProgress(QProgressBar* bar, QLabel* status) : bar_(bar), status_(status) {}
    void SetRange(std::uint32_t total) override {
        steps_ = 0;
        const int maximum = static_cast<int>(std::min<std::uint32_t>(total, INT_MAX));
        QMetaObject::invokeMethod(
            bar_,
            [bar = bar_, maximum] {
                bar->setRange(0, maximum);
                bar->setValue(0);
            },
            Qt::QueuedConnection);
    }
    void Step() override {
        const int value = ++steps_;
        QMetaObject::invokeMethod(
            bar_, [bar = bar_, value] { bar->setValue(std::min(value, bar->maximum())); }, Qt::QueuedConnection);
    }
    // A path too long for the line loses its middle, so that the file's name stays in view.
    void SetStatus(std::string_view text) override {
        QMetaObject::invokeMethod(
            status_,
            [status = status_, shown = FromSetupText(text)] {
                status->setText(status->fontMetrics().elidedText(shown, Qt::ElideMiddle, status->width()));
            },
            Qt::QueuedConnection);
    }

private:
    QProgressBar* bar_;
    QLabel* status_;
    std::atomic<int> steps_{0};
};

class ProgressPage final : public WizardPage {
public:
    ProgressPage(PageContext& context, QWidget* owner) : WizardPage(context, owner, "ProcessTitle", 186, 95) {
        auto* status = new QLabel(this);
        status->setTextFormat(Qt::PlainText);
        status->setWordWrap(false);
        Place(status, 1033, {7, 20, 172, 13});
        auto* bar = new QProgressBar(this);
        bar->setTextVisible(false);
        bar->setRange(0, 1);
        bar->setValue(0);
        Place(bar, 1032, {7, 41, 172, 16});
        auto* cancel = AddVarButton(2, {65, 74, 50, 14}, "ProcessCancel");
        connect(cancel, &QPushButton::clicked, this, [this] { Cancel(); });
        progress_ = std::make_unique<QueuedProgress>(bar, status);
        job_ = std::make_unique<InstallJob>(description_, JobServices{context.registry, context.libraries, *progress_},
                                            context.jobOptions, [this] {
                                                QMetaObject::invokeMethod(
                                                    this, [this] { InstallDone(); }, Qt::QueuedConnection);
                                            });
        job_->Start();
    }
    ~ProgressPage() override { Finish(); }

protected:
    void Cancel() override {
        asking_ = true;
        job_->Hold(true);
        const int answer = AskExit();
        asking_ = false;
        if (answer == kSetupEnd) {
            leaving_ = true;
            job_->RequestStop();
            Finish();
            for (const std::string& line : job_->Undo()) std::fprintf(stderr, "setup: %s\n", line.c_str());
            done(kSetupEnd);
        } else {
            job_->Hold(false);
            if (jobDone_) InstallDone();
        }
    }

private:
    void InstallDone() {
        jobDone_ = true;
        if (asking_ || leaving_) return;
        Finish();
        // Nothing could be made without the package: that is no finished installation.
        if (job_->packageUnreadable()) {
            Fail(std::make_exception_ptr(
                setupsupport::FileException(PackageArchive::kFileName, setupsupport::FileException::kFileNotFound)));
            return;
        }
        if (job_->failed()) {
            Fail(std::make_exception_ptr(FailedInstallation(*job_, description_)));
            return;
        }
        done(kPageNext);
    }
    // Waits for the job and takes over what it leaves for the end of setup.
    void Finish() {
        if (finished_) return;
        finished_ = true;
        job_->Hold(false);
        job_->Wait();
        description_.rebootNeeded = job_->rebootNeeded();
    }

    std::unique_ptr<QueuedProgress> progress_;
    std::unique_ptr<InstallJob> job_;
    bool asking_ = false;
    bool leaving_ = false;
    bool jobDone_ = false;
    bool finished_ = false;
};

}  // namespace

std::unique_ptr<WizardPage> MakeProgressPage(PageContext& c, QWidget* o) { return std::make_unique<ProgressPage>(c, o); }

}  // namespace kavrik::setup::wizard
