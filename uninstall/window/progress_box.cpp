/*
 * Shows the removal's progress and runs the removal job, which starts on the box's first show and
 * reports back through the RemovalView calls. Those calls come from the job's thread, and each one
 * passes to the box's thread with invokeMethod. The range, the steps and the end are queued
 * without waiting, while section completions, the shared-file question and messages block the job
 * until the box has handled them. At the end, the closing line and Details depend on whether the
 * model collected errors, and OK then ends the box with kEndUninstall. closing_ turns the handlers
 * into no-ops while the box is being destroyed.
 */
#include "uninstall/window/progress_box.h"

#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include "platform/dialog/dialog_units.h"
#include "platform/dialog/label_mnemonics.h"
#include "uninstall/command_codes.h"
#include "uninstall/window/control_text.h"
#include "uninstall/window/details_box.h"
#include "uninstall/window/pictures.h"
#include "uninstall/window/shared_file_box.h"

namespace kavrik::uninstall {

namespace {

struct CheckLine {
    int markId;
    int labelId;
    int markY;
    int labelY;
};
// One entry per section, in the order of the section codes; each mark sits one or two units below
// its label.
constexpr CheckLine kCheckLines[kSectionCount] = {
    {1020, 1010, 49, 48}, {1021, 1011, 64, 63},   {1022, 1012, 79, 78},
    {1023, 1013, 94, 92}, {1024, 1014, 107, 106}, {1025, 1054, 122, 121},
};

QLabel* TextControl(QWidget* box, const platform::DialogUnits& du, int id, const QString& text, platform::UnitRect rect) {
    auto* label = new QLabel(text, box);
    du.Place(*label, id, rect);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

}  // namespace

ProgressBox::ProgressBox(UninstallModel& model, ProgressPorts ports) : model_(model), ports_(ports) {
    const platform::DialogUnits du = platform::FixDialog(*this, platform::DialogFont(), 320, 218);
    setWindowTitle(ControlText(model.Text(text_key::kProgressTitle)));
    setWindowIcon(ProgramIcon());

    auto* picture = new QLabel(this);
    du.Place(*picture, 0, {10, 10, 67, 123});
    // The picture is drawn at the size the label was given by placing.
    picture->setPixmap(SidePicture(picture->size()));

    TextControl(this, du, 1009, ControlText(model.TextWithProduct(text_key::kProgressText)), {120, 10, 190, 32});
    for (int i = 0; i < kSectionCount; ++i) {
        const CheckLine& line = kCheckLines[i];
        auto* mark = new QLabel(this);
        du.Place(*mark, line.markId, {133, line.markY, 7, 6});
        mark->setPixmap(CheckMark(mark->size()));
        // Marks stay hidden until OnSectionDone shows the matching one.
        mark->hide();
        checkMarks_[i] = mark;
        TextControl(this, du, line.labelId, kSectionLabels[i], {150, line.labelY, 136, 8})->setWordWrap(false);
    }

    bar_ = new QProgressBar(this);
    du.Place(*bar_, 1062, {132, 142, 172, 12});
    bar_->setTextVisible(false);
    // A range of 0..1 at 0 shows an empty bar until SetRange gives the real total.
    bar_->setRange(0, 1);
    bar_->setValue(0);
    closingLine_ = TextControl(this, du, 1063, QString(), {132, 161, 173, 32});

    auto* etched = new QFrame(this);
    etched->setFrameShape(QFrame::HLine);
    etched->setFrameShadow(QFrame::Sunken);
    // The line is one unit high and is grown by a pixel above and below.
    etched->setGeometry(du.Rect({10, 196, 300, 1}).adjusted(0, -1, 0, 1));

    details_ = new QPushButton("Details...", this);
    du.Place(*details_, 1003, {189, 201, 56, 14});
    // Both buttons stay disabled until OnRemovalDone; because reject does nothing, the box cannot
    // be left before the end is reported.
    details_->setEnabled(false);
    ok_ = new QPushButton("OK", this);
    du.Place(*ok_, 1047, {254, 201, 56, 14});
    ok_->setDefault(true);
    ok_->setEnabled(false);
    connect(details_, &QPushButton::clicked, this, [this] {
        DetailsBox box(model_);
        box.exec();
    });
    connect(ok_, &QPushButton::clicked, this, [this] { done(kEndUninstall); });
    platform::ConnectLabelMnemonics(*this);
}

ProgressBox::~ProgressBox() {
    // Normally the box ends only after RemovalDone. Should its loop be ended from outside
    // earlier, the job may be waiting for this thread: its calls are let through, doing nothing,
    // until it has finished.
    closing_ = true;
    while (job_ && !job_->finished()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // Released only once its thread has finished, so the job no longer uses this box as its view.
    job_.reset();
}

void ProgressBox::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    platform::CentreOnDesktop(*this);
    // showEvent runs on every show, but the job is made only once.
    if (job_) return;
    // The box itself is the job's view, which is why the destructor waits for the job to finish.
    job_ = std::make_unique<UninstallJob>(model_, JobPorts{ports_.registry, *this, ports_.unregistration}, ports_.pause);
    job_->Start();
}

void ProgressBox::SetRange(int total) {
    // A bar of range 0..0 would show Qt's busy animation instead of an empty bar.
    QMetaObject::invokeMethod(
        this, [this, total] { bar_->setRange(0, std::max(total, 1)); }, Qt::QueuedConnection);
}

void ProgressBox::Advance() {
    QMetaObject::invokeMethod(
        this, [this] { bar_->setValue(std::min(bar_->value() + 1, bar_->maximum())); }, Qt::QueuedConnection);
}

void ProgressBox::SectionDone(int code) {
    QMetaObject::invokeMethod(
        this, [this, code] { OnSectionDone(code); }, Qt::BlockingQueuedConnection);
}

void ProgressBox::RemovalDone() {
    QMetaObject::invokeMethod(
        this, [this] { OnRemovalDone(); }, Qt::QueuedConnection);
}

int ProgressBox::AskSharedFile(const std::string& path) {
    // No is returned when the box is closing and no question is asked.
    int answer = kAnswerNo;
    QMetaObject::invokeMethod(
        this,
        [this, &path, &answer] {
            if (closing_) return;
            SharedFileBox box(model_, path, this);
            answer = box.exec();
        },
        Qt::BlockingQueuedConnection);
    return answer;
}

void ProgressBox::ShowMessage(const std::string& text, const std::string& caption) {
    QMetaObject::invokeMethod(
        this,
        [this, &text, &caption] {
            // Skipped while closing, so the waiting job is released at once.
            if (!closing_) ports_.boxes.Show(nullptr, caption, text, platform::MessageIcon::None);
        },
        Qt::BlockingQueuedConnection);
}

void ProgressBox::OnSectionDone(int code) {
    if (closing_) return;
    // Codes count from kFirstSectionDone: kFirstSectionDone + 2 shows the third mark. Codes
    // outside the six lines are ignored.
    const int index = code - kFirstSectionDone;
    if (index >= 0 && index < kSectionCount) checkMarks_[index]->show();
}

void ProgressBox::OnRemovalDone() {
    if (closing_) return;
    const bool errors = model_.HasErrors();
    // Details is enabled only when some error was recorded, and the closing line chooses its text
    // the same way.
    details_->setEnabled(errors);
    closingLine_->setText(ControlText(model_.Text(errors ? text_key::kClosingWithErrors : text_key::kClosingWithoutErrors)));
    ok_->setEnabled(true);
    ok_->setFocus();
    // Set only here, so it stays false when the box is destroyed before the end was reported.
    jobDone_ = true;
}

}  // namespace kavrik::uninstall
