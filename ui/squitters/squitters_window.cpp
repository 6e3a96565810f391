/*
 * Builds the Squitters dialog at fixed dialog-unit places and feeds it. Each decoded record goes
 * through the free UpdateSquittersWindow together with the Smart Display box's state, the window's
 * own SquittersWindowState and the decoder's lookups for the record's channel. The four resulting
 * texts are kept as bytes in paneTexts_ and shown as Latin-1 with "\n" line ends. Neither Escape
 * nor the close box hides the dialog; the close box only calls the handler the owner sets.
 */
#include "ui/squitters/squitters_window.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QWindow>

#include "platform/dialog/dialog_text.h"
#include "platform/dialog/dialog_units.h"
#include "protocol/decoder.h"

namespace kavrik::squitters {

namespace {

// Layout of template 136 in dialog units.
constexpr int kWidth = 400;
constexpr int kHeight = 258;

// The decoder's text is bytes, each one character, as in the main window.
QString ShownText(const std::string& text) {
    // Each byte becomes one character, and the widgets break lines at "\n", so "\r\n" is folded
    // into it.
    QString shown = platform::Latin1Text(text);
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return shown;
}

// Sunken plain-text labels aligned top-left; PlainText keeps a squitter text from being read as
// rich text. The caption shows until the first update.
QLabel* MakePane(QWidget* parent, int id, const char* caption, const platform::DialogUnits& units, platform::UnitRect place) {
    auto* pane = new QLabel(QString::fromLatin1(caption), parent);
    pane->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    pane->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    pane->setTextFormat(Qt::PlainText);
    units.Place(*pane, id, place);
    return pane;
}

}  // namespace

SquittersWindow::SquittersWindow(const protocol::Decoder& decoder, QWidget* parent) : QDialog(parent), decoder_(decoder) {
    setWindowTitle(QStringLiteral("Squitters"));
    const platform::DialogUnits units =
        platform::FixDialog(*this, platform::DialogFont(platform::FontFace::Sans, platform::FontSize::WholePixels), kWidth,
                            kHeight, platform::kWholePixelUnits);

    // Places are {x, y, width, height} in dialog units of the 400 by 258 template.
    acknowledgements_ = MakePane(this, kAcknowledgements, " Acknowledgements", units, {7, 7, 150, 226});
    assignments_ = MakePane(this, kAssignments, " Assignments", units, {163, 7, 230, 118});

    smartDisplay_ = new QCheckBox(QStringLiteral("Smart Display"), this);
    units.Place(*smartDisplay_, kSmartDisplay, {163, 128, 70, 10});

    // The stations list can outgrow its place, so it is a read-only scrolling editor rather than a
    // label.
    stations_ = new QPlainTextEdit(this);
    stations_->setReadOnly(true);
    stations_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    units.Place(*stations_, kStations, {163, 141, 230, 92});

    groundStationStatus_ = MakePane(this, kGroundStationStatus, " Ground Station Status", units, {7, 238, 386, 13});

    // The same captions are recorded so that PaneText returns them before the first update; the
    // stations pane starts empty.
    paneTexts_[kAcknowledgements] = " Acknowledgements";
    paneTexts_[kAssignments] = " Assignments";
    paneTexts_[kGroundStationStatus] = " Ground Station Status";
    paneTexts_[kStations] = "";
}

void SquittersWindow::UpdateSquittersWindow(const protocol::SquitterRecord& record) {
    // The box is read at every update, so toggling it changes the next squitter's assignments
    // pane, not the one already shown.
    const SquittersWindowTexts texts =
        squitters::UpdateSquittersWindow(record, smartDisplay_->isChecked(), state_, decoder_.LookupsOf(record.channel));
    SetPane(kAcknowledgements, texts.acknowledgements);
    SetPane(kAssignments, texts.assignments);
    SetPane(kGroundStationStatus, texts.groundStationStatus);
    SetPane(kStations, texts.stations);
    update();
}

// The bytes are stored before conversion, so PaneText gives back the exact text with "\r\n".
void SquittersWindow::SetPane(int id, const std::string& text) {
    paneTexts_[id] = text;
    switch (id) {
        case kAcknowledgements: acknowledgements_->setText(ShownText(text)); break;
        case kAssignments: assignments_->setText(ShownText(text)); break;
        case kGroundStationStatus: groundStationStatus_->setText(ShownText(text)); break;
        case kStations: stations_->setPlainText(ShownText(text)); break;
        default: break;
    }
}

std::string SquittersWindow::PaneText(int id) const {
    const auto found = paneTexts_.find(id);
    // An id that was never set gives an empty string.
    return found == paneTexts_.end() ? std::string() : found->second;
}

bool SquittersWindow::SmartDisplay() const { return smartDisplay_->isChecked(); }

void SquittersWindow::SetSmartDisplay(bool on) { smartDisplay_->setChecked(on); }

// Left empty so that Escape does not close the dialog.
void SquittersWindow::reject() {}

void SquittersWindow::closeEvent(QCloseEvent* event) {
    // The main window hides it, and unchecks "Squitters" so that the box says what shows.
    event->ignore();
    if (closed_) closed_();
}

void SquittersWindow::mousePressEvent(QMouseEvent* event) {
    // Other buttons keep the dialog's own handling.
    if (event->button() != Qt::LeftButton) return QDialog::mousePressEvent(event);
    // The window manager moves it where there is one; else it follows the cursor.
    if (windowHandle() != nullptr && windowHandle()->startSystemMove()) return;
    dragging_ = true;
    dragOffset_ = event->globalPosition().toPoint() - pos();
}

void SquittersWindow::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging_) return QDialog::mouseMoveEvent(event);
    move(event->globalPosition().toPoint() - dragOffset_);
}

void SquittersWindow::mouseReleaseEvent(QMouseEvent* event) {
    // A release of any button ends a manual drag.
    dragging_ = false;
    QDialog::mouseReleaseEvent(event);
}

}  // namespace kavrik::squitters
