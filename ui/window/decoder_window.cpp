/*
 * Builds the main window from its control table and connects each control to its handler, then
 * serves as the decoder's window port. Calls from the decoder may come on any thread; each one
 * converts its text at once and queues the widget change through OnWindowThread. Decoded text is
 * not pushed into the box: WindowTextChanged only sets reload_, and the next paint pulls the whole
 * text in one go. Attach restores the checked boxes, the gain and the window place from the
 * settings, and PlaceCompanion does the same for the windows opened beside this one. "Exit", Enter
 * and closing the window all go through ConfirmExit, and Escape does nothing.
 */
#include "decoder_window.h"

#include <algorithm>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProxyStyle>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QUrl>

#include "about_box.h"
#include "channel_rows.h"
#include "channel_strip.h"
#include "decoded_text_box.h"
#include "decoder_window_logic.h"
#include "platform/dialog/dialog_text.h"
#include "platform/dialog/dialog_units.h"
#include "program_icon.h"
#include "spin_arrows.h"
#include "ui/spectrum/spectrum_view.h"
#include "ui/squitters/squitters_window.h"
#include "window_places.h"
#include "window_settings.h"

namespace kavrik::window {

namespace {

// The decoder's text is bytes: what came off the air (seven bits), the formatter's ASCII and the
// station names as the configuration file holds them. Each byte is one character, so nothing
// is lost, a name cut inside a multi-byte sequence breaks no other text, and a text that grows
// never changes what it showed before.
QString Text(std::string_view text) { return platform::Latin1Text(text); }

// The window text as the text box holds it: a line ends in "\n", and a carriage return alone
// (off the air) breaks the line as the box would break it anyway.
QString BoxText(const std::string& text) {
    QString shown = Text(text);
    // The pair must be replaced before a lone carriage return: "A\r\nB" becomes "A\nB", but in the
    // other order it would become "A\n\nB", with an empty line.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return shown;
}

// Where the controls' column starts (dialog units): windows opened beside this one keep off it.
constexpr int kControlsColumn = 330;
// The gain's readout under the arrows, above the "Options" box's caption (dialog units).
constexpr platform::UnitRect kGainValue{395, 49, 50, 7};

// Falls back to the primary screen while the window has no screen of its own, and to an empty
// rectangle when there is no screen at all.
QRect ScreenRoom(const QWidget& window) {
    const QScreen* screen = window.screen() != nullptr ? window.screen() : QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->availableGeometry() : QRect();
}

// Check boxes with the classic narrow gap between box and caption, so the template's captions
// fit the widths it gives them.
class CheckBoxStyle : public QProxyStyle {
public:
    // Takes the current application style by name, so label spacing is the only metric that
    // changes.
    CheckBoxStyle() : QProxyStyle(QApplication::style()->name()) {}
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
        if (metric == PM_CheckBoxLabelSpacing) return 3;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

// A caption a little wider than its box in this font gets the room to its right, up to the
// next control on its row or the inner edge of its group, so nothing is cut off.
void WidenCheckBoxes(QWidget* window) {
    // Only direct children are looked at, which are the template's controls and groups.
    const QList<QCheckBox*> boxes = window->findChildren<QCheckBox*>(Qt::FindDirectChildrenOnly);
    const QList<QGroupBox*> groups = window->findChildren<QGroupBox*>(Qt::FindDirectChildrenOnly);
    for (QCheckBox* box : boxes) {
        const int wanted = box->sizeHint().width();
        // A box whose caption already fits keeps its width.
        if (wanted <= box->width()) continue;
        // The limit starts at the width the caption asks for and can only shrink from there.
        int limit = box->x() + wanted;
        for (QGroupBox* group : groups)
            if (group->geometry().contains(box->geometry().topLeft())) limit = std::min(limit, group->geometry().right() - 1);
        for (QCheckBox* other : boxes)
            if (other != box && other->y() == box->y() && other->x() > box->x()) limit = std::min(limit, other->x() - 2);
        // The box only ever grows. Example: x 10, width 50, wanted 70, next box at x 66: limit =
        // min(80, 64) = 64, and 54 > 50, so the width becomes 54.
        if (limit - box->x() > box->width()) box->resize(limit - box->x(), box->height());
    }
}

}  // namespace

// The manual opens through the desktop unless SetUrlOpener replaces openUrl_.
DecoderWindow::DecoderWindow(platform::MessageBoxes& boxes, QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint),
      boxes_(boxes),
      checkBoxStyle_(std::make_unique<CheckBoxStyle>()),
      openUrl_([](const QUrl& url) { QDesktopServices::openUrl(url); }) {
    Build();
}

DecoderWindow::~DecoderWindow() = default;

void DecoderWindow::Build() {
    setWindowTitle(QString::fromLatin1(kDecoderWindowCaption));
    setWindowIcon(ProgramIcon());
    // Sizes the window to the template; `base` turns the table's dialog units into pixels.
    const platform::DialogUnits base =
        platform::FixDialog(*this, platform::DialogFont(platform::FontFace::Sans, platform::FontSize::WholePixels),
                            kDecoderWindowWidth, kDecoderWindowHeight, platform::kWholePixelUnits);

    // The last focusable control placed; tab order follows table order and skips controls with
    // NoFocus, such as the groups.
    QWidget* previous = nullptr;
    auto place = [&](QWidget* w, const ControlSpec& c) {
        base.Place(*w, c.id, {c.x, c.y, c.w, c.h});
        if (w->focusPolicy() != Qt::NoFocus) {
            if (previous) setTabOrder(previous, w);
            previous = w;
        }
    };
    for (const ControlSpec& c : DecoderWindowControls()) {
        const QString caption = QString::fromLatin1(c.caption);
        switch (c.kind) {
            case ControlKind::Display:
                spectrum_ = new spectrum::SpectrumView(this);
                place(spectrum_, c);
                break;
            case ControlKind::Spin:
                gain_ = new SpinArrows(this);
                place(gain_, c);
                connect(gain_, &SpinArrows::DeltaPos, this, &DecoderWindow::GainChanged);
                break;
            case ControlKind::DetailsLine:
                details_ = new QLineEdit(this);
                details_->setReadOnly(true);
                place(details_, c);
                break;
            case ControlKind::SummaryLine:
            case ControlKind::StatusLine: {
                auto* line = new QLabel(caption, this);
                line->setFrameStyle(QFrame::Panel | QFrame::Sunken);
                // The status line is centred and the squitter summary is left-aligned; both are
                // plain text, so no markup in decoder text is interpreted.
                line->setAlignment(c.kind == ControlKind::StatusLine ? Qt::AlignCenter : (Qt::AlignLeft | Qt::AlignVCenter));
                line->setTextFormat(Qt::PlainText);
                place(line, c);
                (c.kind == ControlKind::StatusLine ? status_ : squitterLine_) = line;
                break;
            }
            case ControlKind::TextBox:
                text_ = new DecodedTextBox(this);
                place(text_, c);
                break;
            case ControlKind::Group: {
                auto* group = new QGroupBox(caption, this);
                group->setFocusPolicy(Qt::NoFocus);
                place(group, c);
                // A group box is lowered behind the controls it frames, so it cannot cover them
                // whatever its place in the table.
                group->lower();
                break;
            }
            case ControlKind::CheckBox: {
                auto* box = new QCheckBox(caption, this);
                // All boxes share one style object, owned by checkBoxStyle_ rather than by any
                // box.
                box->setStyle(checkBoxStyle_.get());
                place(box, c);
                const int controlId = c.id;
                if (controlId == id::kDxAtlas) {
                    connect(box, &QCheckBox::clicked, this, &DecoderWindow::DxAtlasClicked);
                } else if (controlId == id::kSquitters) {
                    connect(box, &QCheckBox::clicked, this, &DecoderWindow::SquittersClicked);
                } else if (controlId == id::kSpectrum) {
                    connect(box, &QCheckBox::clicked, this, &DecoderWindow::SpectrumClicked);
                } else {
                    // Any box without a handler of its own is a decoder option, and its click sets
                    // the option's flag.
                    connect(box, &QCheckBox::clicked, this, [this, controlId](bool on) { OptionClicked(controlId, on); });
                }
                break;
            }
            case ControlKind::Label: {
                auto* label = new QLabel(caption, this);
                place(label, c);
                break;
            }
            case ControlKind::List:
                aircraft_ = new QListWidget(this);
                aircraft_->setSortingEnabled(false);
                // The scroll bar is always shown, so the list's usable width does not change as
                // aircraft come and go.
                aircraft_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
                place(aircraft_, c);
                connect(aircraft_, &QListWidget::itemDoubleClicked, this, &DecoderWindow::AircraftDoubleClicked);
                break;
            case ControlKind::Button: {
                auto* button = new QPushButton(caption, this);
                place(button, c);
                if (c.id == id::kExit) {
                    // As the default button, Exit takes Enter, which leads to accept and
                    // ConfirmExit.
                    button->setDefault(true);
                    connect(button, &QPushButton::clicked, this, &DecoderWindow::accept);
                } else if (c.id == id::kClear) {
                    connect(button, &QPushButton::clicked, this, &DecoderWindow::ClearClicked);
                } else if (c.id == id::kDelete) {
                    connect(button, &QPushButton::clicked, this, &DecoderWindow::DeleteClicked);
                } else if (c.id == id::kHelp) {
                    connect(button, &QPushButton::clicked, this, &DecoderWindow::ShowHelpMenu);
                }
                break;
            }
        }
    }

    // Runs after every control is placed, because widening needs the positions of the neighbouring
    // boxes and groups.
    WidenCheckBoxes(this);
    controlsLeft_ = base.X(kControlsColumn);

    gainValue_ = new QLabel(this);
    gainValue_->setObjectName(QStringLiteral("gainValue"));
    gainValue_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    gainValue_->setTextFormat(Qt::PlainText);
    // The readout is not in the table, so it is placed with id 0 and named by hand.
    base.Place(*gainValue_, 0, kGainValue);

    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(help, &QShortcut::activated, this, &DecoderWindow::ShowManual);
    auto* about = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F1), this);
    connect(about, &QShortcut::activated, this, &DecoderWindow::ShowAbout);

    // Until Attach restores saved settings, the gain is kStartGain and the waterfall stays off.
    spectrumGain_ = kStartGain;
    ShowGain();
    spectrum_->SetSpectrumOn(false);
}

void DecoderWindow::ShowChannels(Channels channels) {
    channels_ = std::move(channels);
    // With allText_ set, FrameFlushed collects every channel's bursts and ReloadText reads from it
    // instead of from the decoder's window text.
    allText_ = std::make_unique<NewestFirstText>();
    // Below the template's controls, the width of its text box and waterfall together.
    constexpr int kLeft = 7, kTop = kDecoderWindowHeight, kWidth = kDecoderWindowWidth - 2 * kLeft;
    // Resizes the window to fit the template height, the strip and one bottom margin, so every
    // control above the strip keeps its place.
    const platform::DialogUnits base =
        platform::FixDialog(*this, font(), kDecoderWindowWidth, kTop + ChannelStrip::kHeight + kLeft, platform::kWholePixelUnits);
    std::vector<std::string> names;
    for (const double hz : channels_.hz) names.push_back(ChannelName(hz));
    strip_ = new ChannelStrip(
        base, kWidth, names,
        [this](int c) { return ChannelRowTexts(channels_.hz[static_cast<std::size_t>(c)], channels_.counters(c)); }, this);
    strip_->move(base.X(kLeft), base.Y(kTop));
    connect(strip_, &ChannelStrip::ChannelChosen, this, &DecoderWindow::ChannelChosen);
    // After the template's controls in the tab order, before nothing.
    setTabOrder(Control<QPushButton>(id::kExit), strip_->Choice());
}

void DecoderWindow::ChannelChosen(int channel) {
    if (channels_.show) channels_.show(channel);
    // Without counters, choosing a channel only calls `show`.
    if (!channels_.counters) return;
    // Queued behind any line the channel shown until now has already sent.
    const program::ChannelCounters& counters = channels_.counters(channel);
    // counters is captured by reference, so the object that channels_.counters returns must
    // outlive the queued call.
    OnWindowThread([this, &counters] {
        status_->setText(Text(counters.StatusLine()));
        squitterLine_->setText(Text(counters.SquitterLine()));
    });
}

void DecoderWindow::ShowGain() {
    spectrum_->SetGain(static_cast<int>(spectrumGain_));
    // The gain is shown with default number formatting, so a gain of 4 reads "Gain 4".
    gainValue_->setText(QStringLiteral("Gain %1").arg(static_cast<double>(spectrumGain_)));
}

void DecoderWindow::Attach(Receiver receiver) {
    receiver_ = std::move(receiver);
    // Options given on the command line show as checked boxes; otherwise all start unchecked.
    // What the last run left checked is checked again, on top of the command line's options.
    for (QCheckBox* box : findChildren<QCheckBox*>(Qt::FindDirectChildrenOnly)) {
        // The box's control id is read back from its object name.
        const int controlId = box->objectName().toInt();
        std::atomic<bool>* flag = OptionFlag(receiver_.decoder->Options(), controlId);
        const bool remembered = settings_ != nullptr && settings_->Box(controlId).value_or(false);
        // A remembered check also turns the option on in the decoder. A remembered uncheck never
        // clears an option given on the command line.
        if (flag != nullptr && remembered) flag->store(true);
        box->setChecked((flag != nullptr && flag->load()) || remembered);
        if (settings_ != nullptr) {
            // Connected after setChecked, so restoring a box does not write back. Later changes
            // made in code, such as UncheckDxAtlas, are still stored.
            connect(box, &QCheckBox::toggled, this, [this, controlId](bool on) { settings_->SetBox(controlId, on); });
        }
    }
    // The Squitters window starts hidden; closing it unchecks its box through SquittersClosed.
    squitters_ = std::make_unique<squitters::SquittersWindow>(*receiver_.decoder, this);
    squitters_->hide();
    squitters_->SetClosedHandler([this] { SquittersClosed(); });
    if (settings_ == nullptr) return;
    if (const std::optional<float> gain = settings_->Gain()) {
        // The saved gain goes through GainAfterSpin with no step before it is used.
        spectrumGain_ = GainAfterSpin(*gain, 0);
        ShowGain();
    }
    if (const std::optional<QRect> place = settings_->Place(QStringLiteral("main"));
        place && PlaceStillShows(QRect(place->topLeft(), frameGeometry().size()), ScreenRoom(*this))) {
        move(place->topLeft());
    }
    SpectrumClicked(Control<QCheckBox>(id::kSpectrum)->isChecked());
}

void DecoderWindow::ShowRestoredWindows() {
    // Calls the click handlers directly, because the boxes were already checked in Attach and a
    // checked state alone opens nothing.
    if (Control<QCheckBox>(id::kSquitters)->isChecked()) SquittersClicked(true);
    if (Control<QCheckBox>(id::kDxAtlas)->isChecked()) DxAtlasClicked(true);
}

template <class F>
void DecoderWindow::OnWindowThread(F&& work) {
    // The queued call runs on this object's thread in a later pass of the event loop, even when
    // made from that same thread, and queued calls keep their order.
    QMetaObject::invokeMethod(this, std::forward<F>(work), Qt::QueuedConnection);
}

// --- The decoder's window port.

void DecoderWindow::SetStatusLine(std::string_view text) {
    // The text is converted to a QString before queuing, so the caller's string_view is never read
    // after this returns.
    OnWindowThread([this, t = Text(text)] { status_->setText(t); });
}

void DecoderWindow::SetSquitterLine(std::string_view text) {
    OnWindowThread([this, t = Text(text)] { squitterLine_->setText(t); });
}

void DecoderWindow::SetAircraftDetails(std::string_view text) {
    OnWindowThread([this, t = Text(text)] { details_->setText(t); });
}

void DecoderWindow::AircraftListInsert(int position, std::string_view flightId) {
    OnWindowThread([this, position, t = Text(flightId)] {
        // A position that is negative or past the end appends. With three items, positions -1 and
        // 7 both insert at 3.
        const int at = position < 0 || position > aircraft_->count() ? aircraft_->count() : position;
        aircraft_->insertItem(at, t);
    });
}

void DecoderWindow::AircraftListReset() {
    OnWindowThread([this] { aircraft_->clear(); });
}

void DecoderWindow::PostSquitterUpdate(const protocol::SquitterRecord& record) {
    // The record is captured by value, so the queued call holds its own copy.
    OnWindowThread([this, record] {
        if (squitters_) squitters_->UpdateSquittersWindow(record);
        if (receiver_.squitterShown) receiver_.squitterShown(record);
    });
}

void DecoderWindow::PostSpectrumUpdate(const modem::SampleBlock& block) {
    // The slot goes with its block, so a slot mark stands in the column of the block that
    // brought the new slot however late the window draws it.
    spectrum_->PostSpectrumUpdate(block, receiver_.publishedSlot ? receiver_.publishedSlot() : 0);
}

void DecoderWindow::FrameFlushed(std::string_view text) {
    // Only with the channel strip; with audio input the text is read from the decoder instead.
    if (allText_) allText_->Add(text);
}

void DecoderWindow::WindowTextChanged() {
    OnWindowThread([this] {
        // Several changes before one paint cost one reload.
        reload_ = true;
        update();
    });
}

// --- Events.

void DecoderWindow::paintEvent(QPaintEvent* event) {
    // The waterfall repaints itself; every paint of the window proper brings the newest text.
    if (reload_) ReloadText();
    QDialog::paintEvent(event);
}

void DecoderWindow::ReloadText() {
    // The flag is cleared before reading, so a change queued during the reload asks for another
    // one.
    reload_ = false;
    // Before Attach there is no text to show.
    if (!receiver_.decoder) return;
    text_->ShowText(BoxText(allText_ ? allText_->Text() : receiver_.decoder->WindowText()));
}

void DecoderWindow::moveEvent(QMoveEvent* event) {
    QDialog::moveEvent(event);
    // A place is stored only while the window is visible, so moves made during setup are not
    // remembered.
    if (settings_ != nullptr && isVisible()) settings_->SetPlace(QStringLiteral("main"), QRect(pos(), size()));
    reload_ = true;
    update();
}

void DecoderWindow::OptionClicked(int controlId, bool checked) {
    if (!receiver_.decoder) return;
    // Only controls with an option flag change the decoder; for any other id nothing happens.
    if (std::atomic<bool>* flag = OptionFlag(receiver_.decoder->Options(), controlId)) flag->store(checked);
}

void DecoderWindow::GainChanged(int delta) {
    spectrumGain_ = GainAfterSpin(spectrumGain_, delta);
    ShowGain();
    // Every step of the arrows is saved at once.
    if (settings_ != nullptr) settings_->SetGain(spectrumGain_);
}

void DecoderWindow::DeleteClicked() {
    if (!receiver_.decoder) return;
    const QList<QListWidgetItem*> selected = aircraft_->selectedItems();
    // With nothing selected, the decoder is passed -1.
    receiver_.decoder->DeleteAircraftAt(selected.isEmpty() ? -1 : aircraft_->row(selected.first()));
}

void DecoderWindow::ClearClicked() {
    if (receiver_.decoder) receiver_.decoder->ClearWindowText();
    // Both the decoder's text and the collected text are cleared. The next reload then is no
    // continuation of what the box shows, so the box replaces its text.
    if (allText_) allText_->Clear();
    reload_ = true;
    update();
}

void DecoderWindow::AircraftDoubleClicked() {
    if (!receiver_.decoder) return;
    // Uses the current row, not the selection.
    receiver_.decoder->ShowAircraftDetails(aircraft_->currentRow());
    if (receiver_.refreshMap) receiver_.refreshMap();
}

void DecoderWindow::DxAtlasClicked(bool checked) {
    if (checked) {
        // atlasStart's result is not used here.
        if (receiver_.atlasStart) receiver_.atlasStart();
    } else if (receiver_.atlasStop) {
        receiver_.atlasStop();
    }
}

// setChecked emits toggled (so the change is saved) but not clicked, so atlasStop is not called
// again.
void DecoderWindow::UncheckDxAtlas() { Control<QCheckBox>(id::kDxAtlas)->setChecked(false); }

void DecoderWindow::SquittersClicked(bool checked) {
    if (!squitters_) return;
    // Placed only when going from hidden to shown, so an open window is never moved.
    if (checked && !squitters_->isVisible()) PlaceCompanion(*squitters_, QStringLiteral("squitters"), squitters_->size());
    squitters_->setVisible(checked);
}

void DecoderWindow::SquittersClosed() {
    Control<QCheckBox>(id::kSquitters)->setChecked(false);
    SquittersClicked(false);
}

void DecoderWindow::PlaceCompanion(QWidget& companion, const QString& name, QSize size) {
    // The companion has not been shown yet: its frame is taken to be as thick as this one's.
    const QSize frameSize = size + (frameGeometry().size() - geometry().size());
    const QRect screen = ScreenRoom(*this);
    // The filter is off while placing, so the moves and resizes below are not stored as the user's
    // place.
    companion.removeEventFilter(this);
    const std::optional<QRect> remembered = settings_ != nullptr ? settings_->Place(name) : std::nullopt;
    // A saved size is used only when it is not empty; otherwise the requested size applies.
    const QSize rememberedSize = remembered && !remembered->size().isEmpty() ? remembered->size() : size;
    if (remembered && PlaceStillShows(QRect(remembered->topLeft(), frameSize), screen)) {
        companion.resize(rememberedSize);
        companion.move(remembered->topLeft());
    } else {
        std::vector<QRect> others;
        // Only the Squitters and map windows that are visible are avoided, never the companion
        // itself.
        for (const QWidget* other : {static_cast<QWidget*>(squitters_.get()), mapWindow_.data()})
            if (other != nullptr && other != &companion && other->isVisible()) others.push_back(other->frameGeometry());
        const CompanionPlace place =
            window::PlaceCompanion(frameGeometry(), geometry().left() + controlsLeft_, frameSize, screen, others);
        // The computed placement may also move this window to make room.
        if (place.mainMoved) move(*place.mainMoved);
        companion.resize(size);
        companion.move(place.companion);
    }
    // From now on where the user puts it is remembered.
    companion.setProperty("kavrikPlace", name);
    // Any companion other than the Squitters window is taken as the map window; the QPointer
    // empties when that window is destroyed.
    if (&companion != squitters_.get()) mapWindow_ = &companion;
    companion.installEventFilter(this);
}

bool DecoderWindow::eventFilter(QObject* watched, QEvent* event) {
    if ((event->type() == QEvent::Move || event->type() == QEvent::Resize) && settings_ != nullptr) {
        auto* companion = qobject_cast<QWidget*>(watched);
        const QString name = watched->property("kavrikPlace").toString();
        // Only a visible widget that carries a place name is stored.
        if (companion != nullptr && companion->isVisible() && !name.isEmpty())
            settings_->SetPlace(name, QRect(companion->pos(), companion->size()));
    }
    return QDialog::eventFilter(watched, event);
}

void DecoderWindow::SpectrumClicked(bool checked) { spectrum_->SetSpectrumOn(checked); }

void DecoderWindow::ShowEndOfRecording() { status_->setText(QStringLiteral("End of recording")); }

void DecoderWindow::ShowHelpMenu() {
    auto* button = Control<QPushButton>(id::kHelp);
    QMenu menu(this);
    // These are the same keys the shortcuts made in Build respond to.
    menu.addAction(QStringLiteral("&Manual"), this, &DecoderWindow::ShowManual)->setShortcut(QKeySequence(Qt::Key_F1));
    menu.addAction(QString::fromLatin1(kAboutCommand), this, &DecoderWindow::ShowAbout)
        ->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F1));
    // Opens just under the button and blocks until the menu closes.
    menu.exec(button->mapToGlobal(QPoint(0, button->height())));
}

void DecoderWindow::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    QAction* about = menu.addAction(QString::fromLatin1(kAboutCommand), this, &DecoderWindow::ShowAbout);
    about->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F1));
    QAction* manual = menu.addAction(QStringLiteral("&Manual"), this, &DecoderWindow::ShowManual);
    manual->setShortcut(QKeySequence(Qt::Key_F1));
    menu.exec(event->globalPos());
}

void DecoderWindow::ShowAbout() {
    // Modal: the window waits until the box is closed.
    AboutBox box(this);
    box.exec();
}

void DecoderWindow::ShowManual() {
    const std::filesystem::path path =
        ManualPath(ManualFolders(QDir::currentPath().toStdString(), QCoreApplication::applicationDirPath().toStdString()));
    // As the shell's "open" verb: nothing is said when there is no manual or no program for it.
    if (!path.empty()) openUrl_(QUrl::fromLocalFile(QString::fromStdString(path.string())));
}

// --- Exit.

bool DecoderWindow::ConfirmExit() {
    // Once exit has been confirmed, later calls (such as a close after accept) do not ask again.
    if (exiting_) return true;
    // Answering "No" leaves the window and the receiver running.
    if (!boxes_.AskYesNo(this, kProgramName, kExitQuestion)) return false;
    exiting_ = true;
    // receiverStop runs only once, before the window goes away.
    if (receiver_.receiverStop) receiver_.receiverStop();
    return true;
}

void DecoderWindow::accept() {
    if (!ConfirmExit()) return;
    // endProgram runs only after the dialog has been accepted.
    QDialog::accept();
    if (receiver_.endProgram) receiver_.endProgram();
}

// Left empty, so Escape does not close the window.
void DecoderWindow::reject() {}

void DecoderWindow::closeEvent(QCloseEvent* event) {
    if (!ConfirmExit()) {
        // The close is refused and the window stays open.
        event->ignore();
        return;
    }
    event->accept();
    if (receiver_.endProgram) receiver_.endProgram();
}

}  // namespace kavrik::window
